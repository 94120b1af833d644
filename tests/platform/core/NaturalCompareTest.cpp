// Natural order of file names: numbers by value, case ignored.
#include "platform/core/NaturalCompare.h"

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

namespace {
// Collapses any comparison result to -1, 0 or 1, so the table can hold the expected sign whatever
// size NaturalCompare returns; for example 7 gives 1 and -3 gives -1.
int Sign(int v) {
    return (v > 0) - (v < 0);
}
} // namespace

TEST(NaturalCompare, Table) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"img2.jpg", "img10.jpg", -1},
        {"IMG10.JPG", "img2.jpg", 1},
        {"Photo.jpg", "photo.JPG", 0},
        {"a", "b", -1},
        {"B", "a", 1},
        {"abc", "abcd", -1},
        {"", "a", -1},
        {"", "", 0},
        {"x99999999999999999999999", "x100000000000000000000000", -1},
        {"x123456789012345678901234567890", "x123456789012345678901234567891", -1},
        {"img007", "img7", 1},
        {"img007", "img8", -1},
        {"img0", "img00", -1},
        {"a1b2", "a1b10", -1},
        {"a01b2", "a1b10", -1},
        {"1.jpg", "a.jpg", -1},
        {"_x", "1x", -1},
        {"file 2", "file10", -1},
        {"Äpfel", "äpfel", 0},
    };
    // Each pair is checked both ways: swapping the arguments must flip the sign. A row expecting 0
    // therefore requires equality in both directions.
    for (const Case& c : cases) {
        // fromUtf8 lets the rows with non-ASCII letters compare as real characters, so the Äpfel
        // row checks that case is ignored beyond ASCII too.
        const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
        EXPECT_EQ(Sign(NaturalCompare(a, b)), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(Sign(NaturalCompare(b, a)), -c.expected) << c.b << " vs " << c.a << " (antisymmetry)";
    }
}

TEST(NaturalCompare, SortsAStrictWeakOrder) {
    QStringList names{"img10.jpg", "IMG2.jpg", "img1.jpg", "img01.jpg", "img001.jpg",
                      "Img2.JPG",  "b.jpg",    "a10b",     "a2b",       "a2",
                      "_first",    "1000",     "999",      "img1a.jpg", "img1.JPG"};
    // stable_sort keeps the input order among names that compare equal, so the expected list pins
    // that order too. img1.jpg came before img1.JPG in the input and stays before it; IMG2.jpg
    // likewise stays before Img2.JPG.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& x, const QString& y) { return NaturalCompare(x, y) < 0; });
    EXPECT_EQ(names,
              QStringList({"_first", "999", "1000", "a2", "a2b", "a10b", "b.jpg", "img1.jpg", "img1.JPG",
                           "img01.jpg", "img001.jpg", "img1a.jpg", "IMG2.jpg", "Img2.JPG", "img10.jpg"}));
    // Transitivity is checked over every triple of the 15 names, 3375 in all: whenever x < y and y
    // < z, x < z must hold as well.
    for (const QString& x : names)
        for (const QString& y : names)
            for (const QString& z : names) {
                if (NaturalCompare(x, y) < 0 && NaturalCompare(y, z) < 0) {
                    EXPECT_LT(NaturalCompare(x, z), 0) << x.toStdString() << " " << z.toStdString();
                }
            }
}
