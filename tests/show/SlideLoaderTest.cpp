// The slide loader: decodes run on workers and come back on the loader's thread; only the newest result is
// handed over, a superseded request that has not begun never runs, and a loader that is gone (or cancelled)
// hands nothing over while its worker finishes safely. The workers stay for the next decodes, and a decode
// kept ahead is handed over to the Start that names it without running again.
#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <unistd.h>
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

TEST(SlideLoaderTest, DecodesOneAfterAnotherRunOnTheSameWorkers) {
    // Each decode on a thread of its own would take fresh memory for its stack and heap every time.
    std::set<pid_t> threads;
    for (int i = 0; i < 8; ++i) {
        TSlideLoader loader;
        loader.RunInline = false;
        pid_t thread = 0;
        bool done = false;
        loader.Start<pid_t>([] { return gettid(); },
                            [&](pid_t& t) {
                                thread = t;
                                done = true;
                            });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kBound));
        threads.insert(thread);
        ASSERT_TRUE(TSlideLoader::WaitForDecodes(kBound));
    }
    EXPECT_FALSE(threads.count(gettid()));
    EXPECT_LE(threads.size(), 2u);
}

TEST(SlideLoaderTest, DecodeKeptAheadIsHandedToTheStartThatNamesIt) {
    for (const bool inlined : {false, true}) {
        SCOPED_TRACE(inlined ? "inline" : "on workers");
        auto record = std::make_shared<TRecord>();
        TSlideLoader loader;
        loader.RunInline = inlined;
        loader.DecodeAhead<int>(QStringLiteral("next"), [record] {
            ++record->runs;
            return 21;
        });
        EXPECT_EQ(loader.AheadKey(), QStringLiteral("next"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return loader.AheadReady(); }, kBound));
        // Ready: handed over before Start returns, and not decoded again.
        loader.Start<int>([record] { return ++record->runs, -1; },
                          [record](int& result) { record->delivered.push_back(result); },
                          QStringLiteral("next"));
        EXPECT_EQ(record->delivered, std::vector<int>{21});
        EXPECT_EQ(record->runs, 1);
        EXPECT_FALSE(loader.Pending());
        EXPECT_TRUE(loader.AheadKey().isEmpty());
    }
}

TEST(SlideLoaderTest, DecodeAheadStillRunningIsWaitedForAndAnotherKeyDropsIt) {
    auto gate = std::make_shared<TDecodeGate>();
    auto record = std::make_shared<TRecord>();
    TSlideLoader loader;
    loader.RunInline = false;
    loader.BeforeDecode = [gate] { gate->Pass(); };
    // Still decoding when its slide is asked for: the one decode ahead is handed over when it ends.
    gate->Hold();
    loader.DecodeAhead<int>(QStringLiteral("a"), [record] { return ++record->runs, 1; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate->Held() == 1; }, kBound));
    loader.Start<int>([record] { return ++record->runs, -1; },
                      [record](int& result) { record->delivered.push_back(result); }, QStringLiteral("a"));
    EXPECT_TRUE(loader.Pending());
    gate->Release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loader.Pending(); }, kBound));
    EXPECT_EQ(record->delivered, std::vector<int>{1});
    EXPECT_EQ(record->runs, 1);
    // Another slide asked for: what was decoded ahead is dropped and the slide asked for is decoded.
    loader.DecodeAhead<int>(QStringLiteral("b"), [record] { return ++record->runs, 2; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return loader.AheadReady(); }, kBound));
    loader.Start<int>([record] { return ++record->runs, 3; },
                      [record](int& result) { record->delivered.push_back(result); }, QStringLiteral("c"));
    EXPECT_TRUE(loader.AheadKey().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loader.Pending(); }, kBound));
    EXPECT_EQ(record->delivered, (std::vector<int>{1, 3}));
    EXPECT_EQ(record->runs, 3);
    ASSERT_TRUE(TSlideLoader::WaitForDecodes(kBound));
}

} // namespace
