// The print settings dialog on its own (as the monitoring dialog opens it, without the browser): how it
// fills itself from the settings, converts between inches and centimetres, steps its numbers, reads "." and
// ",", computes the print layout, and what OK, Cancel, Help and Printer Setup do.
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>
#include <gtest/gtest.h>

#include "browser/UnitBrowse.h"
#include "platform/print/TQtPrinter.h"
#include "projects/UnitPrint.h"
#include "show/SettingsStore.h"
#include "widgets/HelpPages.h"
#include "widgets/WindowModes.h"

// Shows texts in failures (defined beside the project manager's tests).
void PrintTo(const QString& s, std::ostream* os);

namespace {

class PrintDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The dialog is tested without a browser form. A form left open by an earlier test would
        // change which controls the dialog enables, such as the what-to-print choice that the
        // opening test expects disabled.
        ASSERT_EQ(FormBrowse, nullptr);
        Settings = TSettings();
        // US English makes the edits write "." as the separator, which the expected texts rely on.
        // The German test sets its own locale on top of this one.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override {
        // Hook lambdas capture a test's locals by reference, so they are removed before those
        // locals go out of scope and a later dialog could call them.
        SetModalDialogHook(nullptr);
        SetHelpBrowser(nullptr);
        QLocale::setDefault(QLocale::system());
        Settings = TSettings();
    }
    // The dialog as a user sees it once it is open.
    std::unique_ptr<TFormPrint> Open() {
        // The dialog is shown rather than executed, so the test can drive its controls and read
        // them without a modal loop blocking.
        auto form = std::make_unique<TFormPrint>();
        form->show();
        return form;
    }
    // The seven number edits, top, left, right, bottom, width, height and gamma.
    static std::string Numbers(const TFormPrint& f) {
        // The seven texts are joined with spaces, so one string comparison checks every edit at
        // once.
        return QStringList({f.Edit1->text(), f.Edit2->text(), f.Edit3->text(), f.Edit4->text(),
                            f.Edit5->text(), f.Edit6->text(), f.Edit7->text()})
            .join(' ')
            .toStdString();
    }
};

TEST_F(PrintDialogTest, UnitChangeConvertsTheLengthsToFourSignificantDigits_GammaStays) {
    Settings.PrinterMarginTop = 1.0f;
    Settings.PrinterMarginRight = 0.5f;
    Settings.PrinterWidth = 6.0f;
    Settings.PrinterHeight = 4.0f;
    auto f = Open();
    // Left and bottom have no stored value and show 0.00. The gamma edit shows its default of
    // 1.00.
    EXPECT_EQ(Numbers(*f), "1.00 0.00 0.50 0.00 6.00 4.00 1.00");
    f->Edit2->setText("123.45");
    EXPECT_EQ(f->GroupBox1->title(), " Margins (inches) ");

    f->ComboBox2->setCurrentIndex(1);
    // Worked example: 123.45 × 2.54 = 313.563. Rounded to four significant digits that is 313.6,
    // shown with two decimals as 313.60. The other lengths are multiplied by 2.54 the same way,
    // and gamma is left as it was.
    EXPECT_EQ(Numbers(*f), "2.54 313.60 1.27 0.00 15.24 10.16 1.00");
    EXPECT_EQ(f->CurrentUnit, 1);
    EXPECT_EQ(f->GroupBox1->title(), " Margins (cm) ");
    EXPECT_EQ(f->LabelWidthUnit->text(), "cm");
    EXPECT_EQ(f->LabelHeightUnit->text(), "cm");
    // The layout is in inches whatever the edits show.
    EXPECT_DOUBLE_EQ(f->MarginTop, 1.0);
    EXPECT_NEAR(f->SpecWidth, 6.0, 1e-12);

    f->ComboBox2->setCurrentIndex(0);
    // Back to inches: 313.6 / 2.54 = 123.46, and four significant digits give 123.5. The round
    // trip does not give back the typed 123.45.
    EXPECT_EQ(Numbers(*f), "1.00 123.50 0.50 0.00 6.00 4.00 1.00");
    EXPECT_EQ(f->LabelWidthUnit->text(), "inches");

    // Centimetres typed: 2.54 cm is one inch.
    f->ComboBox2->setCurrentIndex(1);
    f->Edit2->setText("2.54");
    // While centimetres are shown, a typed value is divided by 2.54 before it reaches the layout,
    // so 2.54 becomes 1 inch.
    EXPECT_DOUBLE_EQ(f->MarginLeft, 1.0);
}

TEST_F(PrintDialogTest, TheUsersLocaleWritesItsSeparator_BothSeparatorsRead) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Settings.PrinterMarginTop = 1.0f;
    Settings.PrinterWidth = 1234.5f;
    auto f = Open();
    EXPECT_EQ(f->Edit1->text(), "1,00");
    EXPECT_EQ(f->Edit5->text(), "1235,00"); // four significant digits, no group separator
    f->ComboBox2->setCurrentIndex(1);
    EXPECT_EQ(f->Edit1->text(), "2,54");
    // The arrow adds 0.01 to 2.54 and writes the result with the German comma.
    f->UpDown1->UpButton()->click();
    EXPECT_EQ(f->Edit1->text(), "2,55");
    f->Edit2->setText("2,54");
    EXPECT_DOUBLE_EQ(f->MarginLeft, 1.0);
    // A "." and surrounding spaces are accepted too: 5.08 cm / 2.54 = 2 inches.
    f->Edit2->setText(" 5.08 ");
    EXPECT_DOUBLE_EQ(f->MarginLeft, 2.0);
}

TEST_F(PrintDialogTest, ArrowsStepInTheGeneralFormatAndNeverBelowZero) {
    struct Case {
        const char* text;
        double delta;
        const char* expected;
    };
    // Results are written without trailing zeros and are clamped at zero. For example, 0.005 −
    // 0.01 gives 0. Text that is not a number counts as 0, so "abc" steps to 0.01. A "," is read
    // even though the US locale writes ".".
    const Case cases[] = {
        {"1.00", 0.01, "1.01"}, {"0.07", 0.01, "0.08"},  {"0.00", -0.01, "0"},  {"0.005", -0.01, "0"},
        {"1.00", 0.1, "1.1"},   {"0,03", -0.01, "0.02"}, {"abc", 0.01, "0.01"}, {"2", -0.1, "1.9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepPrintNumber(c.text, c.delta).toStdString(), c.expected) << c.text;

    // The real arrows: 0.01 on the lengths, 0.1 on gamma.
    auto f = Open();
    f->Edit1->setText("1.00");
    f->UpDown1->UpButton()->click();
    EXPECT_EQ(f->Edit1->text(), "1.01");
    f->UpDown4->DownButton()->click();
    // The bottom margin starts at 0.00, and stepping it down stays at 0.
    EXPECT_EQ(f->Edit4->text(), "0");
    f->UpDown7->UpButton()->click();
    EXPECT_EQ(f->Edit7->text(), "1.1");
    // Changing the gamma edit updates the layout value straight away, with no OK needed.
    EXPECT_DOUBLE_EQ(f->GammaCorrection, 1.1);
}

TEST_F(PrintDialogTest, TextsThatAreNoNumbersCountAsDefaultsInTheLayoutAndZeroWhenStored) {
    Settings.PrinterMarginTop = 1.0f;
    auto f = Open();
    f->Edit1->setText("abc");
    f->Edit5->setText("x");
    f->Edit6->setText("");
    f->Edit7->setText("1..2");
    // In the layout, an unreadable margin counts as 0, while unreadable or empty sizes and gamma
    // count as 1.
    EXPECT_EQ(f->MarginTop, 0.0);
    EXPECT_EQ(f->SpecWidth, 1.0);
    EXPECT_EQ(f->SpecHeight, 1.0);
    EXPECT_EQ(f->GammaCorrection, 1.0);
    // Button1Click is OK. The same unreadable texts are stored as 0, not as the layout's defaults.
    f->Button1Click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(Settings.PrinterMarginTop, 0.0f);
    EXPECT_EQ(Settings.PrinterWidth, 0.0f);
    EXPECT_EQ(Settings.PrinterHeight, 0.0f);
    EXPECT_EQ(Settings.PrinterGamma, 0.0f);
}

TEST_F(PrintDialogTest, OpeningMendsStoredValuesAndShowsTheFirstChoice) {
    // A position outside 1..9 opens centred and is stored as 5; a width under 0.0001 is raised even when
    // the dialog is cancelled.
    Settings.PrinterPosition = 0;
    Settings.PrinterWidth = 0.0f;
    Settings.PrinterSizeIndex = 7;
    Settings.WhatPrint = 2;
    Settings.AutoOrientation = false;
    // ExecModal hands the dialog to the hook instead of running a loop, so the lambda sees the
    // dialog in its opened state.
    TFormPrint form;
    SetModalDialogHook([&](QDialog&) {
        EXPECT_TRUE(form.SpeedButton5->isChecked());
        // The stored width of 0 has been raised to 0.0001, which shows as 0.00 at two decimals.
        EXPECT_EQ(form.Edit5->text(), "0.00");
        // The out-of-range size index 7 shows the "Fit to page" entry, and the width edit is
        // disabled as in every mode except specified size.
        EXPECT_EQ(form.ComboBox1->currentText(), "Fit to page");
        EXPECT_FALSE(form.Edit5->isEnabled());
        // The stored choice 2 is not shown, because without a browser the choice stays on its
        // first entry.
        EXPECT_EQ(form.ComboWhatPrint->currentIndex(), 0);
        EXPECT_FALSE(form.ComboWhatPrint->isEnabled()); // no browser
        EXPECT_FALSE(form.CheckAutoOrient->isChecked());
        EXPECT_EQ(form.EditThumbWidth->value(), 3);
        EXPECT_EQ(form.EditThumbHeight->value(), 5);
        // Returning Rejected makes the hook act like the user pressing Cancel.
        return QDialog::Rejected;
    });
    EXPECT_EQ(ExecModal(form), QDialog::Rejected);
    EXPECT_EQ(Settings.PrinterPosition, 5);
    EXPECT_EQ(Settings.PrinterWidth, 0.0001f);
    EXPECT_EQ(Settings.PrinterSizeIndex, 7); // not stored without OK

    // A stored unit that is neither inches nor centimetres counts as inches: nothing is converted.
    Settings = TSettings();
    Settings.PrinterUnit = 2;
    auto f = Open();
    EXPECT_EQ(f->ComboBox2->currentText(), "Inches");
    EXPECT_EQ(f->CurrentUnit, 0);
    EXPECT_EQ(f->Edit5->text(), "6.00");
    EXPECT_DOUBLE_EQ(f->SpecWidth, 6.0);
}

TEST_F(PrintDialogTest, EachPositionButtonGivesItsPlaceOnThePage) {
    // Buttons 1 to 9 run row by row from top left to bottom right, so each index is position − 1.
    const TVerticalPos vertical[] = {ievpTop,    ievpTop,    ievpTop,    ievpCenter, ievpCenter,
                                     ievpCenter, ievpBottom, ievpBottom, ievpBottom};
    const THorizontalPos horizontal[] = {iehpLeft,  iehpCenter, iehpRight,  iehpLeft, iehpCenter,
                                         iehpRight, iehpLeft,   iehpCenter, iehpRight};
    for (int position = 1; position <= 9; ++position) {
        Settings.PrinterPosition = position;
        auto f = Open();
        EXPECT_EQ(f->VerticalPos, vertical[position - 1]) << position;
        EXPECT_EQ(f->HorizontalPos, horizontal[position - 1]) << position;
    }
    auto f = Open();
    // Clicking button 7 (bottom left) unchecks the centre button, so only one position is checked
    // at a time.
    f->SpeedButton7->click();
    EXPECT_EQ(f->VerticalPos, ievpBottom);
    EXPECT_EQ(f->HorizontalPos, iehpLeft);
    EXPECT_FALSE(f->SpeedButton5->isChecked());
}

TEST_F(PrintDialogTest, SizeModeAndWhatToPrintSwitchTheirControls) {
    auto f = Open();
    const QList<QWidget*> specified = {f->Edit5,       f->Edit6,          f->LabelWidth,
                                       f->LabelHeight, f->LabelWidthUnit, f->LabelHeightUnit};
    const TPrintSize modes[] = {iesNormal, iesFitToPage, iesFitToPageStretch, iesSpecifiedSize};
    for (int index = 0; index < 4; ++index) {
        f->ComboBox1->setCurrentIndex(index);
        EXPECT_EQ(f->PrintSize, modes[index]);
        // Only index 3, the specified size, enables the width and height edits and their labels.
        for (QWidget* w : specified) EXPECT_EQ(w->isEnabled(), index == 3) << index;
        EXPECT_TRUE(f->UpDown5->isEnabled()); // the arrows stay enabled
    }
    // The choice is disabled without a browser, but setting its index from code still switches the
    // page.
    f->ComboWhatPrint->setCurrentIndex(2);
    EXPECT_EQ(f->PageControl1->currentWidget()->objectName(), "Thumbnails");
    f->ComboWhatPrint->setCurrentIndex(1);
    EXPECT_EQ(f->PageControl1->currentWidget()->objectName(), "Images");
}

TEST_F(PrintDialogTest, OkStoresTheShownValuesInTheShownUnit_CancelAndHelpStoreNothing) {
    auto f = Open();
    f->ComboBox2->setCurrentIndex(1);
    f->Edit1->setText("2.5");
    // This "1,5" is read with the comma and is stored below as 1.5.
    f->Edit4->setText("1,5");
    f->Edit2->setText("0.3");
    f->Edit3->setText("0.4");
    f->ComboBox1->setCurrentIndex(3);
    f->Edit5->setText("10");
    f->Edit6->setText("8");
    f->Edit7->setText("1.8");
    f->SpeedButton9->click();
    f->CheckAutoOrient->setChecked(false);
    f->EditThumbWidth->setValue(4);

    // Help opens the print page and closes like Cancel.
    QUrl opened;
    SetHelpBrowser([&](const QUrl& url) {
        opened = url;
        return true;
    });
    TSettings before = Settings;
    // Help opens the help page and ends the dialog as Rejected. The settings are compared with the
    // copy taken before the click to show nothing was written.
    f->ButtonHelpClick();
    EXPECT_EQ(f->result(), QDialog::Rejected);
    EXPECT_TRUE(opened.toLocalFile().endsWith("help/print.htm")) << opened.toString().toStdString();
    EXPECT_EQ(Settings.PrinterMarginTop, before.PrinterMarginTop);

    f->ComboWhatPrint->setCurrentIndex(1);
    f->Button1Click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(Settings.PrinterMarginTop, 2.5f);
    EXPECT_EQ(Settings.PrinterMarginBottom, 1.5f);
    EXPECT_EQ(Settings.PrinterMarginLeft, 0.3f);
    EXPECT_EQ(Settings.PrinterMarginRight, 0.4f);
    EXPECT_EQ(Settings.PrinterSizeIndex, 3);
    EXPECT_EQ(Settings.PrinterWidth, 10.0f);
    EXPECT_EQ(Settings.PrinterHeight, 8.0f);
    EXPECT_EQ(Settings.PrinterGamma, 1.8f);
    // Lengths are stored in the unit shown (1 is centimetres), so 2.5 cm is stored as 2.5 and not
    // converted to inches.
    EXPECT_EQ(Settings.PrinterUnit, 1);
    EXPECT_EQ(Settings.PrinterPosition, 9);
    EXPECT_EQ(Settings.WhatPrint, 1);
    EXPECT_FALSE(Settings.AutoOrientation);
    // Monitoring prints with the same layout the dialog computed.
    const TPrintLayout stored = PrintLayoutFromSettings(Settings), shown = f->Layout();
    EXPECT_NEAR(stored.MarginTop, shown.MarginTop, 1e-6);
    // PrintLayoutFromSettings converts the stored centimetres back to inches, so 10 cm becomes 10
    // / 2.54 ≈ 3.937.
    EXPECT_NEAR(stored.SpecWidth, 10 / 2.54, 1e-6);
    EXPECT_EQ(stored.PrintSize, iesSpecifiedSize);
    EXPECT_EQ(stored.VerticalPos, ievpBottom);
    EXPECT_EQ(stored.HorizontalPos, iehpRight);
}

TEST_F(PrintDialogTest, PrinterSetupShowsTheSystemDialogOnTheProgramsPrinter) {
    auto f = Open();
    QPrinter* shown = nullptr;
    SetModalDialogHook([&](QDialog& dialog) {
        // Only the system print dialog is inspected, and its printer is recorded so it can be
        // compared with the program's printer.
        if (auto* setup = qobject_cast<QPrintDialog*>(&dialog)) shown = setup->printer();
        return QDialog::Rejected;
    });
    f->Button4->click();
    EXPECT_EQ(shown, &ProgramPrinter());
    // Cancelling the printer setup leaves the print dialog open.
    EXPECT_TRUE(f->isVisible());
}

} // namespace
