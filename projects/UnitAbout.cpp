// The About box.
#include "projects/UnitAbout.h"

#include <QDate>
#include <QDesktopServices>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QUrlQuery>

#include "platform/core/PlainText.h"
#include "show/Dialogs.h"
#include "show/MainWindowLink.h"
#include "ui_TFormAbout.h"
#include "widgets/WindowModes.h"

// Points at the About box from the end of its constructor until its destructor; the destructor
// clears it only while it still points at that box, so a newer box is never forgotten.
TFormAbout* FormAbout = nullptr;
// Both come from build macros; an empty value hides its labels, and a click on an empty one opens
// nothing.
QString MakerHomePage = QStringLiteral(QV_MAKER_HOME_PAGE);
QString MakerSupportAddress = QStringLiteral(QV_MAKER_SUPPORT_ADDRESS);

namespace {

// The product picture: a stack of photographs over an evening sky.
QPixmap ProductPicture(QSize size) {
    // The pixmap starts with undefined pixels, so the gradient fill over the whole rectangle must
    // come before anything else is drawn.
    QPixmap picture(size);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(18, 42, 96));
    sky.setColorAt(1, QColor(36, 132, 150));
    p.fillRect(picture.rect(), sky);
    // Photo size follows the height: 110 pixels high gives photos of 85.8 by 66.
    const QSizeF photo(size.height() * 0.78, size.height() * 0.6);
    const QColor scenes[3][2] = {{QColor(250, 196, 80), QColor(60, 120, 70)},
                                 {QColor(255, 140, 90), QColor(70, 90, 150)},
                                 {QColor(255, 230, 150), QColor(40, 150, 120)}};
    for (int i = 0; i < 3; ++i) {
        p.save();
        // The three photos fan out: centres at 16, 28 and 40 percent of the width, turned -12, 0
        // and +12 degrees. save/restore keeps each turn from adding to the next.
        p.translate(size.width() * (0.16 + 0.12 * i), size.height() * 0.52);
        p.rotate(-12 + 12 * i);
        const QRectF frame(-photo.width() / 2, -photo.height() / 2, photo.width(), photo.height());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 70));
        // The translucent shadow is drawn first, 3 right and 4 down, so the white frame covers all
        // of it but the lower and right edges.
        p.drawRect(frame.translated(3, 4));
        p.setBrush(Qt::white);
        p.drawRect(frame);
        // A 5-pixel white border is left around the picture inside each photo.
        const QRectF scene = frame.adjusted(5, 5, -5, -5);
        p.fillRect(scene, QColor(140, 200, 235));
        p.setBrush(scenes[i][0]);
        p.drawEllipse(QPointF(scene.right() - scene.width() * 0.28, scene.top() + scene.height() * 0.3),
                      scene.height() * 0.14, scene.height() * 0.14);
        // The hills run from the lower left up over two peaks to the lower right, and closeSubpath
        // shuts them along the bottom edge.
        QPainterPath hills;
        hills.moveTo(scene.bottomLeft());
        hills.lineTo(scene.left(), scene.center().y() + scene.height() * 0.1);
        hills.lineTo(scene.left() + scene.width() * 0.35, scene.top() + scene.height() * 0.35);
        hills.lineTo(scene.left() + scene.width() * 0.6, scene.center().y() + scene.height() * 0.15);
        hills.lineTo(scene.right(), scene.top() + scene.height() * 0.45);
        hills.lineTo(scene.bottomRight());
        hills.closeSubpath();
        p.setBrush(scenes[i][1]);
        p.drawPath(hills);
        p.restore();
    }
    QFont font = p.font();
    // Type is a fifth of the height: 22 pixels for a height of 110.
    font.setPixelSize(size.height() / 5);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(255, 255, 255, 235));
    // The name is centred in the band from 60 to 98 percent of the width.
    p.drawText(QRectF(size.width() * 0.6, 0, size.width() * 0.38, size.height()), Qt::AlignCenter,
               QStringLiteral("Quorvane"));
    return picture;
}

// The program's version as the main window read it; empty without a main window.
QString ProgramVersion() {
    const TMainWindowLink* const main = MainWindowLink();
    return main ? main->ProgramVersion() : QString();
}
} // namespace

QUrl AboutHomePageUrl(const QString& homePage, const QString& version) {
    QString base = homePage;
    while (base.endsWith(u'/')) base.chop(1);
    QUrl url(base + QStringLiteral("/quorvane.htm"));
    QUrlQuery query;
    // QUrlQuery carries the value into the query: version "5.2" gives "?clickfrom=quorvane_5.2".
    query.addQueryItem(QStringLiteral("clickfrom"), QStringLiteral("quorvane_") + version);
    url.setQuery(query);
    return url;
}

QUrl AboutSupportUrl(const QString& address, const QString& version) {
    QUrl url;
    // The address becomes the mailto path and the subject the only query item; version "5.2" gives
    // the subject "Feedback (Quorvane 5.2)".
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Feedback (Quorvane %1)").arg(version));
    url.setQuery(query);
    return url;
}

TFormAbout::TFormAbout(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::TFormAbout>()) {
    ui->setupUi(this);
    // The designer's widgets are copied to public members so callers and tests can reach them by
    // their designer names.
    Image1 = ui->Image1;
    Label2 = ui->Label2;
    Label4 = ui->Label4;
    Label5 = ui->Label5;
    HomePage = ui->HomePage;
    Label7 = ui->Label7;
    Label8 = ui->Label8;
    Label9 = ui->Label9;
    BitBtnOk = ui->BitBtnOk;
    FormAbout = this;
    // A tool window's border, without the title bar's buttons.
    setWindowFlags(Qt::Dialog | Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    UseOwnCaptionBar(this);
    Image1->setPixmap(ProductPicture(QSize(340, 110)));
    SetPlainText(Label4, ProgramVersion());
    // The current year is added to the label's designer text, so the year always matches the day
    // the box is shown.
    Label5->setText(Label5->text() + QDate::currentDate().toString(QStringLiteral("yyyy")));
    SetPlainText(Label7, MakerHomePage);
    SetPlainText(Label9, MakerSupportAddress);
    // Each caption is hidden together with its link, so an empty address leaves no label behind.
    HomePage->setVisible(!MakerHomePage.isEmpty());
    Label7->setVisible(!MakerHomePage.isEmpty());
    Label8->setVisible(!MakerSupportAddress.isEmpty());
    Label9->setVisible(!MakerSupportAddress.isEmpty());
    // QLabel has no click signal, so the dialog filters the two link labels' events and turns a
    // left release into a click.
    Label7->installEventFilter(this);
    Label9->installEventFilter(this);
    connect(BitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
}

TFormAbout::~TFormAbout() {
    if (FormAbout == this) FormAbout = nullptr;
}

bool TFormAbout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == Label7) Label7Click();
        if (watched == Label9) Label9Click();
    }
    // The event always goes on to the base filter, so the labels still receive it.
    return QDialog::eventFilter(watched, event);
}

void TFormAbout::OpenUrl(const QUrl& url) {
    // The hook comes first, so a test can see the address without opening a browser or mail
    // program.
    if (OpenUrlHook)
        OpenUrlHook(url);
    else
        QDesktopServices::openUrl(url);
}

void TFormAbout::Label7Click() {
    // The version is read at click time, so the link names the version the main window has now.
    if (!MakerHomePage.isEmpty()) OpenUrl(AboutHomePageUrl(MakerHomePage, ProgramVersion()));
}

void TFormAbout::Label9Click() {
    if (!MakerSupportAddress.isEmpty()) OpenUrl(AboutSupportUrl(MakerSupportAddress, ProgramVersion()));
}

void ShowAboutBox(QWidget* owner) {
    // The box lives on the stack and is destroyed on return, and its destructor clears FormAbout.
    TFormAbout box(owner);
    ShowModalForm(box, FormAbout);
}
