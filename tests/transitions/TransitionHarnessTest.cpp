// Every transition number on small and odd sizes, both looks, over an increasing step sequence: frames are
// whole, the start and end are exact where the effect is, pure effects show only source or target pixels,
// and effects without history draw the same frame whatever came before.
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "transitions/TIETransitionEffects.h"
#include "transitions/TransitionTestSupport.h"

namespace {

struct THarnessRow {
    int From, To;
    // nullptr: the frame at step 0 is the source exactly; otherwise why it is not.
    const char* StartExempt;
    // nullptr: the frame at step 1024 is the target exactly; otherwise why it is not.
    const char* EndExempt;
    bool Pure;    // every pixel is the source's or the target's at its place
    bool History; // adds to the previous frame, so frames depend on the ones before
    bool Random;
    // What changes with the alternative look.
    const char* AltStartExempt;
    const char* AltEndExempt;
    bool AltPure;
    bool AltHistory;
};

const char* const kLine = "the dividing line stays at the edge";
const char* const kLater = "drawn by a family of its own; shows the target meanwhile";

// Ranges in number order; every number 1..250 is in exactly one row.
const THarnessRow kRows[] = {
    {1, 1, nullptr, nullptr, false, false, false, nullptr, nullptr, false, false},
    {2, 2, nullptr, "ends on the background colour", false, false, false, nullptr,
     "ends on the background colour", false, false},
    {3, 3, "starts from the background colour", nullptr, false, false, false,
     "starts from the background colour", nullptr, false, false},
    {4, 4, nullptr, nullptr, false, false, false, nullptr, nullptr, false, false},
    {5, 5, nullptr, nullptr, true, true, false, kLine, kLine, false, true},
    {6, 6, nullptr, nullptr, true, false, false, nullptr, nullptr, true, false},
    {7, 7, nullptr, nullptr, true, true, false, kLine, kLine, false, true},
    {8, 8, nullptr, nullptr, true, false, false, nullptr, nullptr, true, false},
    {9, 9, nullptr, nullptr, true, true, false, kLine, kLine, false, true},
    {10, 10, nullptr, nullptr, true, false, false, nullptr, nullptr, true, false},
    {11, 11, nullptr, nullptr, true, true, false, kLine, kLine, false, true},
    {12, 12, nullptr, nullptr, true, false, false, nullptr, nullptr, true, false},
    {13, 16, nullptr, nullptr, true, true, false, nullptr, nullptr, false, false},
    {17, 24, nullptr, nullptr, true, false, false, kLine, kLine, false, false},
    {25, 26, nullptr, "random: the last pixels may never be drawn", true, true, true, nullptr,
     "random: the last pixels may never be drawn", true, true},
    {27, 27, nullptr, nullptr, true, true, false, nullptr, nullptr, false, false},
    {28, 28, nullptr, nullptr, true, false, false, nullptr, nullptr, false, false},
    {29, 29, nullptr, nullptr, false, true, false, nullptr, nullptr, false, false},
    {30, 30, nullptr, nullptr, false, false, false, nullptr, nullptr, false, false},
    {31, 185, nullptr, nullptr, true, false, false, nullptr, nullptr, true, false},
    {186, 189, kLater, nullptr, true, false, false, kLater, nullptr, true, false},
    {190, 214, nullptr, nullptr, true, false, false, nullptr, nullptr, true, false},
    {215, 218, kLater, nullptr, true, false, false, kLater, nullptr, true, false},
    {219, 222, nullptr, nullptr, false, false, false, nullptr, nullptr, false, false},
    {223, 236, nullptr, nullptr, true, false, false, nullptr, nullptr, true, false},
    {237, 240, kLater, nullptr, true, false, false, kLater, nullptr, true, false},
    {241, 249, nullptr, nullptr, true, false, false, nullptr, nullptr, true, false},
    {250, 250, "the pan-zoom motion shows its start rectangle", nullptr, true, false, false,
     "the pan-zoom motion shows its start rectangle", nullptr, true, false},
};

const THarnessRow& RowFor(int t) {
    for (const THarnessRow& r : kRows)
        if (t >= r.From && t <= r.To) return r;
    ADD_FAILURE() << "no harness row for " << t;
    return kRows[0];
}

const int kSteps[] = {0, 1, 37, 100, 255, 256, 511, 512, 513, 777, 1000, 1023, 1024};
const QSize kSizes[] = {{1, 1}, {2, 1}, {1, 2}, {3, 3}, {5, 4}, {7, 3}, {16, 9}, {9, 16}};
constexpr uint32_t kSentinel = 0xFF5A5A5Bu; // odd channels in neither the source nor the target

float Percent(int step) {
    return float(step * 100.0 / 1024);
}

class TransitionHarness : public ::testing::TestWithParam<bool> {};

} // namespace

TEST(TransitionHarnessTable, EveryNumberHasExactlyOneRow) {
    int next = 1;
    for (const THarnessRow& r : kRows) {
        EXPECT_EQ(r.From, next);
        EXPECT_LE(r.From, r.To);
        next = r.To + 1;
    }
    EXPECT_EQ(next, 251);
}

TEST_P(TransitionHarness, AllNumbersOnSmallSizes) {
    const bool alt = GetParam();
    for (int t = 1; t <= 250; ++t) {
        const THarnessRow& row = RowFor(t);
        const char* startExempt = alt ? row.AltStartExempt : row.StartExempt;
        const char* endExempt = alt ? row.AltEndExempt : row.EndExempt;
        const bool pure = alt ? row.AltPure : row.Pure;
        const bool history = alt ? row.AltHistory : row.History;
        for (const QSize& size : kSizes) {
            SCOPED_TRACE("transition " + std::to_string(t) + " at " + std::to_string(size.width()) + "x" +
                         std::to_string(size.height()));
            const TIEBitmap src = SourcePicture(size.width(), size.height());
            const TIEBitmap tgt = TargetPicture(size.width(), size.height());
            TIETransitionEffects engine;
            engine.RandomGenerator().Seed(uint64_t(t) * 7919 + uint64_t(size.width()));
            engine.Params().AlternativeStyle = alt;
            engine.SetBackground(QColor(0x20, 0x40, 0x60));
            engine.SetTransition(TIETransitionType(t));
            engine.PrepareBitmap(src, tgt);
            std::unordered_set<uint32_t> pictures;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    pictures.insert(src.Pixel(x, y) & 0xFFFFFF);
                    pictures.insert(tgt.Pixel(x, y) & 0xFFFFFF);
                }
            TIEBitmap frame(size.width() + 2, size.height() + 1);
            for (int step : kSteps) {
                frame.Image().fill(kSentinel);
                ASSERT_NO_THROW(engine.CreateBitmap(Percent(step), frame)) << step;
                ASSERT_EQ(frame.Width(), size.width());
                ASSERT_EQ(frame.Height(), size.height());
                for (int y = 0; y < size.height(); ++y)
                    for (int x = 0; x < size.width(); ++x) {
                        const uint32_t p = frame.Pixel(x, y) & 0xFFFFFF;
                        ASSERT_NE(p, kSentinel & 0xFFFFFF) << "unwritten pixel at step " << step;
                        if (pure) {
                            ASSERT_TRUE(pictures.count(p))
                                << "foreign pixel at " << x << "," << y << " step " << step;
                        }
                    }
                if (step == 0 && !startExempt) {
                    EXPECT_TRUE(SameImage(frame, src)) << "start";
                }
                if (step == 1024 && !endExempt) {
                    EXPECT_TRUE(SameImage(frame, tgt)) << "end";
                }
                if (!history && !row.Random) {
                    // Drawn straight after a fresh preparation, the frame is the same.
                    TIETransitionEffects fresh;
                    fresh.Params().AlternativeStyle = alt;
                    fresh.SetBackground(QColor(0x20, 0x40, 0x60));
                    fresh.SetTransition(TIETransitionType(t));
                    fresh.PrepareBitmap(src, tgt);
                    TIEBitmap alone;
                    fresh.CreateBitmap(Percent(step), alone);
                    EXPECT_TRUE(SameImage(frame, alone)) << "history at step " << step;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, TransitionHarness, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Alternative" : "Plain"; });
