// A slide with text far longer than it can show: a 2,000-character description (what the description writer
// stores) is cut with an ellipsis in the caption bar and never widens the window, and a megabyte of overlay
// text draws the lines that fit over the picture.
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <gtest/gtest.h>

#include "DarkPixels.h"
#include "TestFiles.h"
#include "platform/core/PlainText.h"
#include "platform/image/CaptionFixtures.h"
#include "show/SettingsStore.h"
#include "viewer/MainWindowFixture.h"

using namespace CaptionFixture;

namespace {

class LongTextSlideTest : public MainWindowFixture {};

TEST_F(LongTextSlideTest, LongDescriptionIsCutInTheBarAndHugeOverlayDrawsWhatFits) {
    QByteArray description;
    while (description.size() < 2000) description += "A long description of the harbour at dusk. ";
    description.truncate(1999);
    description += '.';
    const QString pier = fDir.path() + "/img4.jpg";
    ASSERT_TRUE(WriteAll(
        pier, JpegWithIptc(IptcRecord(2, 120, description), PlainJpeg(640, 480, QColor(250, 245, 240)))));
    StoreOption("Show Caption", "1");
    StoreOption("Caption Selection", "1");
    Start({fDir.path()});
    ASSERT_EQ(SlideList.size(), 4);
    QCoreApplication::processEvents();
    const int width = fMain->width();
    QLabel* bar = fMain->LabelCaption;

    QString overlay;
    while (overlay.size() < (1 << 20)) overlay += QStringLiteral("words of varied length{-}");
    Settings.txt_str = overlay;
    Settings.txt_color = 0x000000;
    Settings.WatermarkEnable = true;
    CurrentSlideIndex = 3;
    fMain->ShowSlide();
    QCoreApplication::processEvents();

    // The window neither grew nor asks to.
    EXPECT_EQ(fMain->width(), width);
    EXPECT_LE(fMain->minimumSizeHint().width(), width);
    EXPECT_LE(fMain->ImageView1->geometry().right(), fMain->centralWidget()->width());
    EXPECT_EQ(FullPlainText(bar), QString::fromLatin1(description));
    EXPECT_TRUE(bar->text().endsWith(QChar(0x2026))) << bar->text().size();
    EXPECT_LE(bar->fontMetrics().horizontalAdvance(bar->text()), bar->contentsRect().width());
    // The overlay's first lines are on the picture, at its top left corner.
    const TIEBitmap& shown = fMain->ImageView1->IEBitmap();
    ASSERT_FALSE(shown.IsEmpty());
    EXPECT_GT(DarkPixels(shown, QRect(0, 0, shown.Width() / 2, shown.Height() / 8)), 20);

    // A wider window shows more of the description, still cut.
    const qsizetype shownBefore = bar->text().size();
    fMain->resize(width + 300, fMain->height());
    QCoreApplication::processEvents();
    EXPECT_GT(bar->text().size(), shownBefore);
    EXPECT_TRUE(bar->text().endsWith(QChar(0x2026)));
}

} // namespace
