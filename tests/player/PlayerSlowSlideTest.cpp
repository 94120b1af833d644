// A slide of the player whose decode takes long: the window paints, passes the slide timer over and closes
// on Esc while it is held, and the worker outlives the window without touching it.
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
    auto form = std::make_unique<TFormMain>(Put(b.Finish()));
    form->SlideLoader->RunInline = false;
    form->SlideLoader->BeforeDecode = [gate = fGate] { gate->Pass(); };
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(*form) == 0x102030u && !form->SlideLoading(); }, kBound));

    fGate->Hold();
    form->ButtonRightClick();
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
    EXPECT_EQ(CurrentSlideIndex, 1);

    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(CloseDone);
    form.reset();
    fGate->Release();
    EXPECT_TRUE(TSlideLoader::WaitForDecodes(kBound));
    QCoreApplication::processEvents();
}

} // namespace
