// The video's frame schedule: the transition progress per rate and duration, hold frames and the video's
// length in the single- and double-precision steps the counts depend on, cuts, and "HH:MM:SS".
#include <gtest/gtest.h>

#include "projects/VideoFrames.h"

namespace {
std::vector<int> Range(int first, int count, double step) {
    std::vector<int> v;
    for (int i = 0; i < count; ++i) v.push_back(first + int(i * step + 0.5));
    return v;
}
} // namespace

TEST(VideoFrames, TransitionProgressPerRateAndDuration) {
    struct TCase {
        int rate, durationMs;
        size_t count;
        std::vector<int> head, tail;
    };
    const TCase cases[] = {
        {25, 1000, 25, {4, 8, 12}, {96, 100}},
        {30, 1000, 29, {3, 7, 10, 13}, {90, 93, 97}}, // the running value passes 100 without reaching it
        {24, 1000, 24, {4, 8, 13, 17}, {96, 100}},
        {25, 1500, 37, {3, 5, 8}, {96, 99}},
        {25, 700, 17, {6, 11, 17}, {91, 97}},
        {25, 100, 2, {40, 80}, {40, 80}},
        {1, 500, 0, {}, {}},
        {10000, 2000, 20003, {0, 0, 0}, {100}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << "/" << c.durationMs);
        const std::vector<int> list = TransitionProgressList(c.rate, TransitionSeconds(c.durationMs));
        ASSERT_EQ(list.size(), c.count);
        EXPECT_TRUE(std::equal(c.head.begin(), c.head.end(), list.begin()));
        EXPECT_TRUE(std::equal(c.tail.rbegin(), c.tail.rend(), list.rbegin()));
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    }
    EXPECT_EQ(TransitionProgressList(25, TransitionSeconds(1000)), Range(4, 25, 4));
}

TEST(VideoFrames, HoldFramesAndLength) {
    EXPECT_FLOAT_EQ(TransitionSeconds(700), 0.699999988f);
    struct TCase {
        double s;
        int durationMs;
        int64_t hold;
        qint64 lengthAdded;
    };
    const TCase cases[] = {
        {3, 1000, 50, 3000},  {3, 1500, 38, 3000}, {2.2, 1000, 31, 2200}, // (2.2 - 1) x 25 is a hair above 30
        {2.7, 700, 51, 2699}, // with s in single precision the product would be exactly 50
        {0.5, 1000, 0, 500},  // shorter than the transition: no hold, the length still grows by s
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s << "/" << c.durationMs);
        const float d = TransitionSeconds(c.durationMs);
        EXPECT_EQ(HoldFrames(c.s, d, 25), c.hold);
        EXPECT_EQ(AddSlideLengthMs(1000, c.s, d), 1000 + c.lengthAdded);
    }

    const TVideoSchedule ten = MakeVideoSchedule(std::vector<double>(10, 3.0), 25, 1000, true);
    EXPECT_EQ(ten.VideoLengthMs, 30000);
    EXPECT_EQ(FormatHms(ten.VideoLengthMs / 1000), QStringLiteral("00:00:30"));
    EXPECT_EQ(ten.TotalFrames, 750);
}

TEST(VideoFrames, CutsAndNoTransition) {
    // Transitions off: d x rate cut frames after every slide; the first slide is seen s - d, the last s + d.
    const TVideoSchedule cuts = MakeVideoSchedule({3.0, 3.0, 3.0}, 25, 1000, false);
    EXPECT_EQ(cuts.TransitionFrames, 25);
    EXPECT_EQ(cuts.Hold, (std::vector<int64_t>{50, 50, 50}));
    EXPECT_EQ(cuts.TotalFrames, 225);
    EXPECT_EQ(CutFrames(TransitionSeconds(700), 25), 18);

    // Duration 0: neither transition nor cut frames, and no division by zero.
    for (bool transitions : {true, false}) {
        const TVideoSchedule none = MakeVideoSchedule({2.0, 0.5}, 25, 0, transitions);
        EXPECT_EQ(none.TransitionFrames, 0);
        EXPECT_EQ(none.Hold, (std::vector<int64_t>{50, 13}));
        EXPECT_EQ(none.VideoLengthMs, 2500);
    }
    EXPECT_TRUE(TransitionProgressList(25, -1.0f).empty());
    // A step too small to move the running value any more ends the transition instead of running for ever.
    TTransitionProgress tiny(10000, 1e6f);
    int64_t frames = 0;
    for (int percent = 0; tiny.Next(percent);) ++frames;
    EXPECT_LT(frames, int64_t(1) << 25);
}

TEST(VideoFrames, FormatHms) {
    EXPECT_EQ(FormatHms(0), QStringLiteral("00:00:00"));
    EXPECT_EQ(FormatHms(59), QStringLiteral("00:00:59"));
    EXPECT_EQ(FormatHms(3725), QStringLiteral("01:02:05"));
    EXPECT_EQ(FormatHms(360000), QStringLiteral("100:00:00"));
}
