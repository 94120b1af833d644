// A slide of the player whose decode takes long: the window paints, passes the slide timer over and closes
// on Esc while it is held, and the worker outlives the window without touching it. The next slide is decoded
// during the delay, so its tick shows it at once.
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "DecodeGate.h"
#include "PackageFixture.h"
#include "player/Unit1.h"
#include "show/SlideLoader.h"

using namespace SlidePackage;

namespace {

constexpr int kBound = 60000; // far above the slowest honest run

class PlayerSlowSlideTest : public TPlayerTestBase {
protected:
    void TearDown() override {
        fGate->Release();
        EXPECT_TRUE(TSlideLoader::WaitForDecodes(kBound));
        TPlayerTestBase::TearDown();
    }
    std::shared_ptr<TDecodeGate> fGate = std::make_shared<TDecodeGate>();
};

uint32_t Shown(TFormMain& form) {
    return form.ImageView1->IEBitmap().IsEmpty() ? 0 : form.ImageView1->IEBitmap().Pixel(0, 0) & 0xFFFFFF;
}

TEST_F(PlayerSlowSlideTest, PaintsPassesTicksOverAndClosesOnEscWhileASlideDecodes) {
    TBuilder b;
    b.Ini("[Options]\nPanoramaMode=0\nEnable Transition=0\nRepeat=1\nShowDelay=3000\n");
    b.Record(Png(QColor(0x10, 0x20, 0x30), 6, 4));
    b.Record(Png(QColor(0xC0, 0x80, 0x40), 6, 4));
    b.Record(Png(QColor(0x40, 0xA0, 0x60), 6, 4));
    auto form = std::make_unique<TFormMain>(Put(b.Finish()));
    form->SlideLoader->RunInline = false;
    form->SlideLoader->BeforeDecode = [gate = fGate] { gate->Pass(); };
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(*form) == 0x102030u && !form->SlideLoading(); }, kBound));
    // The second slide is decoded ahead meanwhile; going back to the last one decodes that one now.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->SlideLoader->AheadReady(); }, kBound));

    fGate->Hold();
    form->ButtonLeftClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fGate->Held() == 1; }, kBound));
    ASSERT_FALSE(fGate->ReachedOnWindowThread()) << "the slide was decoded on the window's thread";
    EXPECT_TRUE(form->SlideLoading());
    EXPECT_EQ(Shown(*form), 0x102030u);

    TPaintCounter counter;
    form->ImageView1->installEventFilter(&counter);
    form->ImageView1->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, kBound));
    form->ImageView1->removeEventFilter(&counter);
    form->Timer1Timer();
    EXPECT_EQ(CurrentSlideIndex, 2);

    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(CloseDone);
    form.reset();
    fGate->Release();
    EXPECT_TRUE(TSlideLoader::WaitForDecodes(kBound));
    QCoreApplication::processEvents();
}

TEST_F(PlayerSlowSlideTest, NextSlideIsDecodedBeforeItsTick) {
    TBuilder b;
    b.Ini("[Options]\nPanoramaMode=0\nEnable Transition=1\nRepeat=1\nShowDelay=3600000\n");
    b.Record(Png(QColor(0x10, 0x20, 0x30), 6, 4));
    b.Record(Png(QColor(0xC0, 0x80, 0x40), 6, 4));
    b.Record(Png(QColor(0x40, 0xA0, 0x60), 6, 4));
    auto form = std::make_unique<TFormMain>(Put(b.Finish()));
    form->SlideLoader->RunInline = false;
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(*form) == 0x102030u && !form->SlideLoading(); }, kBound));
    // While the first slide is on screen, the second is decoded on a worker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->SlideLoader->AheadReady(); }, kBound));

    // Its tick shows it and starts the transition before the handler returns: nothing is left to decode.
    form->Timer1Timer();
    EXPECT_EQ(CurrentSlideIndex, 1);
    EXPECT_FALSE(form->SlideLoading());
    EXPECT_EQ(Shown(*form), 0xC08040u);
    EXPECT_TRUE(form->ImageView1->TransitionRunning());
    // The third follows, and the show goes on from it to the first as before.
    for (const uint32_t colour : {0x40A060u, 0x102030u}) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->SlideLoader->AheadReady(); }, kBound));
        form->ImageView1->AbortTransition();
        form->Timer1Timer();
        EXPECT_FALSE(form->SlideLoading());
        EXPECT_EQ(Shown(*form), colour);
    }
    EXPECT_EQ(CurrentSlideIndex, 0);
}

} // namespace
