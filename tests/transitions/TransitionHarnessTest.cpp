// Every transition number on small and odd sizes, both looks, over an increasing step sequence: frames are
// whole, the start and end are exact where the effect is, pure effects show only source or target pixels,
// and effects without history draw the same frame whatever came before.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <unordered_set>
#include <vector>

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
const char* const kQuarters = "on odd sizes the middle column or row is left to the final copy of the target";
// Where the effects' own geometry leaves pixels uncovered at step 1024; the live run ends on the target.
const char* const kTriangleTop = "the top row of triangles leaves notches along the top edge";
const char* const kDiamondCorner =
    "the diamond's corners reach the picture's corners, whose pixels lie on its edge";
const char* const kDiamondOffCentre = "on odd sizes the shrinking diamond ends one pixel off the centre";
const char* const kRandomGaps = "the grid of shapes leaves gaps between and inside the shapes";
const char* const kShapeEdges =
    "the shape at its final size does not reach every corner or edge of the picture";
const char* const kCrossUpright = "the cross's upright covers pictures up to about twice as wide as high";
const char* const kLetterEdges = "a letter at its final size does not cover the whole picture";

// Ranges in number order; every number 1..250 is in exactly one of the leading rows, and the refining rows at
// the end take over the numbers they hold.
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
    // Rows below refine the ranges above for the families drawn in their own files; the last row that
    // holds a number is its row.
    // Wipes, slides and expansions. Squeezed copies average pixels; darkened rolls and source are not pure.
    {31, 38, nullptr, nullptr, false, false, false, nullptr, nullptr, false, false},
    {39, 44, nullptr, nullptr, true, false, false, nullptr, nullptr, true, false},
    {45, 48, nullptr, nullptr, false, false, false, nullptr, kLine, false, true},
    {49, 56, nullptr, nullptr, true, false, false, nullptr, kLine, false, true},
    {57, 60, nullptr, nullptr, true, false, false, nullptr, nullptr, true, false},
    {61, 64, nullptr, nullptr, false, false, false, nullptr, nullptr, true, false},
    {65, 68, nullptr, nullptr, true, false, false, nullptr, kLine, false, true},
    {69, 73, nullptr, nullptr, true, false, false, nullptr, nullptr, true, false},
    {74, 74, nullptr, kQuarters, true, false, false, nullptr, kQuarters, false, false},
    {75, 75, nullptr, kQuarters, false, false, false, nullptr, kQuarters, false, false},
    {76, 76, nullptr, kQuarters, true, false, false, nullptr, kQuarters, false, false},
    {151, 154, nullptr, nullptr, true, true, false, nullptr, kLine, false, true},
    {155, 158, nullptr, nullptr, false, true, false, nullptr, kLine, false, true},
    // Bars, blinds and random blocks. Shreds and specks are drawn anew each frame; the uneven blinds change
    // their pitch with the step, so their frames build on the ones before.
    {85, 94, nullptr, nullptr, true, false, false, nullptr, nullptr, true, false},
    {95, 112, nullptr, nullptr, true, true, true, nullptr, nullptr, true, true},
    {113, 113, nullptr, nullptr, true, false, false, nullptr, nullptr, true, false},
    {119, 132, nullptr, nullptr, true, false, false, nullptr, nullptr, true, false},
    {147, 150, nullptr, nullptr, true, true, true, nullptr, nullptr, true, true},
    {159, 160, nullptr, nullptr, true, false, false, nullptr, nullptr, true, false},
    {161, 164, nullptr, nullptr, true, true, false, nullptr, nullptr, true, true},
    {165, 168, nullptr, nullptr, true, false, true, nullptr, nullptr, true, false},
    {185, 185, nullptr, nullptr, true, false, true, nullptr, nullptr, true, false},
    {227, 227, nullptr, nullptr, true, false, true, nullptr, nullptr, true, false},
    {241, 241, nullptr, nullptr, true, false, true, nullptr, nullptr, true, false},
    // Shape wipes and word effects. The random shapes only add to the view; on odd sizes the shrinking
    // diamond ends off the centre, so its frames keep pixels of earlier ones.
    {114, 114, nullptr, kTriangleTop, true, false, false, nullptr, kTriangleTop, true, false},
    {115, 116, nullptr, nullptr, true, false, false, nullptr, nullptr, true, false},
    {117, 118, nullptr, nullptr, true, false, false, nullptr, nullptr, false, false},
    {181, 181, nullptr, kDiamondCorner, true, false, false, nullptr, kDiamondCorner, false, false},
    {182, 182, nullptr, nullptr, true, true, false, nullptr, kDiamondOffCentre, false, false},
    {183, 183, nullptr, kDiamondCorner, true, false, false, nullptr, kDiamondCorner, false, false},
    {192, 195, nullptr, kRandomGaps, true, true, true, nullptr, kRandomGaps, true, true},
    {196, 200, nullptr, kShapeEdges, true, false, false, nullptr, kShapeEdges, true, false},
    {201, 201, nullptr, kShapeEdges, true, false, false, nullptr, kShapeEdges, true, false},
    {202, 202, nullptr, nullptr, true, false, false, nullptr, nullptr, true, false},
    {203, 208, nullptr, kShapeEdges, true, false, false, nullptr, kShapeEdges, true, false},
    {209, 209, nullptr, kCrossUpright, true, false, false, nullptr, kShapeEdges, true, false},
    {210, 210, nullptr, nullptr, true, false, false, nullptr, nullptr, true, false},
    {211, 211, nullptr, kShapeEdges, true, false, false, nullptr, kShapeEdges, true, false},
    {212, 214, nullptr, kShapeEdges, true, false, false, nullptr, kShapeEdges, true, false},
    {242, 242, nullptr, kRandomGaps, true, true, true, nullptr, kRandomGaps, true, true},
    {243, 244, nullptr, kLetterEdges, true, false, false, nullptr, kLetterEdges, true, false},
    {245, 245, nullptr, nullptr, true, false, false, nullptr, nullptr, true, false},
    {246, 246, nullptr, kLetterEdges, true, false, false, nullptr, kLetterEdges, true, false},
};

// Sweeps, diagonals, zigzags, turning shapes, twists, Pacman, page flips and cube rotations; these rows take
// the place of the ones above for their numbers.
const char* const kTurn = "odd sizes: the turned shape ends a pixel short of the right and bottom edges";
const char* const kTriangle = "the turned triangle never covers the picture's corners";
const char* const kShear = "the cells end sheared by a pixel";
const char* const kPageLine = "the page's edge line stays at the picture's edge";
const char* const kVeil = "a light veil of the background colour lies over both faces";
const char* const kBand = "odd widths: the band's far edge ends a pixel short";
const char* const kHypotenuse = "the dividing line runs through the far corner";
const char* const kCross = "odd sizes: the four triangles meet short of the far edges";
const char* const kNarrowPage = "odd widths: the last page is a column narrower than the half it covers";
const char* const kSliver = "odd sizes: the collapsed picture keeps a sliver";
const THarnessRow kSweepsPagesRows[] = {
    {6, 6, nullptr, nullptr, true, false, false, nullptr, nullptr, true, false},
    {8, 8, nullptr, nullptr, true, false, false, nullptr, nullptr, false, false},
    {10, 10, nullptr, nullptr, true, false, false, nullptr, nullptr, true, false},
    {12, 12, nullptr, nullptr, true, false, false, nullptr, nullptr, false, false},
    {77, 84, nullptr, nullptr, true, false, false, nullptr, nullptr, false, false},
    {133, 137, nullptr, nullptr, true, false, false, nullptr, kHypotenuse, false, false},
    // Dividing lines of earlier frames stay beside the moving edge.
    {138, 138, nullptr, nullptr, true, false, false, nullptr, kHypotenuse, false, true},
    {139, 140, nullptr, nullptr, true, false, false, nullptr, nullptr, false, false},
    {141, 142, nullptr, nullptr, true, false, false, nullptr, nullptr, false, false},
    // Turning shapes leave what earlier frames revealed outside the shape of the moment.
    {143, 146, nullptr, kTurn, true, true, false, nullptr, kTurn, false, false},
    {169, 170, nullptr, kTurn, true, true, false, nullptr, kTurn, false, false},
    {171, 177, nullptr, nullptr, true, false, false, nullptr, nullptr, false, false},
    {178, 178, nullptr, kCross, true, false, false, nullptr, kCross, false, false},
    {179, 180, nullptr, kBand, true, false, false, nullptr, kBand, false, false},
    {184, 184, nullptr, kTriangle, true, true, false, nullptr, kTriangle, true, true},
    // The alternative look leaves the earlier pages beside the turning one in the second half.
    {186, 186, nullptr, kPageLine, false, false, false, nullptr, nullptr, false, true},
    {187, 187, nullptr, kPageLine, false, false, false, nullptr, kPageLine, false, false},
    {188, 188, nullptr, kPageLine, false, false, false, nullptr, kNarrowPage, false, false},
    {189, 189, nullptr, kPageLine, false, false, false, nullptr, kPageLine, false, false},
    {190, 191, nullptr, nullptr, true, false, false, nullptr, nullptr, true, false},
    {215, 218, kVeil, kVeil, false, false, false, nullptr, nullptr, false, false},
    {223, 223, nullptr, nullptr, true, false, false, nullptr, nullptr, false, false},
    {224, 224, nullptr, kSliver, true, false, false, nullptr, kSliver, false, false},
    // Cells drawn over earlier frames; their sheared edges move by a pixel from frame to frame.
    {225, 225, nullptr, kShear, true, true, false, nullptr, kShear, true, false},
    {226, 226, nullptr, kSliver, true, false, false, nullptr, kSliver, true, false},
    // The mouth follows the clock, so a frame depends on when it is drawn.
    {228, 234, nullptr, nullptr, true, true, false, nullptr, nullptr, true, true},
    {235, 236, nullptr, nullptr, true, false, false, nullptr, nullptr, false, false},
    {237, 240, kVeil, kVeil, false, false, false, nullptr, nullptr, false, false},
    {247, 249, nullptr, nullptr, false, false, false, nullptr, nullptr, false, false},
};

const THarnessRow& RowFor(int t) {
    for (const THarnessRow& r : kSweepsPagesRows)
        if (t >= r.From && t <= r.To) return r;
    const THarnessRow* found = nullptr;
    for (const THarnessRow& r : kRows)
        if (t >= r.From && t <= r.To) found = &r;
    if (found) return *found;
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
    size_t i = 0;
    for (; i < std::size(kRows) && next <= 250; ++i) {
        EXPECT_EQ(kRows[i].From, next);
        EXPECT_LE(kRows[i].From, kRows[i].To);
        next = kRows[i].To + 1;
    }
    EXPECT_EQ(next, 251);
    // The refining rows each hold numbers of their own.
    std::vector<int> refined(251, 0);
    for (; i < std::size(kRows); ++i) {
        EXPECT_LE(kRows[i].From, kRows[i].To);
        EXPECT_GE(kRows[i].From, 1);
        EXPECT_LE(kRows[i].To, 250);
        for (int t = std::max(kRows[i].From, 1); t <= std::min(kRows[i].To, 250); ++t)
            EXPECT_EQ(++refined[size_t(t)], 1) << "number " << t << " refined twice";
    }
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
