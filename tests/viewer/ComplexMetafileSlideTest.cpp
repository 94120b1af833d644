// A metafile too complex to draw at its own size, shown as a slide at its true size (pictures not reduced to
// the view): the show tells why in the status bar and goes on to the next slide, at once.
#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

#include "platform/image/ImageTestUtil.h"
#include "show/SettingsStore.h"
#include "viewer/MainWindowFixture.h"

namespace {

class ComplexMetafileSlideTest : public MainWindowFixture {};

TEST_F(ComplexMetafileSlideTest, IsPassedOverWithItsReason) {
    const QString slide = fDir.path() + "/a-tall.emf";
    ASSERT_TRUE(QFile::copy(ImageTest::DataDir() + "emf-tall-canvas.emf", slide));
    StoreOption("Reduce", "0");
    Start({fDir.path()});
    QCoreApplication::processEvents();
    ASSERT_EQ(SlideList.size(), 4);
    const QString told = slide + " cannot be read: The picture \"" + slide + "\" is too complex to draw at";
    EXPECT_TRUE(fMain->PromptBar1->currentMessage().contains(told))
        << fMain->PromptBar1->currentMessage().toStdString();
    // Passed over: the show is at the next slide.
    EXPECT_EQ(CurrentSlideIndex, 1);
    EXPECT_EQ(fMain->ImageView1->IEBitmap().Width(), 40);
}

} // namespace
