// The video dialog.
#include "projects/UnitMakeVideo.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMouseEvent>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/FileOps.h"
#include "platform/core/Paths.h"
#include "platform/media/AviWriter.h"
#include "projects/UnitProject1.h"
#include "projects/UnitRecom.h"
#include "show/LangChanger.h"
#include "show/SettingsStore.h"
#include "ui_TFormMakeVideo.h"

// Points at the open video dialog; the destructor clears it only while it still points at that
// dialog.
TFormMakeVideo* FormMakeVideo = nullptr;
// Parallel lists: item i of VideoCodecBox is CodecDescriptions[i], and its FourCC is
// CodecFourCCs[i]. FormShow fills them and FormClose empties them.
QStringList CodecFourCCs;
QStringList CodecDescriptions;

namespace {
// Only the item whose text is exactly "Custom" shows the width and height edits.
const QString kCustom = QStringLiteral("Custom");
const QString kSeparator = QStringLiteral(" x ");

bool ReadWholeNumber(const QString& text, int& value) {
    bool ok = false;
    // Values below 1 are refused: "0" gives false even though it is a number.
    value = text.toInt(&ok);
    return ok && value >= 1;
}
} // namespace

bool ParseResolution(const QString& text, int& width, int& height) {
    // Only the first " x " splits. "1920 x 1080" gives 1920 and 1080, while "1920x1080" has no
    // separator and fails.
    const qsizetype at = text.indexOf(kSeparator);
    if (at < 0) return false;
    int w = 0, h = 0;
    if (!ReadWholeNumber(text.left(at), w) || !ReadWholeNumber(text.mid(at + kSeparator.size()), h))
        return false;
    // width and height are written only after both parts are read, so a failure leaves them
    // unchanged.
    width = w;
    height = h;
    return true;
}

// The text is returned untranslated; callers pass it through TranslateMessage.
QString ResolutionProblemText() {
    return QStringLiteral("The resolution must be a width and a height, for example \"1920 x 1080\".");
}

QString FrameRateProblemText() {
    return QStringLiteral("The frame rate must be from 1 to 10000 frames per second.");
}

QString NoCompressorText() {
    return QStringLiteral("Please choose a video compressor.");
}

QString VideoStartProblem() {
    const QString folder = QDir::cleanPath(Settings.FilePath);
    const QByteArray native = QFile::encodeName(folder);
    struct stat st {};
    if (Settings.FilePath.isEmpty() || ::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        // Only the default output folder, the documents folder, is created when it is missing. Any
        // other missing folder, or a default path that exists but is no folder, gives "does not
        // exist".
        const QString documents = MyDocumentsDir.isEmpty() ? Paths::DocumentsFolder() : MyDocumentsDir;
        const bool isDefault = !Settings.FilePath.isEmpty() && folder == QDir::cleanPath(documents);
        if (!isDefault || QFileInfo::exists(folder))
            return TranslateMessage(QStringLiteral("The output folder \"%1\" does not exist.")).arg(folder);
        // isDir is checked again after mkpath, so a path that still is no folder is reported.
        if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir())
            return TranslateMessage(QStringLiteral("The output folder \"%1\" cannot be created."))
                .arg(folder);
    }
    // Write and search permission are both needed to create a file in the folder.
    if (::access(native.constData(), W_OK | X_OK) != 0)
        return TranslateMessage(QStringLiteral("No file can be created in the output folder \"%1\": %2."))
            .arg(folder, FileOps::ErrnoText(errno));
    // An empty answer means the encoder accepts the size, rate and codec.
    const QString refused =
        TAviWriter::CheckEncoder(Settings.ResX, Settings.ResY, Settings.FrameRate, Settings.AVICodec);
    return refused.isEmpty() ? QString()
                             : TranslateMessage(QStringLiteral("The video cannot be made: ")) + refused;
}

TFormMakeVideo::TFormMakeVideo(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFormMakeVideo>()) {
    FormMakeVideo = this;
    ui->setupUi(this);
    EditDirectory = ui->EditDirectory;
    EditDirectoryButton = ui->EditDirectoryButton;
    EditFileName = ui->EditFileName;
    cbbExt = ui->cbbExt;
    ResBox1 = ui->ResBox1;
    ResEditX = ui->ResEditX;
    LabelX = ui->LabelX;
    ResEditY = ui->ResEditY;
    FrameRateEdit = ui->FrameRateEdit;
    VideoCodecBox = ui->VideoCodecBox;
    lblRec = ui->lblRec;
    BtnOk = ui->BtnOk;
    BtnCancel = ui->BtnCancel;
    // The label has no click signal, so its left release is caught in eventFilter.
    lblRec->installEventFilter(this);
    connect(ResBox1, &QComboBox::currentTextChanged, this, [this] { ResBox1Change(); });
    connect(EditDirectoryButton, &QToolButton::clicked, this, [this] { EditDirectoryButtonClick(); });
    // The dialog closes only when every check passed; otherwise it stays open with the entries
    // kept.
    connect(BtnOk, &QPushButton::clicked, this, [this] {
        if (BtnOkClick()) accept();
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFormMakeVideo::~TFormMakeVideo() {
    if (FormMakeVideo == this) FormMakeVideo = nullptr;
}

void TFormMakeVideo::showEvent(QShowEvent* event) {
    // FormShow runs on the first show only, so showing the dialog again keeps what was entered.
    if (!fShown) {
        fShown = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void TFormMakeVideo::done(int result) {
    // done ends every way of closing (OK, Cancel, close), so the codec lists are always emptied.
    FormClose();
    QDialog::done(result);
}

void TFormMakeVideo::FormShow() {
    EditDirectory->setText(Settings.FilePath);
    EditFileName->setText(Settings.FileName);
    // Any other saved extension leaves the designer's choice.
    if (Settings.FileExt == QLatin1String("avi"))
        cbbExt->setCurrentIndex(0);
    else if (Settings.FileExt == QLatin1String("mkv"))
        cbbExt->setCurrentIndex(1);
    // Settings 1280 and 720 give "1280 x 720". A preset with that exact text is selected;
    // otherwise "Custom" is chosen and the edits take the numbers.
    const QString resolution = QString::number(Settings.ResX) + kSeparator + QString::number(Settings.ResY);
    const int match = ResBox1->findText(resolution, Qt::MatchExactly);
    if (match >= 0 && ResBox1->itemText(match) != kCustom) {
        ResBox1->setCurrentIndex(match);
    } else {
        ResBox1->setCurrentIndex(ResBox1->findText(kCustom, Qt::MatchExactly));
        ResEditX->setValue(Settings.ResX);
        ResEditY->setValue(Settings.ResY);
    }
    // Called directly because setCurrentIndex emits no signal when the index does not change.
    ResBox1Change();

    CodecFourCCs.clear();
    CodecDescriptions.clear();
    for (const TVideoCodec& codec : AvailableVideoCodecs()) {
        CodecFourCCs << codec.FourCC;
        CodecDescriptions << codec.Description;
    }
    VideoCodecBox->clear();
    VideoCodecBox->addItems(CodecDescriptions);
    // A saved codec that is not available gives index -1, an empty selection, which OK then
    // refuses with NoCompressorText.
    VideoCodecBox->setCurrentIndex(int(CodecFourCCs.indexOf(Settings.AVICodec)));
    FrameRateEdit->setValue(Settings.FrameRate);
}

void TFormMakeVideo::ResBox1Change() {
    const bool custom = ResBox1->currentText() == kCustom;
    ResEditX->setVisible(custom);
    ResEditY->setVisible(custom);
    LabelX->setVisible(custom);
}

bool TFormMakeVideo::BtnOkClick() {
    int width = 0, height = 0;
    const bool custom = ResBox1->currentText() == kCustom;
    if (custom) {
        width = ResEditX->value();
        height = ResEditY->value();
    } else if (!ParseResolution(ResBox1->currentText(), width, height)) {
        ProjectMessage(this, TProjectMessageKind::Information, QApplication::applicationName(),
                       TranslateMessage(ResolutionProblemText()));
        return false;
    }
    const int codec = VideoCodecBox->currentIndex();
    if (codec < 0 || codec >= CodecFourCCs.size()) {
        ProjectMessage(this, TProjectMessageKind::Information, QApplication::applicationName(),
                       TranslateMessage(NoCompressorText()));
        return false;
    }
    // Settings are written before VideoStartProblem, which reads them; when it refuses, the new
    // values stay in Settings.
    Settings.FilePath = EditDirectory->text();
    Settings.FileName = EditFileName->text();
    // Any other index leaves FileExt as it was.
    if (cbbExt->currentIndex() == 0) Settings.FileExt = QStringLiteral("avi");
    if (cbbExt->currentIndex() == 1) Settings.FileExt = QStringLiteral("mkv");
    Settings.ResX = width;
    Settings.ResY = height;
    Settings.AVICodec = CodecFourCCs[codec];
    Settings.FrameRate = FrameRateEdit->value();
    if (const QString problem = VideoStartProblem(); !problem.isEmpty()) {
        ProjectMessage(this, TProjectMessageKind::Error, QApplication::applicationName(), problem);
        return false;
    }
    return true;
}

void TFormMakeVideo::FormClose() {
    CodecFourCCs.clear();
    CodecDescriptions.clear();
}

void TFormMakeVideo::lblRecClick() {
    TFormRecom recom(this);
    // FormRecom points at the dialog only while it runs.
    FormRecom = &recom;
    // The language is set before translating, so the recommendation dialog uses the program's
    // language.
    LangChangerForMessages()->SetLanguage(Settings.Language);
    LangChangerForMessages()->TranslateForm(&recom);
    recom.exec();
    FormRecom = nullptr;
}

void TFormMakeVideo::EditDirectoryButtonClick() {
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), EditDirectory->text());
    if (!folder.isEmpty()) EditDirectory->setText(folder);
}

bool TFormMakeVideo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblRec && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        lblRecClick();
    return QDialog::eventFilter(watched, event);
}
