// Number rules of the original platform: banker's rounding and MulDiv.
#include "platform/core/Numeric.h"

#include <climits>
#include <gtest/gtest.h>

TEST(Numeric, DelphiRound_HalfToEven) {
    struct Case {
        double v;
        int expected;
    } cases[] = {{0.5, 0},   {1.5, 2},    {2.5, 2},    {-0.5, 0}, {-1.5, -2},
                 {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-7.6, -8}};
    // Exact halves go to the even neighbour for both signs: 2.5 gives 2 and -1.5 gives -2. Values
    // just off the half, such as 2.4999 and 2.5001, round to the nearest integer.
    for (const Case& c : cases) EXPECT_EQ(DelphiRound(c.v), c.expected) << c.v;
}

TEST(Numeric, MulDiv_RoundsHalfAwayFromZeroAndGuardsZero) {
    struct Case {
        int n, num, den, expected;
    } cases[] = {
        {5, 1, 2, 3},   {-5, 1, 2, -3},           {5, -1, 2, -3},
        {5, 1, -2, -3}, {-5, -1, -2, -3},         {7, 1, 3, 2},
        {8, 1, 3, 3},   {100, 3, 4, 75},          {1, 1, 0, -1},
        {0, 5, 0, -1},  {INT_MAX, 2, 2, INT_MAX}, {1 << 30, 4, 8, 1 << 29},
        {-4, 3, 8, -2},
    };
    // Halves round away from zero whatever the signs: 5*1/2 is 2.5 and gives 3, and -5*1/2 gives
    // -3. A zero divisor yields -1. INT_MAX*2/2 is expected to return INT_MAX.
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.n, c.num, c.den), c.expected) << c.n << "*" << c.num << "/" << c.den;
}

TEST(Numeric, Random_SeededSequenceRepeatsAndStaysInRange) {
    TRandom r;
    r.Seed(42);
    int first[8];
    for (int& v : first) v = r.Random(10);
    // Reseeding with the same value must replay the same eight draws. A bound of zero or below
    // returns 0.
    r.Seed(42);
    for (int v : first) EXPECT_EQ(r.Random(10), v);
    for (int i = 0; i < 1000; ++i) {
        int v = r.Random(7);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 7);
    }
    EXPECT_EQ(r.Random(0), 0);
    EXPECT_EQ(r.Random(-3), 0);
}
