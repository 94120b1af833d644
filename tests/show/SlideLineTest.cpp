// The slide-line grammar: fields, quoting and round trips.
#include <gtest/gtest.h>

#include "show/SlideLine.h"

namespace {
struct FieldCase {
    const char* line;
    int n;
    const char* expected;
};

TEST(SlideLine, ListLineField_Table) {
    const FieldCase cases[] = {
        {R"("C:/My Pictures/a.jpg",m90,12,5000)", 0, "C:/My Pictures/a.jpg"},
        {R"("C:/My Pictures/a.jpg",m90,12,5000)", 1, "m90"},
        {R"("C:/My Pictures/a.jpg",m90,12,5000)", 2, "12"},
        {R"("C:/My Pictures/a.jpg",m90,12,5000)", 3, "5000"},
        {"C:/Pics/b.jpg", 0, "C:/Pics/b.jpg"},
        {"C:/Pics/b.jpg", 1, ""},
        // A blank and no quote: the whole line is one path, its comma included.
        {"C:/My Pictures/c.jpg,m90", 0, "C:/My Pictures/c.jpg,m90"},
        {"C:/My Pictures/c.jpg,m90", 1, ""},
        {"C:/Pics/b.jpg,p90,,4000", 2, ""},
        {"C:/Pics/b.jpg,p90,,4000", 3, "4000"},
        // Doubled quotes inside a quoted field stand for one.
        {R"("a ""b"" c.jpg",p180)", 0, R"(a "b" c.jpg)"},
        // A comma at the very end adds an empty last field.
        {"a.jpg,", 1, ""},
        // Leading control characters are skipped; a line with a blank is one path even then.
        {"\t\ta.jpg,m90", 1, "m90"},
        {"\t  a.jpg,m90", 0, "\t  a.jpg,m90"},
        {"", 0, ""},
    };
    for (const FieldCase& c : cases)
        EXPECT_EQ(ListLineField(QString::fromUtf8(c.line), c.n), QString::fromUtf8(c.expected))
            << c.line << " field " << c.n;
}

TEST(SlideLine, SplitCountsFields) {
    EXPECT_EQ(SplitSlideLine("a.jpg,").size(), 2);
    EXPECT_EQ(SplitSlideLine("a.jpg,,").size(), 3);
    EXPECT_EQ(SplitSlideLine("").size(), 0);
    EXPECT_EQ(SplitSlideLine(R"("x y.jpg" m90)").size(), 2); // a blank outside quotes separates too
}

TEST(SlideLine, SetListLineField_QuotesPathWithBlank) {
    EXPECT_EQ(SetListLineField("C:/My Pictures/c.jpg", 1, "p90"), R"("C:/My Pictures/c.jpg",p90)");
    EXPECT_EQ(SetListLineField("C:/Pics/b.jpg", 1, "m90"), "C:/Pics/b.jpg,m90");
    EXPECT_EQ(SetListLineField("C:/Pics/b.jpg", 3, "4000"), "C:/Pics/b.jpg,,,4000");
    EXPECT_EQ(SetListLineField("a.jpg,m90", 1, ""), "a.jpg,");
}

TEST(SlideLine, LineForPathReadsBackAsThatOnePath) {
    // Names that, left bare, would read as other files, rotations, effects or times.
    const char* paths[] = {"/p/plain.jpg",
                           "/p/Smith,John.jpg",
                           "/p/x.jpg,p180,7,100.jpg",
                           R"(/p/q"b c.jpg)",
                           R"(/p/<img src=x onerror=alert(1)> & "q" 'x'.jpg)",
                           "/p/a b.jpg",
                           "/p/ lead.jpg",
                           R"("/p/quoted.jpg")"};
    for (const char* p : paths) {
        const QString path = QString::fromUtf8(p);
        const QString line = SlideLineForPath(path);
        EXPECT_EQ(SplitSlideLine(line), QStringList{path}) << line.toStdString();
        EXPECT_EQ(SlidePathOfLine(line), path) << line.toStdString();
    }
    // A path the grammar never splits stays as it is.
    EXPECT_EQ(SlideLineForPath("/p/plain.jpg"), "/p/plain.jpg");
    EXPECT_EQ(SlidePathOfLine("/p/b.jpg,m90,3,2000"), "/p/b.jpg");
}

TEST(SlideLine, JoinRoundTrips) {
    const QStringList samples[] = {
        {"/p/a b.jpg", "m90", "12", "5000"}, {R"(/p/"q".jpg)", "", "", ""}, {"/p/a,b.jpg", "p180"}, {""}};
    for (const QStringList& fields : samples) {
        const QString line = JoinSlideLine(fields);
        EXPECT_EQ(SplitSlideLine(line), fields) << line.toStdString();
    }
    EXPECT_EQ(JoinSlideLine({""}), R"("")");
}
} // namespace
