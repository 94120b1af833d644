// The slide loader: decodes run on workers and come back on the loader's thread; only the newest result is
// handed over, a superseded request that has not begun never runs, and a loader that is gone (or cancelled)
// hands nothing over while its worker finishes safely.
#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "DecodeGate.h"
#include "show/SlideLoader.h"

namespace {

constexpr int kBound = 60000; // far above the slowest honest run

struct TRecord {
    std::atomic<int> runs{0};
    std::atomic<bool> onLoaderThread{false};
    std::vector<int> delivered;
};

void StartNumber(TSlideLoader& loader, const std::shared_ptr<TRecord>& record, int number) {
    loader.Start<int>(
        [record, number] {
            ++record->runs;
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                record->onLoaderThread = true;
            return number;
        },
        [record](int& result) { record->delivered.push_back(result); });
}

TEST(SlideLoaderTest, OnlyTheNewestRequestRunsAndIsHandedOver) {
    auto gate = std::make_shared<TDecodeGate>();
    auto record = std::make_shared<TRecord>();
    TSlideLoader loader;
    loader.BeforeDecode = [gate] { gate->Pass(); };
    // The first two take both workers and hang; the third waits for a worker and is replaced by the fourth.
    gate->Hold(2);
    StartNumber(loader, record, 1);
    StartNumber(loader, record, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate->Held() == 2; }, kBound));
    StartNumber(loader, record, 3);
    StartNumber(loader, record, 4);
    EXPECT_TRUE(loader.Pending());
    EXPECT_EQ(TSlideLoader::RunningDecodes(), 2);
    gate->Release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loader.Pending(); }, kBound));
    ASSERT_TRUE(TSlideLoader::WaitForDecodes(kBound));
    QCoreApplication::processEvents();
    EXPECT_EQ(record->delivered, std::vector<int>{4});
    // The superseded ones never did their work, and the one that did ran on a worker.
    EXPECT_EQ(record->runs, 1);
    EXPECT_FALSE(record->onLoaderThread);
}

TEST(SlideLoaderTest, CancelledOrDestroyedLoaderHandsNothingOver) {
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "cancelled");
        auto gate = std::make_shared<TDecodeGate>();
        auto record = std::make_shared<TRecord>();
        auto loader = std::make_unique<TSlideLoader>();
        loader->BeforeDecode = [gate] { gate->Pass(); };
        gate->Hold();
        StartNumber(*loader, record, 7);
        ASSERT_TRUE(QTest::qWaitFor([&] { return gate->Held() == 1; }, kBound));
        if (destroy)
            loader.reset();
        else
            loader->Cancel();
        gate->Release();
        ASSERT_TRUE(TSlideLoader::WaitForDecodes(kBound));
        QCoreApplication::processEvents();
        EXPECT_TRUE(record->delivered.empty());
        if (loader) {
            EXPECT_FALSE(loader->Pending());
        }
    }
}

} // namespace
