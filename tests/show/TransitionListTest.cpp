// The transition list and the effect lists built from the switched-off effects: hand-edited settings,
// check marks, inverting the selection, OK and Cancel, the random choice, and the preview on a click.
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <set>

#include "widgets/WindowModes.h"
#include "platform/core/Numeric.h"
#include "show/SettingsStore.h"
#include "show/UnitTransitionList.h"
#include "transitions/TIETransitionEffects.h"
#include "transitions/TransitionCatalogue.h"
#include "widgets/TImageView.h"

namespace {
// The switched-off list that SetUp installs both as the stored setting and as the parsed
// SwitchedOffList: ten effects, 208 and 241 to 249. Tests compare the setting with it to show that
// a Cancel or an unchanged OK leaves it as it was.
const QString kDefaultOff = QStringLiteral("208,241,242,243,244,245,246,247,248,249");

// Maps each list item to the number EffectItemNumber reads from it, so "0 - RANDOM" gives 0 and a
// text with no number gives -1.
QList<int> Numbers(const QStringList& items) {
    QList<int> numbers;
    for (const QString& item : items) numbers << EffectItemNumber(item);
    return numbers;
}

// Each case goes through SetCommaText and then EffectListItems. The count is 250 (RANDOM plus 249
// effects) less the distinct valid effects named: ten in the first case give 240, "abc,5,5" gives
// 249 because 5 counts once and "abc" names nothing.
TEST(EffectList, FilteredFromTheSwitchedOffList) {
    struct Case {
        const char* switchedOff;
        int count;             // items, "0 - RANDOM" included
        std::set<int> missing; // effects left out
        std::set<int> present; // effects that must stay
    };
    const Case cases[] = {
        {"208,241,242,243,244,245,246,247,248,249", 240, {208, 241, 249}, {1, 207, 209, 240}},
        // Not sorted: filtering, not deleting by index, keeps 242.
        {"241,208", 248, {208, 241}, {207, 209, 240, 242, 249}},
        {"300", 250, {}, {1, 249}},
        {"abc,5,5", 249, {5}, {4, 6}},
        // Comma text: the blank separates too, so " 7" names 7; signs, zero and overflows name nothing.
        {"249, 7,0,-3,,9999999999", 248, {7, 249}, {1, 3, 6, 8}},
        {"", 250, {}, {1, 249}},
    };
    for (const Case& c : cases) {
        QStringList off;
        SetCommaText(off, QString::fromLatin1(c.switchedOff));
        const QStringList items = EffectListItems(off, QStringLiteral("RANDOM"));
        ASSERT_EQ(items.size(), c.count) << c.switchedOff;
        EXPECT_EQ(items[0], QStringLiteral("0 - RANDOM"));
        const QList<int> numbers = Numbers(items);
        // Whatever order the switched-off text had, the remaining items stay in ascending effect
        // order.
        EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end())) << c.switchedOff;
        for (int n : c.missing) EXPECT_FALSE(numbers.contains(n)) << c.switchedOff << " " << n;
        for (int n : c.present) EXPECT_TRUE(numbers.contains(n)) << c.switchedOff << " " << n;
    }
    // With nothing switched off, item k is effect k, named from IETransitionList[k - 1], so item
    // 10 takes index 9.
    const QStringList items = EffectListItems({}, QStringLiteral("RANDOM"));
    EXPECT_EQ(items[10], QStringLiteral("10 - ") + QString::fromLatin1(IETransitionList[9].Name));
    EXPECT_EQ(EffectItemNumber(QStringLiteral("no number")), -1);
}

// Every test gets a fresh form over known globals: SetUp saves Settings and SwitchedOffList and
// installs kDefaultOff. TearDown clears the dialog hook and destroys the form before it puts the
// saved globals back, so no test sees another's marks.
class TransitionListTest : public ::testing::Test {
protected:
    void SetUp() override {
        fSaved = Settings;
        fSavedOff = SwitchedOffList;
        Settings.SwitchedOffTransition = kDefaultOff;
        SetCommaText(SwitchedOffList, kDefaultOff);
        fList = std::make_unique<TFormTransitionList>();
    }
    void TearDown() override {
        SetModalDialogHook(nullptr);
        fList.reset();
        Settings = fSaved;
        SwitchedOffList = fSavedOff;
    }
    // Shows the list, lets edit change it, then answers OK or Cancel.
    int Show(const std::function<void(TFormTransitionList&)>& edit, bool ok) {
        // The hook captures this call's edit and ok by reference, so it is only meaningful while
        // ExecModal runs; TearDown clears it. Its return value picks the answer, Accepted for true
        // and Rejected for false, as the tests check.
        SetModalDialogHook([&](QDialog&) {
            edit(*fList);
            return ok;
        });
        return ExecModal(*fList);
    }
    std::set<int> Unchecked() const {
        std::set<int> off;
        for (int k = 0; k < fList->TransList->count(); ++k)
            if (fList->TransList->item(k)->checkState() != Qt::Checked) off.insert(k + 1);
        return off;
    }

    // Copies of the globals taken in SetUp and written back in TearDown.
    TSettings fSaved;
    QStringList fSavedOff;
    std::unique_ptr<TFormTransitionList> fList;
};

TEST_F(TransitionListTest, OpensWithTheStoredMarksAndOkStoresThem) {
    std::set<int> shown;
    EXPECT_EQ(Show([&](TFormTransitionList&) { shown = Unchecked(); }, true), QDialog::Accepted);
    EXPECT_EQ(shown, (std::set<int>{208, 241, 242, 243, 244, 245, 246, 247, 248, 249}));
    // One line per effect and no RANDOM line, unlike the effect lists built by EffectListItems.
    EXPECT_EQ(fList->TransList->count(), TransitionCount);
    EXPECT_EQ(Settings.SwitchedOffTransition, kDefaultOff);

    Show(
        [](TFormTransitionList& list) {
            for (int k = 0; k < list.TransList->count(); ++k)
                list.TransList->item(k)->setCheckState(Qt::Checked);
        },
        true);
    EXPECT_EQ(Settings.SwitchedOffTransition, QString());
    EXPECT_TRUE(SwitchedOffList.isEmpty());

    // A hand-edited setting opens without failing; what it names that is no effect is dropped at OK.
    SetCommaText(SwitchedOffList, QStringLiteral("abc,5,300,5"));
    // "abc" and 300 match no line and the repeated 5 marks one line, so only effect 5 opens
    // unchecked, and OK writes back just "5".
    Show([&](TFormTransitionList&) { shown = Unchecked(); }, true);
    EXPECT_EQ(shown, std::set<int>{5});
    EXPECT_EQ(Settings.SwitchedOffTransition, QStringLiteral("5"));
}

// BitBtn1 flips the check of each selected line: 3, 5 and 7 go from checked to unchecked, 208 from
// unchecked to checked. The stored text comes out in ascending order.
TEST_F(TransitionListTest, CheckUncheckSelectedInvertsOnlyTheSelectedLines) {
    Show(
        [&](TFormTransitionList& list) {
            list.BitBtn1->click(); // nothing selected: nothing changes
            EXPECT_EQ(Unchecked().size(), 10u);
            for (int line : {3, 5, 7}) list.TransList->item(line - 1)->setSelected(true);
            list.TransList->item(207)->setSelected(true); // effect 208, switched off
            list.BitBtn1->click();
        },
        true);
    EXPECT_EQ(Settings.SwitchedOffTransition, QStringLiteral("3,5,7,241,242,243,244,245,246,247,248,249"));
}

// drawn seeds the global generator with 7 before its 5000 draws, so both sets come from the same
// sequence. 1 and 200 must show up although the edit had unchecked them, and 208 must not although
// it was checked. RandomCheckedEffect reads the stored list, not the on-screen marks.
TEST_F(TransitionListTest, CancelRestoresTheMarksAndTheRandomChoiceFollowsOnlyOk) {
    // The edit switches effect 208 on and effects 1-200 off, then is cancelled; while it is open and after,
    // the random choice follows the stored list.
    auto drawn = [] {
        std::set<int> effects;
        TRandom::Global().Seed(7);
        for (int i = 0; i < 5000; ++i) effects.insert(RandomCheckedEffect());
        return effects;
    };
    std::set<int> whileOpen;
    EXPECT_EQ(Show(
                  [&](TFormTransitionList& list) {
                      list.TransList->item(207)->setCheckState(Qt::Checked);
                      for (int k = 0; k < 200; ++k) list.TransList->item(k)->setCheckState(Qt::Unchecked);
                      whileOpen = drawn();
                  },
                  false),
              QDialog::Rejected);
    // After Cancel the lines show the stored marks again, not the edited ones.
    EXPECT_EQ(Unchecked(), (std::set<int>{208, 241, 242, 243, 244, 245, 246, 247, 248, 249}));
    EXPECT_EQ(Settings.SwitchedOffTransition, kDefaultOff);
    const std::set<int> after = drawn();
    for (const std::set<int>& effects : {whileOpen, after}) {
        EXPECT_FALSE(effects.contains(208));
        EXPECT_TRUE(effects.contains(1));
        EXPECT_TRUE(effects.contains(200));
        EXPECT_FALSE(effects.contains(241));
    }
}

TEST_F(TransitionListTest, ClickOnALinePreviewsItsEffect) {
    // The spy exists before Show, so an emission made inside the hook is counted.
    QSignalSpy help(fList.get(), &TFormTransitionList::HelpRequested);
    Show(
        [](TFormTransitionList& list) {
            QListWidgetItem* line10 = list.TransList->item(9);
            list.TransList->setCurrentItem(line10);
            // Taken before the click, so a change afterwards shows that the click swapped the
            // preview picture.
            const int phase = list.PreviewPhase();
            // The signal is emitted directly rather than by a simulated mouse click.
            emit list.TransList->itemClicked(line10);
            EXPECT_EQ(list.Preview1->title(), QStringLiteral("Preview: 10"));
            EXPECT_NE(list.PreviewPhase(), phase); // the other picture came in
            ASSERT_TRUE(list.ImageView1->TransitionRunning());
            EXPECT_EQ(list.ImageView1->Transition()->Transition(), TIETransitionType(10));
            EXPECT_EQ(list.ImageView1->Transition()->Duration(), 1000);
            EXPECT_EQ(list.Timer1->interval(), 2000);
            EXPECT_TRUE(list.Timer1->isActive());
            // A repaint starts nothing.
            list.ImageView1->AbortTransition();
            // grab() forces a paint. Right after an abort it must not start the transition again.
            list.grab();
            EXPECT_FALSE(list.ImageView1->TransitionRunning());
            list.BtnHelp->click();
        },
        false);
    // Closing the dialog, here by Cancel, leaves Timer1 stopped.
    EXPECT_FALSE(fList->Timer1->isActive());
    ASSERT_EQ(help.count(), 1);
    EXPECT_EQ(help[0][0].toString(), QStringLiteral("transitionlist.htm"));
}
} // namespace
