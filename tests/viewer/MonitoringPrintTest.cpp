// Folder monitoring in "Show and Print": every new picture of the watched folder is shown and printed as a
// job of its own with the stored print settings; without a printer the status bar says so once and the
// pictures are shown. Its print settings preview the browser's picture once the browser is open.
#include <QStatusBar>

#include "browser/UnitBrowse.h"
#include "platform/core/IniFile.h"
#include "platform/print/FakePrinter.h"
#include "platform/print/TQtPrinter.h"
#include "projects/UnitPrint.h"
#include "show/SettingsStore.h"
#include "viewer/MainWindowFixture.h"
#include "viewer/UnitMonitoring.h"

namespace {

class MonitoringPrintTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        SetPrinterHook([this] { return std::make_unique<TFakePrinter>(fRecord); }, true);
        TIniFile ini(Paths::SettingsFile());
        ini.WriteString("Options", "FolderMonitor", "1");
        ini.WriteString("Options", "FolderMonitorMode2", "1");
        // Centimetres: a 2.54 cm left margin, 1.27 cm on top, 15.24 x 10.16 cm at the top left.
        ini.WriteString("Print", "PrinterUnit", "1");
        ini.WriteString("Print", "PrinterMarginLeft", "2.54");
        ini.WriteString("Print", "PrinterMarginTop", "1.27");
        ini.WriteString("Print", "PrinterWidth", "15.24");
        ini.WriteString("Print", "PrinterHeight", "10.16");
        ini.WriteString("Print", "PrinterSizeIndex", "3");
        ini.WriteString("Print", "PrinterPosition", "1");
        ini.UpdateFile();
    }
    void TearDown() override {
        ResetPrinterHook();
        MainWindowFixture::TearDown();
    }
    void NewPicture(const QString& name, int w, int h) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(10, 120, 200));
        ASSERT_TRUE(image.save(fDir.path() + "/" + name));
    }

    std::shared_ptr<TFakePrinterRecord> fRecord = std::make_shared<TFakePrinterRecord>();
};

TEST_F(MonitoringPrintTest, EachNewPictureIsOneJobWithTheStoredSettings) {
    Start({fDir.path()});
    ASSERT_EQ(SlideList.size(), 3);
    NewPicture("new1.png", 60, 20);
    fMain->FolderMonitor1Notifications0Change();
    NewPicture("new2.png", 20, 60);
    fMain->FolderMonitor1Notifications0Change();
    EXPECT_EQ(SlideList.size(), 5);
    EXPECT_EQ(fRecord->CallText(),
              "Orientation:L | Begin:Quorvane - Monitoring | Draw | End | Orientation:P | "
              "Begin:Quorvane - Monitoring | Draw | End");
    // Two new files at once are two jobs.
    NewPicture("new3.png", 20, 60);
    NewPicture("new4.png", 20, 60);
    fMain->FolderMonitor1Notifications0Change();
    EXPECT_EQ(fRecord->Calls.count("Begin:Quorvane - Monitoring"), 4);
    EXPECT_EQ(fRecord->Calls.count("End"), 4);
    // Specified size: 6 x 4 inches at 100 dpi, one inch from the left and half an inch from the top.
    ASSERT_EQ(fRecord->Pages.size(), 4);
    for (const TFakePrinterRecord::TPage& page : fRecord->Pages)
        EXPECT_EQ(page.Draws[0].Rect, QRect(100, 50, 600, 400));

    // Files that went away print nothing; "Show" shows new pictures without printing them.
    fRecord->Calls.clear();
    QFile::remove(fDir.path() + "/new1.png");
    fMain->FolderMonitor1Notifications0Change();
    Settings.FolderMonitorMode2 = 0;
    NewPicture("new5.png", 60, 20);
    fMain->FolderMonitor1Notifications0Change();
    EXPECT_EQ(SlideList.size(), 7);
    EXPECT_TRUE(fRecord->Calls.isEmpty());
}

TEST_F(MonitoringPrintTest, ImpossiblePrintSettingsLoadIntoTheirRangesAndPrintTheWholePicture) {
    // Monitoring prints with the settings as loaded: a margin or a gamma that is no finite number is the
    // default, a huge margin the largest one.
    TIniFile ini(Paths::SettingsFile());
    const char* const stored[][2] = {
        {"PrinterUnit", "0"},           {"PrinterMarginLeft", "inf"},      {"PrinterMarginTop", "nan"},
        {"PrinterMarginRight", "-inf"}, {"PrinterMarginBottom", "-1e308"}, {"PrinterGamma", "inf"},
        {"PrinterSizeIndex", "2"},      {"PrinterPosition", "5"},
    };
    for (const auto& [key, value] : stored) ini.WriteString("Print", key, value);
    ini.UpdateFile();
    Start({fDir.path()});
    EXPECT_EQ(Settings.PrinterMarginLeft, 0.0f);
    EXPECT_EQ(Settings.PrinterGamma, 1.0f);
    NewPicture("new1.png", 60, 20);
    fMain->FolderMonitor1Notifications0Change();
    ASSERT_EQ(fRecord->Pages.size(), 1);
    ASSERT_EQ(fRecord->Pages[0].Draws.size(), 1) << fRecord->CallText();
    // Stretched over the whole landscape page, in its own colour.
    const TFakePrinterRecord::TDraw& draw = fRecord->Pages[0].Draws[0];
    EXPECT_EQ(draw.Rect, QRect(0, 0, 1100, 850));
    EXPECT_EQ(draw.Image.pixel(0, 0), qRgb(10, 120, 200));
}

TEST_F(MonitoringPrintTest, WithoutAPrinterTheStatusBarSaysSoOnceAndTheShowGoesOn) {
    SetPrinterHook([this] { return std::make_unique<TFakePrinter>(fRecord); }, false);
    Start({fDir.path()});
    NewPicture("new1.png", 60, 20);
    fMain->FolderMonitor1Notifications0Change();
    EXPECT_EQ(SlideList.size(), 4);
    EXPECT_TRUE(fMain->PromptBar1->currentMessage().startsWith("No printer is installed"))
        << fMain->PromptBar1->currentMessage().toStdString();
    fMain->PromptBar1->clearMessage();
    NewPicture("new2.png", 60, 20);
    fMain->FolderMonitor1Notifications0Change();
    EXPECT_EQ(SlideList.size(), 5);
    EXPECT_TRUE(fMain->PromptBar1->currentMessage().isEmpty());
    EXPECT_TRUE(fRecord->Calls.isEmpty());
    EXPECT_TRUE(fMessages.isEmpty());
}

TEST_F(MonitoringPrintTest, PrintSettingsPreviewTheBrowsersPictureOnceTheBrowserIsOpen) {
    Start({fDir.path()});
    fMain->ButtonBrowseClick();
    TFormBrowse& browser = *FormBrowse;
    browser.ShowTreeFolder(fDir.path());
    browser.ImageMView1ImageSelect(2); // img3.png, 60 x 30
    ASSERT_EQ(browser.Preview.Picture().Width(), 60);
    bool shown = false;
    SetModalDialogHook([&](QDialog& dialog) {
        auto* print = qobject_cast<TFormPrint*>(&dialog);
        if (!print) return int(QDialog::Rejected);
        shown = true;
        EXPECT_TRUE(print->ComboWhatPrint->isEnabled());
        // Auto orientation turned the page with the browser's wide picture, and the preview shows it.
        EXPECT_EQ(fRecord->Orientation, TPageOrientation::Landscape);
        EXPECT_GT(print->ImageView1->IEBitmap().Width(), 1);
        return int(QDialog::Rejected);
    });
    TFormMonitoring monitoring(fMain.get());
    monitoring.ButtonPrintClick();
    EXPECT_TRUE(shown);
}

} // namespace
