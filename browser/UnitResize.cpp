// The resize dialog.
#include "browser/UnitResize.h"

#include <algorithm>

#include "show/LangChanger.h"
#include "ui_TFormResizeIm.h"
#include "widgets/HelpPages.h"
#include "widgets/WindowModes.h"

namespace UnitResize {
// FormShow fills these from the current-size edits and the handlers read them; each Target value
// follows its spin box. As namespace globals, they keep the last dialog's values after it closes.
int CurrentWidth = 0, CurrentHeight = 0;
double CurrentAspect = 1;
bool KeepAspect = true;
int TargetWidth = 0, TargetHeight = 0, TargetWidthPercent = 0, TargetHeightPercent = 0;
} // namespace UnitResize

using namespace UnitResize;

namespace {
// This is the default ceiling of the two pixel spin boxes; SetCurrentSize raises it to a larger
// present size.
constexpr int kUpDownMax = 32767;

// a * b / c truncated toward zero, exactly; 0 when c is 0.
int MulDivTrunc(long long a, long long b, long long c) {
    return c == 0 ? 0 : int(std::clamp<long long>(a * b / c, 0, 1LL << 30));
}
} // namespace

TFormResizeIm::TFormResizeIm(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::TFormResizeIm>()) {
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    EditWidthCur = ui->EditWidthCur;
    EditHeightCur = ui->EditHeightCur;
    EditWidthNew = UpDownWN = ui->EditWidthNew;
    EditHeightNew = UpDownHN = ui->EditHeightNew;
    EditWidthIncr = UpDownWI = ui->EditWidthIncr;
    EditHeightIncr = UpDownHI = ui->EditHeightIncr;
    CheckBoxMAR = ui->CheckBoxMAR;
    BitBtnOk = ui->BitBtnOk;
    BitBtnCancel = ui->BitBtnCancel;
    BtnHelp = ui->BtnHelp;
    connect(UpDownWN, &QSpinBox::valueChanged, this, [this] { EditWidthNewChange(); });
    connect(UpDownHN, &QSpinBox::valueChanged, this, [this] { EditHeightNewChange(); });
    connect(UpDownWI, &QSpinBox::valueChanged, this, [this] { EditWidthIncrChange(); });
    connect(UpDownHI, &QSpinBox::valueChanged, this, [this] { EditHeightIncrChange(); });
    connect(CheckBoxMAR, &QCheckBox::clicked, this, [this] { CheckBoxMARClick(); });
    connect(BitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnHelp, &QPushButton::clicked, this, [this] { BtnHelpClick(); });
}

TFormResizeIm::~TFormResizeIm() = default;

void TFormResizeIm::SetCurrentSize(QSize size) {
    // Updating stays set after this function and only FormShow clears it, at the first show. Until
    // then the setValue calls only record their Target value, so call this before showing the
    // dialog.
    Updating = true;
    EditWidthCur->setText(QString::number(size.width()));
    EditHeightCur->setText(QString::number(size.height()));
    // The pixel up-downs reach at least the present size, so a large picture left alone stays as it is.
    UpDownWN->setMaximum(std::max(kUpDownMax, size.width()));
    UpDownHN->setMaximum(std::max(kUpDownMax, size.height()));
    UpDownWN->setValue(size.width());
    UpDownHN->setValue(size.height());
    UpDownWI->setValue(100);
    UpDownHI->setValue(100);
}

void TFormResizeIm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // fShown makes FormShow run at the first show only, so hiding and showing the dialog again
    // does not reread the sizes.
    if (!fShown) {
        fShown = true;
        FormShow();
    }
}

void TFormResizeIm::FormShow() {
    CurrentWidth = EditWidthCur->text().toInt();
    CurrentHeight = EditHeightCur->text().toInt();
    CurrentAspect = CurrentHeight == 0 ? 1.0 : double(CurrentWidth) / CurrentHeight;
    KeepAspect = CheckBoxMAR->isChecked();
    Updating = false;
}

void TFormResizeIm::CheckBoxMARClick() {
    KeepAspect = CheckBoxMAR->isChecked();
}

// The computed sizes are exact truncations of the quotients (integer arithmetic), so 29 % of 100 pixels is
// 29, not the 28 that 29 * 100 * 0.01 in floating point truncates to.
namespace {
// For an 800 x 600 picture, a width of 400 gives 400 * 600 / 800 = 300. With a zero height the
// value passes through unchanged; a zero width with a nonzero height gives 0.
int HeightForWidth(int width) {
    return CurrentHeight == 0 ? width : MulDivTrunc(width, CurrentHeight, CurrentWidth);
}
int WidthForHeight(int height) {
    return CurrentHeight == 0 ? height : MulDivTrunc(height, CurrentWidth, CurrentHeight);
}
} // namespace

// The box's value is recorded even while Updating, so values pushed by another handler reach the
// Targets. Otherwise the handler sets Updating and derives the rest. The height percent comes from
// the box's value after setValue, so a value the box clamped is what counts. For 800 x 600, width
// 400 gives height 300 and 50 % for both.
void TFormResizeIm::EditWidthNewChange() {
    TargetWidth = UpDownWN->value();
    if (Updating) return;
    Updating = true;
    if (KeepAspect) {
        TargetHeight = HeightForWidth(TargetWidth);
        UpDownHN->setValue(TargetHeight);
        TargetHeightPercent = MulDivTrunc(UpDownHN->value(), 100, CurrentHeight);
        UpDownHI->setValue(TargetHeightPercent);
    }
    TargetWidthPercent = MulDivTrunc(TargetWidth, 100, CurrentWidth);
    UpDownWI->setValue(TargetWidthPercent);
    Updating = false;
}

void TFormResizeIm::EditHeightNewChange() {
    TargetHeight = UpDownHN->value();
    if (Updating) return;
    Updating = true;
    if (KeepAspect) {
        TargetWidth = WidthForHeight(TargetHeight);
        UpDownWN->setValue(TargetWidth);
        TargetWidthPercent = MulDivTrunc(UpDownWN->value(), 100, CurrentWidth);
        UpDownWI->setValue(TargetWidthPercent);
    }
    TargetHeightPercent = MulDivTrunc(TargetHeight, 100, CurrentHeight);
    UpDownHI->setValue(TargetHeightPercent);
    Updating = false;
}

// Only the height percent is recomputed, from the truncated height, so the two percents can
// differ: for a 7 x 3 picture, 50 % gives width 3, height 3 * 3 / 7 = 1, and 1 * 100 / 3 = 33 %.
void TFormResizeIm::EditWidthIncrChange() {
    TargetWidthPercent = UpDownWI->value();
    if (Updating) return;
    Updating = true;
    TargetWidth = MulDivTrunc(TargetWidthPercent, CurrentWidth, 100);
    UpDownWN->setValue(TargetWidth);
    if (KeepAspect) {
        TargetHeight = HeightForWidth(UpDownWN->value());
        UpDownHN->setValue(TargetHeight);
        TargetHeightPercent = MulDivTrunc(UpDownHN->value(), 100, CurrentHeight);
        UpDownHI->setValue(TargetHeightPercent);
    }
    Updating = false;
}

void TFormResizeIm::EditHeightIncrChange() {
    TargetHeightPercent = UpDownHI->value();
    if (Updating) return;
    Updating = true;
    TargetHeight = MulDivTrunc(TargetHeightPercent, CurrentHeight, 100);
    UpDownHN->setValue(TargetHeight);
    if (KeepAspect) {
        TargetWidth = WidthForHeight(UpDownHN->value());
        UpDownWN->setValue(TargetWidth);
        TargetWidthPercent = MulDivTrunc(UpDownWN->value(), 100, CurrentWidth);
        UpDownWI->setValue(TargetWidthPercent);
    }
    Updating = false;
}

void TFormResizeIm::BtnHelpClick() {
    OpenHelpTopic(QStringLiteral("resize.htm"));
}

// An empty size returns nothing without showing the dialog. The answer is read from the pixel
// boxes, not from the Targets.
std::optional<QSize> AskResize(QWidget* owner, const TLangChanger& translator, QSize current) {
    if (current.isEmpty()) return std::nullopt;
    TFormResizeIm dialog(owner);
    translator.TranslateForm(&dialog);
    dialog.SetCurrentSize(current);
    if (ExecModal(dialog) != QDialog::Accepted) return std::nullopt;
    const QSize size(dialog.UpDownWN->value(), dialog.UpDownHN->value());
    if (size == current) return std::nullopt;
    return size;
}
