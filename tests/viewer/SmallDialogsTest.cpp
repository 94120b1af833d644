// The open-folder, monitoring and go-to dialogs: settings shown and stored, what Cancel keeps, the filter
// that Open lists with, and the go-to command of the main window.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "TestFiles.h"
#include "projects/UnitPrint.h"
#include "show/LangChanger.h"
#include "show/SettingsStore.h"
#include "show/UnitFullScr.h"
#include "show/UnitZoomLevel.h"
#include "viewer/MainWindowFixture.h"
#include "viewer/UnitBrowseFolder.h"
#include "viewer/UnitGotoPage.h"
#include "viewer/UnitMonitoring.h"

namespace {
class SmallDialogsTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // Settings is shared state that the dialogs read when shown and write back, so it is reset
        // after the base SetUp and each test starts from default values rather than from what an
        // earlier test stored.
        Settings = TSettings();
    }
    // Shows a dialog on its own; answer sees it once shown (nested dialogs as well).
    template <class TForm> int Show(TForm& form, const std::function<bool(QDialog&)>& answer) {
        // The hook goes in before ExecModal so that it sees this dialog and any dialog opened from
        // it; its answer accepts or rejects, and ExecModal's result is returned so a test can
        // check for QDialog::Rejected.
        SetModalDialogHook(answer);
        return ExecModal(form);
    }
};

// Stored values go in (filter 7, sorting 1, monitor mode 1, all boxes checked) and must show in
// the controls; then every control is changed and the dialog accepted, and each change must come
// back in Settings.
TEST_F(SmallDialogsTest, OpenFolderDialogShowsAndStoresItsSettings) {
    const QString photos = fDir.path() + "/2020";
    ASSERT_TRUE(QDir().mkpath(photos));
    Settings.LastFolder = photos;
    Settings.FileFilter = 7;
    Settings.IncludeSubfolders = true;
    Settings.SortFiles = 1;
    Settings.FolderMonitor = true;
    Settings.FolderMonitorMode = 1;
    Settings.AutoOpenFolder = true;
    TFormBrowseFolder form;
    Show(form, [&](QDialog&) {
        EXPECT_EQ(form.JvDirectoryEdit1->text(), photos);
        EXPECT_EQ(form.FilterComboBox1->currentText(), "Portable Network Graphics (PNG)");
        EXPECT_EQ(form.FilterComboBox1->Mask(), "*.png");
        EXPECT_TRUE(form.CheckBoxInclude->isChecked());
        EXPECT_EQ(form.SortingGroup.ItemIndex(), 1);
        EXPECT_TRUE(form.CheckFolderMonitor1->isChecked());
        // The new-files group and the advanced button show only while folder monitoring is
        // checked; after the click on CheckFolderMonitor1 below, both are hidden.
        EXPECT_TRUE(form.RadioGroupNewFiles.Box()->isVisible());
        EXPECT_TRUE(form.ButtonAdv->isVisible());
        EXPECT_EQ(form.RadioGroupNewFiles.ItemIndex(), 1);
        EXPECT_TRUE(form.chkbxAutoOpen->isChecked());
        // Every control edited.
        form.FilterComboBox1->setCurrentIndex(2);
        form.CheckBoxInclude->click();
        form.SortingGroup.Item(0)->click();
        form.CheckFolderMonitor1->click();
        EXPECT_FALSE(form.RadioGroupNewFiles.Box()->isVisible());
        EXPECT_FALSE(form.ButtonAdv->isVisible());
        // Clicked while its group is hidden; the choice still reaches FolderMonitorMode at OK.
        form.RadioGroupNewFiles.Item(0)->click();
        form.chkbxAutoOpen->click();
        return true;
    });
    EXPECT_EQ(Settings.FileFilter, 2);
    EXPECT_FALSE(Settings.IncludeSubfolders);
    EXPECT_EQ(Settings.SortFiles, 0);
    EXPECT_FALSE(Settings.FolderMonitor);
    EXPECT_EQ(Settings.FolderMonitorMode, 0);
    EXPECT_FALSE(Settings.AutoOpenFolder);
    EXPECT_EQ(Settings.LastFolder, photos); // the open command stores the folder, not the dialog
}

TEST_F(SmallDialogsTest, FilterIndexOutsideTheFiltersOpensAllGraphics) {
    // Stored indexes above and below the list each fall back to item 0 in the combo, and OK then
    // overwrites the bad value with 0.
    for (int stored : {16, 99, -1}) {
        Settings.FileFilter = stored;
        TFormBrowseFolder form;
        Show(form, [&](QDialog&) {
            EXPECT_EQ(form.FilterComboBox1->currentIndex(), 0) << stored;
            return true;
        });
        EXPECT_EQ(Settings.FileFilter, 0) << stored;
    }
    // This form is never shown, yet its combo already holds the whole list, so the filters are
    // filled in when the form is built.
    TFormBrowseFolder form;
    EXPECT_EQ(form.FilterComboBox1->count(), OpenFolderFilterCount);
    EXPECT_EQ(form.FilterComboBox1->itemText(15), "WIC formats");
}

// Cancel does not undo the two check boxes or the monitoring choice made in the nested dialog,
// because those are stored as soon as they change; the sorting choice waits for OK.
TEST_F(SmallDialogsTest, CancelKeepsWhatTheBoxesStoredAtOnce) {
    Settings.IncludeSubfolders = false;
    Settings.AutoOpenFolder = false;
    Settings.FolderMonitor = true;
    Settings.FolderMonitorMode2 = 0;
    Settings.SortFiles = 0;
    TFormBrowseFolder form;
    bool printSettingsShown = false;
    const int result = Show(form, [&](QDialog& dialog) {
        // One hook serves every modal dialog, so it tells them apart by type: print settings,
        // opened from the monitoring dialog, which is opened by ButtonAdv, and otherwise the
        // browse form itself.
        if (auto* print = dynamic_cast<TFormPrint*>(&dialog)) {
            // Without the browser there is nothing but the settings to choose.
            printSettingsShown = true;
            EXPECT_FALSE(print->ComboWhatPrint->isEnabled());
            // Returning false rejects the print settings, and the monitoring handler that opened
            // it then carries on.
            return false;
        }
        if (auto* monitoring = dynamic_cast<TFormMonitoring*>(&dialog)) {
            // "Settings of printing ..." only for "Show and Print".
            EXPECT_FALSE(monitoring->ButtonPrint->isEnabled());
            // Item 1 enables the print button, and although this dialog is rejected too,
            // FolderMonitorMode2 ends up as 1.
            monitoring->RadioGroup1.Item(1)->click();
            EXPECT_TRUE(monitoring->ButtonPrint->isEnabled());
            monitoring->ButtonPrint->click();
            return false;
        }
        form.CheckBoxInclude->click();
        form.chkbxAutoOpen->click();
        form.SortingGroup.Item(1)->click();
        form.ButtonAdv->click();
        return false;
    });
    // Every dialog was rejected, yet the values checked next were already written.
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(printSettingsShown);
    EXPECT_TRUE(Settings.IncludeSubfolders);
    EXPECT_TRUE(Settings.AutoOpenFolder);
    EXPECT_EQ(Settings.FolderMonitorMode2, 1);
    EXPECT_EQ(Settings.SortFiles, 0); // stored at OK only
}

TEST_F(SmallDialogsTest, OpenListsWithTheChosenFilterAndStoresItsMask) {
    // The main window starts with no list; the hook below points the browse form at the test
    // folder, records the filter text the combo offers and accepts.
    Start({});
    QImage jpeg(20, 10, QImage::Format_RGB32);
    jpeg.fill(Qt::red);
    ASSERT_TRUE(jpeg.save(fDir.path() + "/photo.jpg"));
    // Filter 7 gives the mask "*.png", so photo.jpg is left out and only the three PNG files
    // already in the folder become slides.
    Settings.FileFilter = 7;
    QString shownFilter;
    SetModalDialogHook([&](QDialog& dialog) {
        auto& form = dynamic_cast<TFormBrowseFolder&>(dialog);
        form.JvDirectoryEdit1->setText(fDir.path());
        shownFilter = form.FilterComboBox1->Filter();
        return true;
    });
    fMain->ButtonOpenClick();
    EXPECT_TRUE(shownFilter.startsWith("All graphics|"));
    EXPECT_EQ(Settings.file_mask, "*.png");
    EXPECT_EQ(SlideList,
              QStringList({fDir.path() + "/img1.png", fDir.path() + "/img2.png", fDir.path() + "/img3.png"}));
    EXPECT_EQ(Settings.LastFolder, fDir.path());
    // The global browse form is cleared once Open has finished with it.
    EXPECT_EQ(FormBrowseFolder, nullptr);
}

TEST_F(SmallDialogsTest, GotoListsTheSlidesAndShowsTheChosenOne) {
    // Two more PNGs join the folder's three, giving five slides; img4.png is 30 + 4 * 10 = 70
    // pixels wide, the width checked after the second go-to.
    for (int i = 4; i <= 5; ++i) {
        QImage img(30 + i * 10, 30, QImage::Format_RGB32);
        img.fill(QColor(i * 40, 20, 90));
        ASSERT_TRUE(img.save(fDir.path() + QString("/img%1.png").arg(i)));
    }
    Start({fDir.path()});
    // One step right makes the current index 1, which the 1-based list shows as "2".
    fMain->ButtonRightClick();
    ASSERT_EQ(CurrentSlideIndex, 1);
    // The slideshow timer runs so the test can see the go-to dialog stop it while open and restore
    // it after Cancel.
    fMain->ButtonStartClick();
    ASSERT_TRUE(fMain->Timer1->isActive());
    bool timerDuringDialog = true;
    SetModalDialogHook([&](QDialog& dialog) {
        auto& form = dynamic_cast<TFormGotoPage&>(dialog);
        QStringList items;
        for (int i = 0; i < form.ComboBoxNumber->count(); ++i) items << form.ComboBoxNumber->itemText(i);
        EXPECT_EQ(items, QStringList({"1", "2", "3", "4", "5"}));
        EXPECT_EQ(form.ComboBoxNumber->currentText(), "2");
        EXPECT_EQ(form.Label1->text(), "of 5");
        EXPECT_FALSE(form.ComboBoxNumber->isEditable());
        timerDuringDialog = fMain->Timer1->isActive();
        return false;
    });
    fMain->Goto1Click();
    EXPECT_FALSE(timerDuringDialog);
    EXPECT_TRUE(fMain->Timer1->isActive()); // Cancel gives the timer back
    EXPECT_EQ(CurrentSlideIndex, 1);

    SetModalDialogHook([](QDialog& dialog) {
        // Index 3 holds the text "4", the fourth slide img4.png, so CurrentSlideIndex becomes 3
        // and the view shows a 70-pixel-wide picture.
        dynamic_cast<TFormGotoPage&>(dialog).ComboBoxNumber->setCurrentIndex(3);
        return true;
    });
    fMain->Goto1Click();
    EXPECT_EQ(CurrentSlideIndex, 3);
    EXPECT_EQ(fMain->ImageView1->IEBitmap().Width(), 70);

    // With no slides there is nothing to go to: no dialog opens.
    SlideList.clear();
    bool shown = false;
    // The assignment yields true, so the hook would both record and accept if a dialog did open.
    SetModalDialogHook([&](QDialog&) { return shown = true; });
    fMain->Goto1Click();
    EXPECT_FALSE(shown);
}
TEST_F(SmallDialogsTest, ZoomLevelTakesOnlyAWholeNumberFrom1To10000_OtherTextsAreConversionErrors) {
    struct Case {
        const char* text;
        std::optional<int> zoom;
        const char* error; // the conversion error shown, none for a whole number
    };
    // Whole numbers from 1 to 10000, spaces trimmed, give a zoom; whole numbers outside that range
    // give none without a message; any other text, including a number too big for an int, gives
    // none and one conversion error.
    const Case cases[] = {
        {"150", 150, nullptr},
        {" 25 ", 25, nullptr},
        {"10000", 10000, nullptr},
        {"0", std::nullopt, nullptr},
        {"10001", std::nullopt, nullptr},
        {"-5", std::nullopt, nullptr},
        {"abc", std::nullopt, "'abc' is not a valid integer value"},
        {"1e3", std::nullopt, "'1e3' is not a valid integer value"},
        {"12.5", std::nullopt, "'12.5' is not a valid integer value"},
        {"99999999999", std::nullopt, "'99999999999' is not a valid integer value"},
        {"", std::nullopt, "'' is not a valid integer value"},
    };
    TLangChanger translator;
    for (const Case& c : cases) {
        QString shown;
        SetModalDialogHook([&](QDialog& dialog) {
            auto& form = dynamic_cast<TZoomLevel&>(dialog);
            shown = form.ZoomBox1->currentText();
            form.ZoomBox1->setCurrentText(QString::fromLatin1(c.text));
            return QDialog::Accepted;
        });
        fMessages.clear();
        // A current zoom of 87.9 is offered as "87", whatever text is then entered.
        EXPECT_EQ(AskZoomLevel(nullptr, translator, 87.9), c.zoom) << c.text;
        EXPECT_EQ(shown, "87"); // the current zoom, truncated
        EXPECT_EQ(fMessages, c.error ? QStringList{c.error} : QStringList()) << c.text;
    }
    // Cancel gives no zoom and no message.
    SetModalDialogHook([](QDialog&) { return QDialog::Rejected; });
    fMessages.clear();
    EXPECT_EQ(AskZoomLevel(nullptr, translator, 100.0), std::nullopt);
    EXPECT_TRUE(fMessages.isEmpty());

    // The error is told in the user's language.
    QTemporaryDir dir;
    // The language file is written as UTF-16LE with a BOM and CRLF lines; its [Messages] entry
    // maps the English text to a translation, with %s standing for the entered text.
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    ASSERT_TRUE(WriteAll(dir.path() + "/Z.lng",
                         encoder(QStringLiteral("[Messages]\r\n'%s' is not a valid integer value="
                                                "»%s« ist keine gültige ganze Zahl\r\n"))));
    // After the switch, "x1" fails to convert and the message comes out translated, with "x1" in
    // place of %s.
    translator.SetLangFile(dir.path() + "/Z.lng");
    SetModalDialogHook([](QDialog& dialog) {
        dynamic_cast<TZoomLevel&>(dialog).ZoomBox1->setCurrentText("x1");
        return QDialog::Accepted;
    });
    AskZoomLevel(nullptr, translator, 100.0);
    EXPECT_EQ(fMessages, QStringList{QString::fromUtf8("»x1« ist keine gültige ganze Zahl")});
}

// Two zoom-ins from 100 give 100 * √2 * √2 = 200, compared with a tolerance for rounding; one
// zoom-out then leaves about 141.4, and button 3 returns to exactly 100.
TEST_F(SmallDialogsTest, FullScreenPreviewZoomsBySquareRootsOfTwo) {
    TIEBitmap picture(64, 48);
    picture.Fill(QColor(20, 120, 220));
    double twice = 0.0, original = 0.0;
    bool maximised = false;
    SetModalDialogHook([&](QDialog& dialog) {
        auto& form = dynamic_cast<TFormFullScr&>(dialog);
        maximised = form.windowState() & Qt::WindowMaximized;
        form.RxSpeedButton3->click();
        form.RxSpeedButton1->click();
        form.RxSpeedButton1->click();
        twice = form.ImageView1->Zoom();
        form.RxSpeedButton2->click();
        form.RxSpeedButton3->click();
        original = form.ImageView1->Zoom();
        EXPECT_EQ(form.RxSpeedButton1->toolTip(), "Zoom In");
        EXPECT_TRUE(form.ImageView1->WheelZoom());
        EXPECT_TRUE(form.ImageView1->DragScroll());
        EXPECT_EQ(form.ImageView1->IEBitmap().Width(), 64);
        return QDialog::Accepted;
    });
    // The preview gets a fresh TLangChanger, and the global preview form is cleared once the
    // dialog closes.
    ShowFullScreenPreview(nullptr, TLangChanger(), picture);
    EXPECT_TRUE(maximised);
    EXPECT_NEAR(twice, 200.0, 1e-9);
    EXPECT_EQ(original, 100.0);
    EXPECT_EQ(FormFullScr, nullptr);
}
} // namespace
