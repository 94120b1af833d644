// The transition list window and the effect lists built from the switched-off effects.
#include "show/UnitTransitionList.h"

#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <vector>

#include "platform/core/Numeric.h"
#include "show/LangChanger.h"
#include "show/PreviewPictures.h"
#include "show/SettingsStore.h"
#include "show/SlideDisplay.h"
#include "transitions/TransitionCatalogue.h"
#include "ui_TFormTransitionList.h"
#include "widgets/TImageView.h"

TFormTransitionList* FormTransitionList = nullptr;

namespace {
// off[n] for n = 0..transitionCount: whether effect n is switched off.
std::vector<bool> SwitchedOffFlags(const QStringList& switchedOff, int transitionCount) {
    // One flag per effect number plus an unused entry 0, so off[n] is read with n as is; a
    // negative count leaves only entry 0. With 248 effects and {"3", "x", "300"}, only off[3] is
    // set.
    std::vector<bool> off(size_t(std::max(transitionCount, 0)) + 1, false);
    for (const QString& entry : switchedOff) {
        int n = 0;
        // Entries that are not whole numbers or lie outside 1..transitionCount are skipped, and a
        // repeated entry only sets the same flag again.
        if (IsWholeNumber(entry, n) && n >= 1 && n <= transitionCount) off[size_t(n)] = true;
    }
    return off;
}

QString EffectLine(int n) {
    // Effect n is entry n - 1 of IETransitionList, so n must lie from 1 to that table's length.
    return QString::number(n) + QStringLiteral(" - ") + QString::fromLatin1(IETransitionList[n - 1].Name);
}
} // namespace

QList<int> OfferedTransitions(const QStringList& switchedOff, int transitionCount) {
    const std::vector<bool> off = SwitchedOffFlags(switchedOff, transitionCount);
    QList<int> offered;
    // Offered numbers come out ascending, whatever order the switched-off entries had.
    for (int n = 1; n <= transitionCount; ++n)
        if (!off[size_t(n)]) offered << n;
    return offered;
}

QStringList EffectListItems(const QStringList& switchedOff, const QString& randomText) {
    // The random line always comes first, numbered 0, a number no effect has.
    QStringList items{QStringLiteral("0 - ") + randomText};
    for (int n : OfferedTransitions(switchedOff, TransitionCount)) items << EffectLine(n);
    return items;
}

int EffectItemNumber(const QString& item) {
    // dash > 0 needs at least one character before " -": "0 - Random" gives 0, "Random" gives -1.
    const qsizetype dash = item.indexOf(QStringLiteral(" -"));
    int n = 0;
    return dash > 0 && IsWholeNumber(item.left(dash), n) ? n : -1;
}

TFormTransitionList::TFormTransitionList(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFormTransitionList>()) {
    ui->setupUi(this);
    GroupBox1 = ui->GroupBox1;
    TransList = ui->TransList;
    Preview1 = ui->Preview1;
    ImageView1 = ui->ImageView1;
    BitBtn1 = ui->BitBtn1;
    BtnOk = ui->BtnOk;
    BtnCancel = ui->BtnCancel;
    BtnHelp = ui->BtnHelp;
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // A 2000 ms period leaves the 1000 ms preview transition time to end before the next step
    // starts.
    Timer1->setInterval(2000);
    ImageView1->SetFitMode(true, true);
    ImageView1->SetBackground(palette().color(QPalette::Window));
    connect(Timer1, &QTimer::timeout, this, &TFormTransitionList::PicShow2Complete);
    connect(TransList, &QListWidget::itemClicked, this, &TFormTransitionList::TransListClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormTransitionList::BitBtn1Click);
    connect(BtnOk, &QPushButton::clicked, this, &TFormTransitionList::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnHelp, &QPushButton::clicked, this, &TFormTransitionList::BtnHelpClick);
    FormCreate();
}

TFormTransitionList::~TFormTransitionList() = default;

void TFormTransitionList::FormCreate() {
    // Lines are added only to an empty list, so a second call does not double them.
    if (TransList->count() == 0) {
        for (int n = 1; n <= TransitionCount; ++n) {
            auto* item = new QListWidgetItem(EffectLine(n), TransList);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        }
    }
    fPreviewPhase = 1;
    // Extended selection lets BitBtn1 invert several lines in one go.
    TransList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SetMarksFromSwitchedOffList();
}

void TFormTransitionList::SetMarksFromSwitchedOffList() {
    const std::vector<bool> off = SwitchedOffFlags(SwitchedOffList, TransitionCount);
    // Line k reads off[k + 1], which holds as long as the list has no more than TransitionCount
    // lines.
    for (int k = 0; k < TransList->count(); ++k)
        TransList->item(k)->setCheckState(off[size_t(k + 1)] ? Qt::Unchecked : Qt::Checked);
}

void TFormTransitionList::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFormTransitionList::FormShow() {
    SetMarksFromSwitchedOffList();
    // The first step shows a picture at once; the timer repeats it while the window is open.
    PicShow2Complete();
    Timer1->start();
}

void TFormTransitionList::PicShow2Complete() {
    // With no current line currentRow is -1, so n is 0.
    const int n = TransList->currentRow() + 1;
    ShowNextPreviewPhoto(*ImageView1, fPreviewPhase, rfFastLinear);
    Preview1->setTitle(TranslateMessage(QStringLiteral("Preview: ")) + QString::number(n));
    ImageView1->RunTransition(TIETransitionType(n), 1000);
}

void TFormTransitionList::TransListClick() {
    // The preview restarts at once with the clicked line's effect instead of waiting for the
    // timer.
    PicShow2Complete();
}

void TFormTransitionList::BitBtn1Click() {
    for (QListWidgetItem* item : TransList->selectedItems())
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void TFormTransitionList::BtnOkClick() {
    SwitchedOffList.clear();
    for (int k = 0; k < TransList->count(); ++k)
        if (TransList->item(k)->checkState() != Qt::Checked) SwitchedOffList << QString::number(k + 1);
    Settings.SwitchedOffTransition = SwitchedOffList.join(QLatin1Char(','));
    accept();
}

void TFormTransitionList::BtnHelpClick() {
    emit HelpRequested(QStringLiteral("transitionlist.htm"));
}

void TFormTransitionList::done(int result) {
    // Both OK and Cancel end here, so the timer and any running preview stop before the window
    // hides.
    Timer1->stop();
    ImageView1->AbortTransition();
    // What was not confirmed is not kept: the marks show the stored choice again.
    if (result != QDialog::Accepted) SetMarksFromSwitchedOffList();
    QDialog::done(result);
}

int RandomCheckedEffect() {
    const std::vector<bool> off = SwitchedOffFlags(SwitchedOffList, TransitionCount);
    // off is captured by reference and lives until this returns.
    return PickRandomEffect([&off](int effect) { return !off[size_t(effect)]; }, TRandom::Global());
}
