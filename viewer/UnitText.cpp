// The text overlay dialog.
#include "viewer/UnitText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

#include "platform/core/Colors.h"
#include "platform/core/PlainText.h"
#include "show/LangChanger.h"
#include "show/SettingsStore.h"
#include "ui_TFormText.h"
#include "widgets/StandardDialogs.h"

TFormText* FormText = nullptr;

namespace {
// These are the nine items of the position box in index order, so an item's index is the stored
// txt_pos value from 0 to 8; FormShow puts each word, translated, into the item of its index.
const char* const kPositions[] = {"Top-Left",    "Top-Center",    "Top-Right",
                                  "Middle-Left", "Middle-Center", "Middle-Right",
                                  "Bottom-Left", "Bottom-Center", "Bottom-Right"};
// This is the name of the dynamic property that holds each menu item's macro text. FormShow
// appends it to the caption, and MenuItemClick inserts it into the memo.
constexpr char kMacroProperty[] = "qvMacro";
} // namespace

TFormText::TFormText(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFormText>()) {
    ui->setupUi(this);
    ButtonLeft = ui->ButtonLeft;
    ButtonCenter = ui->ButtonCenter;
    ButtonRight = ui->ButtonRight;
    TxtMemo = ui->TxtMemo;
    VarButton = ui->VarButton;
    LabelFontName = ui->LabelFontName;
    LabelFontSize = ui->LabelFontSize;
    BitBtnFont = ui->BitBtnFont;
    ButtonColor = ui->ButtonColor;
    PanelColor = ui->PanelColor;
    chkbxDynFont = ui->chkbxDynFont;
    PosComboBox = ui->PosComboBox;
    EditX = ui->EditX;
    EditY = ui->EditY;
    RotComboBox = ui->RotComboBox;
    chkbxBackground = ui->chkbxBackground;
    pnlBackground = ui->pnlBackground;
    BoxShadow = ui->BoxShadow;
    BoxBorder = ui->BoxBorder;
    EditTransp = ui->EditTransp;
    SliderTransp = ui->SliderTransp;
    CheckBoxDetect = ui->CheckBoxDetect;
    LabelSet = ui->LabelSet;
    ComboBoxOrient = ui->ComboBoxOrient;
    BtnOk = ui->BtnOk;
    BtnCancel = ui->BtnCancel;

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Creates one action of the macro menu with its caption, its object name and its macro stored
    // in the kMacroProperty property.
    auto item = [this](const char* name, const char* caption, const char* macro) {
        QAction* a = PopupMenu1->addAction(QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(name));
        a->setProperty(kMacroProperty, QString::fromLatin1(macro));
        return a;
    };
    // The words alone until the dialog shows, so that the language template and the form's translation see
    // the words a translator translates; showing adds the macros.
    PagesNumber1 = item("PagesNumber1", "Number", "{$PN}");
    PagesCount1 = item("PagesCount1", "Count", "{$PC}");
    Date1 = item("Date1", "Date", "{$D}");
    Time1 = item("Time1", "Time", "{$T}");
    DateandTime1 = item("DateandTime1", "Date and Time", "{$DT}");
    WithExtension1 = item("WithExtension1", "With Extension", "{$FE}");
    WithoutExtension1 = item("WithoutExtension1", "Without Extension", "{$F}");
    Path1 = item("Path1", "Path", "{$FP}");
    Description1 = item("Description1", "Description", "{$DS}");
    Title1 = item("Title1", "Title", "{$TL}");
    // A click on any action of the menu reaches MenuItemClick, so no action needs its own
    // connection.
    connect(PopupMenu1, &QMenu::triggered, this, &TFormText::MenuItemClick);

    // The alignment codes are 1 left, 2 center and 3 right, the same values that are stored in
    // txt_align.
    connect(ButtonLeft, &QToolButton::clicked, this, [this] { AlignButtonClick(1); });
    connect(ButtonCenter, &QToolButton::clicked, this, [this] { AlignButtonClick(2); });
    connect(ButtonRight, &QToolButton::clicked, this, [this] { AlignButtonClick(3); });
    connect(VarButton, &QPushButton::clicked, this, &TFormText::VarButtonClick);
    connect(BitBtnFont, &QPushButton::clicked, this, &TFormText::BitBtnFontClick);
    connect(ButtonColor, &QPushButton::clicked, this, &TFormText::ButtonColorClick);
    connect(chkbxBackground, &QCheckBox::toggled, this, &TFormText::chkbxBackgroundClick);
    connect(CheckBoxDetect, &QCheckBox::toggled, this, &TFormText::CheckBoxDetectClick);
    // The spin box and the slider follow each other; the loop stops because setValue emits
    // valueChanged only when the value actually changes.
    connect(EditTransp, &QSpinBox::valueChanged, SliderTransp, &QSlider::setValue);
    connect(SliderTransp, &QSlider::valueChanged, EditTransp, &QSpinBox::setValue);
    connect(BtnOk, &QPushButton::clicked, this, &TFormText::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The two colour frames have no click signal, so eventFilter turns a mouse release on them
    // into a click.
    PanelColor->installEventFilter(this);
    pnlBackground->installEventFilter(this);
}

TFormText::~TFormText() = default;

void TFormText::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The controls are reloaded from Settings on every show, so edits dropped by Cancel are gone
    // the next time the dialog opens.
    FormShow();
}

bool TFormText::eventFilter(QObject* watched, QEvent* event) {
    // A release on either frame opens its colour dialog, and returning true consumes the event;
    // every other event goes on to the base class.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == PanelColor) {
            PanelColorClick();
            return true;
        }
        if (watched == pnlBackground) {
            pnlBackgroundClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The labels themselves hold the chosen font: the name label's text, the size label's text, the
// style in the name label's font and the colour in the palette. BitBtnFontClick, ButtonColorClick
// and BtnOkClick read the font back from them.
void TFormText::SetFontLabels(const QString& name, int size, QColor color, const QFont& style) {
    SetPlainText(LabelFontName, name);
    LabelFontSize->setText(QString::asprintf("%i", size));
    for (QLabel* label : {LabelFontName, LabelFontSize}) {
        QFont f = label->font();
        f.setBold(style.bold());
        f.setItalic(style.italic());
        f.setUnderline(style.underline());
        f.setStrikeOut(style.strikeOut());
        label->setFont(f);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, color);
        label->setPalette(pal);
    }
}

void TFormText::FormShow() {
    const TSettings& s = Settings;
    // An out-of-range stored value falls back to left, so 0 or 4 gives 1.
    const int align = s.txt_align >= 1 && s.txt_align <= 3 ? s.txt_align : 1;
    (align == 1 ? ButtonLeft : align == 2 ? ButtonCenter : ButtonRight)->setChecked(true);
    // setChecked does not emit clicked, so the handler is called directly to set fAlign and the
    // memo's alignment.
    AlignButtonClick(align);
    QString text = s.txt_str;
    // Stored text marks line breaks as "{-}", so "A{-}B" shows as two lines; BtnOkClick converts
    // them back.
    TxtMemo->setPlainText(text.replace(QLatin1String("{-}"), QLatin1String("\n")));
    // Each word in the user's language (a word the form's translation changed already stays), then its macro.
    for (QAction* item :
         {PagesNumber1, PagesCount1, Date1, Time1, DateandTime1, WithExtension1, WithoutExtension1, Path1}) {
        // An earlier show already appended " {$D}" to "Date", so the macro is chopped first,
        // giving "Date", which is then translated and gets " {$D}" again. Description1 and Title1
        // are not in this list and keep their plain caption.
        const QString macro = QLatin1Char(' ') + item->property(kMacroProperty).toString();
        QString word = item->text();
        if (word.endsWith(macro)) word.chop(macro.size());
        item->setText(TranslateMessage(word) + macro);
    }
    QFont style;
    ApplyFontStyles(style, s.txt_fstyleSet);
    const QColor color = ColorToQColor(s.txt_color);
    // A stored size of 0 is shown as 14.
    SetFontLabels(s.txt_fname, s.txt_fsize == 0 ? 14 : s.txt_fsize, color, style);
    SetPanelColor(PanelColor, color);
    chkbxDynFont->setChecked(s.txt_dynfont);
    for (int i = 0; i < 9; ++i)
        PosComboBox->setItemText(i, TranslateMessage(QString::fromLatin1(kPositions[i])));
    // An out-of-range position shows item 0, "Top-Left".
    PosComboBox->setCurrentIndex(s.txt_pos >= 0 && s.txt_pos <= 8 ? s.txt_pos : 0);
    EditX->setValue(s.txt_x);
    EditY->setValue(s.txt_y);
    RotComboBox->setCurrentIndex(s.txt_rot >= 0 && s.txt_rot <= 3 ? s.txt_rot : 0);
    chkbxBackground->setChecked(s.txt_background);
    SetPanelColor(pnlBackground, ColorToQColor(s.txt_bgcolor));
    // toggled fires only on a change, so the background panel's visibility is synced here
    // explicitly.
    chkbxBackgroundClick();
    BoxShadow->setChecked(s.txt_shad);
    BoxBorder->setChecked(s.txt_bord);
    // Out-of-range transparency is clamped, so 300 becomes 255, and the spin box takes the
    // slider's value.
    SliderTransp->setValue(std::clamp(s.txt_transp, 0, 255));
    EditTransp->setValue(SliderTransp->value());
    CheckBoxDetect->setChecked(s.TxtDetect);
    ComboBoxOrient->setCurrentIndex(s.TxtOrient == 1 ? 1 : 0);
    // The detection controls are enabled explicitly for the same reason as the background panel's
    // visibility.
    CheckBoxDetectClick();
}

void TFormText::AlignButtonClick(int align) {
    fAlign = align;
    // Alignment is set on the document's default text option, so it applies to every paragraph of
    // the memo.
    QTextOption option = TxtMemo->document()->defaultTextOption();
    option.setAlignment(align == 2 ? Qt::AlignHCenter : align == 3 ? Qt::AlignRight : Qt::AlignLeft);
    TxtMemo->document()->setDefaultTextOption(option);
}

void TFormText::VarButtonClick() {
    // The menu opens just below the button's lower-left corner.
    PopupMenu1->popup(VarButton->mapToGlobal(QPoint(0, VarButton->height())));
}

void TFormText::MenuItemClick(QAction* item) {
    if (!item) return;
    // The returned cursor is a copy, but it edits the memo's own document.
    TxtMemo->textCursor().insertText(item->property(kMacroProperty).toString());
}

bool TFormText::AskColor(QColor& color) {
    // A set hook replaces the real dialog.
    if (ColorDialogHook) return ColorDialogHook(color);
    return ::AskColor(this, color);
}

void TFormText::BitBtnFontClick() {
    // The dialog's starting font is rebuilt from the labels; an empty or zero size label gives 0,
    // which is raised to 1.
    QFont font(LabelFontName->text());
    font.setPointSize(std::max(1, LabelFontSize->text().toInt()));
    const QFont style = LabelFontName->font();
    font.setBold(style.bold());
    font.setItalic(style.italic());
    font.setUnderline(style.underline());
    font.setStrikeOut(style.strikeOut());
    // Cancel leaves the labels unchanged; the colour is kept from the panel because the font
    // dialog does not pick one.
    if (!(FontDialogHook ? FontDialogHook(font) : AskFont(this, font))) return;
    SetFontLabels(font.family(), font.pointSize(), PanelColorOf(PanelColor), font);
}

void TFormText::ButtonColorClick() {
    QColor color = PanelColorOf(PanelColor);
    if (!AskColor(color)) return;
    SetPanelColor(PanelColor, color);
    // Reapplies the labels with the new colour while keeping their name, size and styles.
    SetFontLabels(LabelFontName->text(), LabelFontSize->text().toInt(), color, LabelFontName->font());
}

void TFormText::PanelColorClick() {
    // A click on the colour panel does the same as the colour button.
    ButtonColorClick();
}

void TFormText::pnlBackgroundClick() {
    QColor color = PanelColorOf(pnlBackground);
    // Cancel keeps the old background colour.
    if (AskColor(color)) SetPanelColor(pnlBackground, color);
}

void TFormText::chkbxBackgroundClick() {
    pnlBackground->setVisible(chkbxBackground->isChecked());
}

void TFormText::CheckBoxDetectClick() {
    LabelSet->setEnabled(CheckBoxDetect->isChecked());
    ComboBoxOrient->setEnabled(CheckBoxDetect->isChecked());
}

void TFormText::BtnOkClick() {
    TSettings& s = Settings;
    s.txt_align = fAlign;
    QString text = TxtMemo->toPlainText();
    // "\r\n" is replaced first so that it becomes one "{-}" and not "\r{-}"; then a lone "\n" is
    // replaced, so "A\nB" becomes "A{-}B".
    text.replace(QLatin1String("\r\n"), QLatin1String("{-}"));
    text.replace(QLatin1Char('\n'), QLatin1String("{-}"));
    s.txt_str = text;
    s.txt_fname = LabelFontName->text();
    s.txt_fsize = LabelFontSize->text().toInt();
    s.txt_color = QColorToColor(PanelColorOf(PanelColor));
    // The style set and its string form both come from the name label's font.
    s.txt_fstyleSet = FontStylesOf(LabelFontName->font());
    s.txt_fstyle = StyleToString(s.txt_fstyleSet);
    s.txt_dynfont = chkbxDynFont->isChecked();
    s.txt_pos = PosComboBox->currentIndex();
    s.txt_x = EditX->value();
    s.txt_y = EditY->value();
    s.txt_rot = RotComboBox->currentIndex();
    s.txt_background = chkbxBackground->isChecked();
    s.txt_bgcolor = QColorToColor(PanelColorOf(pnlBackground));
    s.txt_shad = BoxShadow->isChecked();
    s.txt_bord = BoxBorder->isChecked();
    s.txt_transp = SliderTransp->value();
    s.TxtDetect = CheckBoxDetect->isChecked();
    s.TxtOrient = ComboBoxOrient->currentIndex();
    // accept runs only after every field is stored; Cancel leaves Settings untouched.
    accept();
}
