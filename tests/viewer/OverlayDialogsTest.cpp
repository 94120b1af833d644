// The text overlay, watermark and images-per-slide dialogs: settings shown, edited through the controls and
// stored by OK only; macro insertion; controls that follow each other.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "show/SettingsStore.h"
#include "viewer/UnitMultipleImages.h"
#include "viewer/UnitText.h"
#include "viewer/UnitWatermark.h"
#include "widgets/TImageView.h"

namespace {

// Fixture that copies the global Settings before each test and puts the copy back afterwards, so
// values a dialog stores on OK do not carry into later tests.
class OverlayDialogs : public ::testing::Test {
protected:
    void SetUp() override { fSaved = Settings; }
    void TearDown() override { Settings = fSaved; }

private:
    TSettings fSaved;
};

TEST_F(OverlayDialogs, FormText_ShowsSettingsAndOkStoresThem) {
    Settings.txt_str = QStringLiteral("Shot {$D}{-}{$FE}");
    Settings.txt_align = 2;
    Settings.txt_fsize = 0; // shown, and then stored, as 14
    Settings.txt_fname = QStringLiteral("Liberation Serif");
    Settings.txt_color = 0x3060C0;
    Settings.txt_fstyleSet = TFontStyles{fsBold};
    Settings.txt_pos = 5;
    // Rotation index 3 selects the "270" item of RotComboBox.
    Settings.txt_rot = 3;
    Settings.txt_x = -7;
    Settings.txt_y = 12;
    // With the background off, pnlBackground is hidden; with TxtDetect off, ComboBoxOrient is
    // disabled.
    Settings.txt_background = false;
    Settings.txt_transp = 77;
    Settings.TxtDetect = false;
    TFormText form;
    // The form must be shown: a child widget's isVisible() is false while its window is hidden, so
    // the pnlBackground checks would prove nothing.
    form.show();
    EXPECT_EQ(form.TxtMemo->toPlainText(), QStringLiteral("Shot {$D}\n{$FE}"));
    EXPECT_TRUE(form.ButtonCenter->isChecked());
    EXPECT_EQ(form.LabelFontSize->text(), QStringLiteral("14"));
    EXPECT_EQ(form.LabelFontName->text(), QStringLiteral("Liberation Serif"));
    EXPECT_TRUE(form.LabelFontName->font().bold());
    EXPECT_EQ(form.PosComboBox->currentIndex(), 5);
    EXPECT_EQ(form.PosComboBox->itemText(5), QStringLiteral("Middle-Right"));
    EXPECT_EQ(form.RotComboBox->currentText(), QStringLiteral("270"));
    EXPECT_EQ(form.SliderTransp->value(), 77);
    EXPECT_FALSE(form.pnlBackground->isVisible());
    EXPECT_FALSE(form.ComboBoxOrient->isEnabled());
    EXPECT_EQ(form.PagesNumber1->text(), QStringLiteral("Number {$PN}"));
    EXPECT_EQ(form.DateandTime1->text(), QStringLiteral("Date and Time {$DT}"));

    // Edit through the controls.
    form.TxtMemo->setPlainText(QStringLiteral("One\nTwo"));
    // The right-alignment button stores txt_align 3, where the centre button shown before stood
    // for 2.
    QTest::mouseClick(form.ButtonRight, Qt::LeftButton);
    // The spin box and the slider hold the same transparency, and changing either one moves the
    // other.
    form.EditTransp->setValue(200);
    EXPECT_EQ(form.SliderTransp->value(), 200);
    form.chkbxBackground->setChecked(true);
    EXPECT_TRUE(form.pnlBackground->isVisible());
    form.CheckBoxDetect->setChecked(true);
    EXPECT_TRUE(form.ComboBoxOrient->isEnabled());
    form.ComboBoxOrient->setCurrentIndex(1);
    // The hook stands in for the colour dialog, and returning true means the choice was accepted.
    // RGB (10, 120, 230) is stored as 0xE6780A: blue 230 = 0xE6, green 120 = 0x78, red 10 = 0x0A.
    form.ColorDialogHook = [](QColor& c) {
        c = QColor(10, 120, 230);
        return true;
    };
    form.ButtonColorClick();
    // The font hook's choice fills three settings: txt_fname becomes Liberation Mono, txt_fsize
    // becomes 22, and italic alone is stored as the style string "0100".
    form.FontDialogHook = [](QFont& f) {
        f = QFont(QStringLiteral("Liberation Mono"), 22);
        f.setItalic(true);
        return true;
    };
    form.BitBtnFontClick();
    form.PosComboBox->setCurrentIndex(7);
    // OK writes the controls back into Settings. Rotation, x and y were not edited, so they keep
    // -7, 12 and index 3.
    QTest::mouseClick(form.BtnOk, Qt::LeftButton);

    EXPECT_EQ(Settings.txt_str, QStringLiteral("One{-}Two"));
    EXPECT_EQ(Settings.txt_align, 3);
    EXPECT_EQ(Settings.txt_transp, 200);
    EXPECT_TRUE(Settings.txt_background);
    EXPECT_TRUE(Settings.TxtDetect);
    EXPECT_EQ(Settings.TxtOrient, 1);
    EXPECT_EQ(Settings.txt_color, 0xE6780A); // 0x00BBGGRR
    EXPECT_EQ(Settings.txt_fname, QStringLiteral("Liberation Mono"));
    EXPECT_EQ(Settings.txt_fsize, 22);
    EXPECT_EQ(Settings.txt_fstyle, QStringLiteral("0100"));
    EXPECT_EQ(Settings.txt_pos, 7);
    EXPECT_EQ(Settings.txt_rot, 3);
    EXPECT_EQ(Settings.txt_x, -7);
    EXPECT_EQ(Settings.txt_y, 12);
}

TEST_F(OverlayDialogs, FormText_CancelStoresNothingAndMenuInsertsMacros) {
    Settings.txt_str = QStringLiteral("Keep");
    TFormText form;
    form.show();
    form.TxtMemo->setPlainText(QStringLiteral("abc XYZ"));
    // Positions 4 to 7 select "XYZ", and the macro inserted next replaces that selection.
    QTextCursor cursor = form.TxtMemo->textCursor();
    cursor.setPosition(4);
    cursor.setPosition(7, QTextCursor::KeepAnchor); // "XYZ" selected
    form.TxtMemo->setTextCursor(cursor);
    form.MenuItemClick(form.WithoutExtension1);
    EXPECT_EQ(form.TxtMemo->toPlainText(), QStringLiteral("abc {$F}"));
    // Setting the position without KeepAnchor clears the selection. The two inserts then go in at
    // the start, each leaving the cursor after its own text, so Title follows Description.
    cursor = form.TxtMemo->textCursor();
    cursor.setPosition(0);
    form.TxtMemo->setTextCursor(cursor);
    form.MenuItemClick(form.Description1);
    form.MenuItemClick(form.Title1);
    EXPECT_EQ(form.TxtMemo->toPlainText(), QStringLiteral("{$DS}{$TL}abc {$F}"));
    // Cancel discards the memo's edits, and Settings keeps "Keep".
    QTest::mouseClick(form.BtnCancel, Qt::LeftButton);
    EXPECT_EQ(Settings.txt_str, QStringLiteral("Keep"));
}

TEST_F(OverlayDialogs, FormWatermark_PreviewFollowsTransparencyAndOkStores) {
    QTemporaryDir dir;
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(QColor(10, 200, 90));
    const QString path = dir.filePath("logo.png");
    // The later checks read this file into the preview, so the test stops if it cannot be written.
    ASSERT_TRUE(logo.save(path));
    Settings.wmi_i = path;
    // Position 4 is shown as "Center", and wmi_s 1 ticks BoxShadow.
    Settings.wmi_p = 4;
    Settings.wmi_t = 255;
    Settings.wmi_s = 1;
    Settings.wmi_b = 0;
    TFormWatermark form;
    form.show();
    EXPECT_EQ(form.EditPath->text(), path);
    EXPECT_EQ(form.BoxPosition->currentText(), QStringLiteral("Center"));
    EXPECT_TRUE(form.BoxShadow->isChecked());
    ASSERT_EQ(form.ImageView1->IEBitmap().Width(), 40);
    // The mask drops alpha, leaving 0xRRGGBB: (10, 200, 90) gives 0x0AC85A. This is the reverse
    // byte order of txt_color.
    EXPECT_EQ(form.ImageView1->IEBitmap().Pixel(5, 5) & 0xFFFFFF, 0x0AC85Au);
    // At transparency 0 the preview's pixel equals the view's background colour, and the spin box
    // follows the slider.
    form.SliderTransp->setValue(0);
    EXPECT_EQ(form.EditTransp->value(), 0);
    EXPECT_EQ(form.ImageView1->IEBitmap().Pixel(5, 5) & 0xFFFFFF,
              uint32_t(form.ImageView1->Background().rgb()) & 0xFFFFFF);
    QImage other(30, 30, QImage::Format_RGB32);
    other.fill(QColor(200, 40, 70));
    const QString otherPath = dir.filePath("other.png");
    ASSERT_TRUE(other.save(otherPath));
    // The hook stands in for the file dialog. SpeedButton1 loads the chosen file into the preview,
    // which now has width 30.
    form.OpenPictureDialogHook = [&](QString& p) {
        p = otherPath;
        return true;
    };
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(form.ImageView1->IEBitmap().Width(), 30);
    form.EditTransp->setValue(130);
    form.BoxPosition->setCurrentIndex(8);
    form.EditX->setValue(-3);
    form.BoxBorder->setChecked(true);
    // OK stores the new path, transparency, position, x and border. wmi_s was not touched and
    // stays 1.
    QTest::mouseClick(form.BtnOk, Qt::LeftButton);
    EXPECT_EQ(Settings.wmi_i, otherPath);
    EXPECT_EQ(Settings.wmi_t, 130);
    EXPECT_EQ(Settings.wmi_p, 8);
    EXPECT_EQ(Settings.wmi_x, -3);
    EXPECT_EQ(Settings.wmi_b, 1);
    EXPECT_EQ(Settings.wmi_s, 1);
}

TEST_F(OverlayDialogs, FormMultipleImages_OkStoresCancelDoesNot) {
    Settings.ThumbWidth = 5;
    Settings.ThumbHeight = 3;
    {
        TFormMultipleImages form;
        form.show();
        EXPECT_EQ(form.EditThumbWidth->value(), 5);
        EXPECT_EQ(form.EditThumbHeight->value(), 3);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Multiple images per Slide. "));
        form.EditThumbWidth->setValue(3);
        // A refused value leaves the control unchanged, but Cancel discards the dialog's values
        // either way.
        form.EditThumbHeight->setValue(0); // counts below 1 are refused by the control
        QTest::mouseClick(form.BtnCancel, Qt::LeftButton);
        EXPECT_EQ(Settings.ThumbWidth, 5);
    }
    TFormMultipleImages form;
    form.show();
    form.EditThumbWidth->setValue(3);
    form.EditThumbHeight->setValue(2);
    QTest::mouseClick(form.BtnOk, Qt::LeftButton);
    EXPECT_EQ(Settings.ThumbWidth, 3);
    EXPECT_EQ(Settings.ThumbHeight, 2);
}

} // namespace
