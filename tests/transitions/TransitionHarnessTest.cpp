// Every transition number, both looks. At two real sizes (one of them odd) each effect starts on the old
// picture, ends on the new one exactly and changes the picture all through the run; on small and odd sizes
// its frames are whole, pure effects show only pixels of the two pictures, and effects without history draw
// the same frame whatever came before.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <unordered_set>
#include <vector>

#include "transitions/TIETransitionEffects.h"
#include "transitions/TransitionTestSupport.h"

namespace {

// How an effect behaves in one look.
struct TLook {
    // nullptr: the frame at step 0 is the source exactly; otherwise why it is not.
    const char* StartExempt;
    // nullptr: the frame at step 1024 is the target exactly; otherwise why it is not.
    const char* EndExempt;
    bool Pure;    // every pixel is the source's or the target's at its place
    bool History; // adds to the previous frame, so frames depend on the ones before
};

struct THarnessRow {
    int From, To;
    bool Random;
    TLook Plain, Alt;
};

const char* const kFadeOut = "a fade out ends on the background colour";
const char* const kFadeIn = "a fade in starts from the background colour";
const char* const kPanZoom = "the pan-zoom motion shows its start rectangle, not a second picture";

constexpr TLook kPure{nullptr, nullptr, true, false};
constexpr TLook kMixed{nullptr, nullptr, false, false};
constexpr TLook kPureHistory{nullptr, nullptr, true, true};
constexpr TLook kMixedHistory{nullptr, nullptr, false, true};

// Ranges in number order; every number 1..250 is in exactly one row. Not pure: blends, squeezed and
// stretched copies (which average pixels), darkened old pictures and dividing lines of the second look, page
// shading and cube veils. History: effects that draw only what changed since the frame before.
const THarnessRow kRows[] = {
    {1, 1, false, kMixed, kMixed},
    {2, 2, false, {nullptr, kFadeOut, false, false}, {nullptr, kFadeOut, false, false}},
    {3, 3, false, {kFadeIn, nullptr, false, false}, {kFadeIn, nullptr, false, false}},
    {4, 4, false, kMixed, kMixed},
    {5, 5, false, kPureHistory, kMixedHistory},
    {6, 6, false, kPure, kMixed},
    {7, 7, false, kPureHistory, kMixedHistory},
    {8, 8, false, kPure, kMixed},
    {9, 9, false, kPureHistory, kMixedHistory},
    {10, 10, false, kPure, kMixed},
    {11, 11, false, kPureHistory, kMixedHistory},
    {12, 12, false, kPure, kMixed},
    {13, 16, false, kPureHistory, kMixed},
    {17, 24, false, kPure, kMixed},
    {25, 26, true, kPureHistory, kPureHistory},
    {27, 27, false, kPureHistory, kMixed},
    {28, 28, false, kPure, kMixed},
    {29, 29, false, kMixedHistory, kMixed},
    {30, 38, false, kMixed, kMixed},
    {39, 44, false, kPure, kPure},
    {45, 48, false, kMixed, kMixedHistory},
    {49, 56, false, kPure, kMixedHistory},
    {57, 60, false, kPure, kPure},
    {61, 64, false, kMixed, kPure},
    {65, 68, false, kPure, kMixedHistory},
    {69, 73, false, kPure, kPure},
    {74, 74, false, kPure, kMixed},
    {75, 75, false, kMixed, kMixed},
    {76, 76, false, kPure, kMixed},
    {77, 84, false, kPure, kMixed},
    {85, 94, false, kPure, kPure},
    // Shreds and specks are drawn anew each frame over the ones before.
    {95, 112, true, kPureHistory, kPureHistory},
    {113, 116, false, kPure, kPure},
    {117, 118, false, kPure, kMixed},
    {119, 132, false, kPure, kPure},
    {133, 137, false, kPure, kMixed},
    // Dividing lines of earlier frames stay beside the moving edge.
    {138, 138, false, kPure, kMixedHistory},
    {139, 142, false, kPure, kMixed},
    // The turning rectangles leave what earlier frames revealed outside the shape of the moment.
    {143, 144, false, kPureHistory, kMixed},
    {145, 146, false, kPure, kMixed},
    {147, 150, true, kPureHistory, kPureHistory},
    {151, 154, false, kPure, kMixed},
    {155, 158, false, kMixed, kMixed},
    {159, 164, false, kPure, kPure},
    {165, 168, true, kPure, kPure},
    {169, 170, false, kPureHistory, kMixed},
    {171, 180, false, kPure, kMixed},
    {181, 181, false, kPure, kMixed},
    // On odd sizes the shrinking diamond ends off the centre, so its frames keep pixels of earlier ones.
    {182, 182, false, kPureHistory, kMixed},
    {183, 183, false, kPure, kMixed},
    {184, 184, false, kPureHistory, kPureHistory},
    {185, 185, true, kPure, kPure},
    {186, 186, false, kMixed, kMixedHistory},
    {187, 189, false, kMixed, kMixed},
    {190, 191, false, kPure, kPure},
    // The random shapes only add to the view.
    {192, 195, true, kPureHistory, kPureHistory},
    {196, 214, false, kPure, kPure},
    {215, 222, false, kMixed, kMixed},
    {223, 223, false, kPure, kMixed},
    {224, 224, false, kPure, kMixed},
    // Cells drawn over earlier frames; their edges move by a pixel from frame to frame.
    {225, 225, false, kPureHistory, kPureHistory},
    {226, 226, false, kPure, kPure},
    {227, 227, true, kPure, kPure},
    // The mouth follows the clock, so a frame depends on when it is drawn.
    {228, 234, false, kPureHistory, kPureHistory},
    {235, 236, false, kPure, kMixed},
    {237, 240, false, kMixed, kMixed},
    {241, 241, true, kPure, kPure},
    {242, 242, true, kPureHistory, kPureHistory},
    {243, 246, false, kPure, kPure},
    {247, 249, false, kMixed, kMixed},
    {250, 250, false, {kPanZoom, nullptr, true, false}, {kPanZoom, nullptr, true, false}},
};

const THarnessRow& RowFor(int t) {
    for (const THarnessRow& r : kRows)
        if (t >= r.From && t <= r.To) return r;
    ADD_FAILURE() << "no harness row for " << t;
    return kRows[0];
}

const QColor kBackground(0x20, 0x40, 0x60);
constexpr uint32_t kSentinel = 0xFF5A5A5Bu; // odd channels in neither the source nor the target

float Percent(int step) {
    return float(step * 100.0 / 1024);
}

void Prepare(TIETransitionEffects& engine, int t, bool alt, const TIEBitmap& src, const TIEBitmap& tgt,
             uint64_t seed) {
    engine.RandomGenerator().Seed(seed);
    engine.Params().AlternativeStyle = alt;
    engine.SetBackground(kBackground);
    engine.SetTransition(TIETransitionType(t));
    engine.PrepareBitmap(src, tgt);
}

// Same colours everywhere, read a row at a time.
bool Same(const TIEBitmap& a, const TIEBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y) {
        const uint32_t *pa = a.ScanLine(y), *pb = b.ScanLine(y);
        for (int x = 0; x < a.Width(); ++x)
            if ((pa[x] ^ pb[x]) & 0xFFFFFF) return false;
    }
    return true;
}

// Which looks and sizes, and which block of numbers, one test draws.
struct TRealCase {
    bool Alt;
    QSize Size;
    int From, To;
};

class TransitionsAtRealSizes : public ::testing::TestWithParam<TRealCase> {};

std::vector<TRealCase> RealCases() {
    std::vector<TRealCase> cases;
    for (bool alt : {false, true})
        for (const QSize size : {QSize(640, 360), QSize(1283, 721)})
            for (int from = 1; from <= 249; from += 50)
                cases.push_back({alt, size, from, std::min(from + 49, 249)});
    return cases;
}

class TransitionsOnSmallSizes : public ::testing::TestWithParam<bool> {};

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

TEST_P(TransitionsAtRealSizes, StartOnTheOldPictureEndOnTheNewAndChangeAllThrough) {
    const TRealCase c = GetParam();
    const int w = c.Size.width(), h = c.Size.height();
    const TIEBitmap src = SourcePicture(w, h), tgt = TargetPicture(w, h);
    TIEBitmap frame;
    for (int t = c.From; t <= c.To; ++t) {
        const TLook& look = c.Alt ? RowFor(t).Alt : RowFor(t).Plain;
        SCOPED_TRACE("transition " + std::to_string(t));
        TIETransitionEffects engine;
        Prepare(engine, t, c.Alt, src, tgt, uint64_t(t) * 31 + uint64_t(w));
        // Frames at increasing percentages, as the video maker asks for them.
        for (int percent = 0; percent <= 100; percent += 10) {
            engine.CreateBitmap(float(percent), frame);
            if (percent == 0) {
                if (!look.StartExempt) {
                    EXPECT_TRUE(Same(frame, src)) << "the first frame is not the source";
                }
            } else if (percent == 100) {
                if (!look.EndExempt) {
                    EXPECT_TRUE(Same(frame, tgt)) << "the last frame is not the target";
                }
            } else {
                // Nothing idle for long: every frame in between still changes the picture.
                EXPECT_FALSE(Same(frame, src)) << "at " << percent << " % the frame is still the source";
                EXPECT_FALSE(Same(frame, tgt)) << "at " << percent << " % the frame is already the target";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Effects, TransitionsAtRealSizes, ::testing::ValuesIn(RealCases()),
                         [](const auto& info) {
                             const TRealCase& c = info.param;
                             return std::string(c.Alt ? "Alternative" : "Plain") + "_" +
                                    std::to_string(c.Size.width()) + "x" + std::to_string(c.Size.height()) +
                                    "_" + std::to_string(c.From) + "to" + std::to_string(c.To);
                         });

TEST_P(TransitionsOnSmallSizes, WholePureFramesThatEndOnTheTarget) {
    const bool alt = GetParam();
    const int steps[] = {0, 1, 37, 100, 255, 256, 511, 512, 513, 777, 1000, 1023, 1024};
    const QSize sizes[] = {{1, 1}, {2, 1}, {1, 2}, {3, 3}, {5, 4}, {7, 3}, {16, 9}, {9, 16}};
    for (int t = 1; t <= 250; ++t) {
        const THarnessRow& row = RowFor(t);
        const TLook& look = alt ? row.Alt : row.Plain;
        for (const QSize& size : sizes) {
            SCOPED_TRACE("transition " + std::to_string(t) + " at " + std::to_string(size.width()) + "x" +
                         std::to_string(size.height()));
            const TIEBitmap src = SourcePicture(size.width(), size.height());
            const TIEBitmap tgt = TargetPicture(size.width(), size.height());
            TIETransitionEffects engine;
            Prepare(engine, t, alt, src, tgt, uint64_t(t) * 7919 + uint64_t(size.width()));
            std::unordered_set<uint32_t> pictures;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    pictures.insert(src.Pixel(x, y) & 0xFFFFFF);
                    pictures.insert(tgt.Pixel(x, y) & 0xFFFFFF);
                }
            TIEBitmap frame(size.width() + 2, size.height() + 1);
            for (int step : steps) {
                frame.Image().fill(kSentinel);
                ASSERT_NO_THROW(engine.CreateBitmap(Percent(step), frame)) << step;
                ASSERT_EQ(frame.Width(), size.width());
                ASSERT_EQ(frame.Height(), size.height());
                for (int y = 0; y < size.height(); ++y)
                    for (int x = 0; x < size.width(); ++x) {
                        const uint32_t p = frame.Pixel(x, y) & 0xFFFFFF;
                        ASSERT_NE(p, kSentinel & 0xFFFFFF) << "unwritten pixel at step " << step;
                        if (look.Pure) {
                            ASSERT_TRUE(pictures.count(p))
                                << "foreign pixel at " << x << "," << y << " step " << step;
                        }
                    }
                if (step == 0 && !look.StartExempt) {
                    EXPECT_TRUE(Same(frame, src)) << "start";
                }
                if (step == 1024 && !look.EndExempt) {
                    EXPECT_TRUE(Same(frame, tgt)) << "end";
                }
                if (!look.History && !row.Random) {
                    // Drawn straight after a fresh preparation, the frame is the same.
                    TIETransitionEffects fresh;
                    Prepare(fresh, t, alt, src, tgt, 1);
                    TIEBitmap alone;
                    fresh.CreateBitmap(Percent(step), alone);
                    EXPECT_TRUE(Same(frame, alone)) << "history at step " << step;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, TransitionsOnSmallSizes, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Alternative" : "Plain"; });
