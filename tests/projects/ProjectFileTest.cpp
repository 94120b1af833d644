// The project file and the row logic of the project manager, without windows: round trips, the reader's
// checks, effect fields, the transition offer, moving and sorting rows, and the size texts.
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "platform/core/Errors.h"
#include "projects/ProjectFile.h"

namespace {
// Each test gets its own temporary folder in fDir, removed with the fixture, and Make writes files
// into it.
class ProjectFileTest : public ::testing::Test {
protected:
    // Writes the bytes to name under fDir, first creating any sub-folders the name holds, and
    // returns the full path. By default the file gets four bytes, so it exists and is not empty.
    QString Make(const QString& name, const QByteArray& bytes = "RIFF") {
        const QString path = fDir.path() + "/" + name;
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(WriteAll(path, bytes));
        return path;
    }
    QTemporaryDir fDir;
};

// Each row becomes one line. The path is quoted, with inner quotes doubled. ImageIndex 1, 2 and 3
// become m90, p180 and p90, and 0 becomes an empty field. The effect is copied as it is. Seconds
// become milliseconds, e.g. "16.1" gives 16100 and "0.1" gives 100. Empty fields stay empty, and a
// comma inside the quoted path splits nothing.
TEST_F(ProjectFileTest, SlideLineFromRow_QuotedPathRotationEffectMilliseconds) {
    struct Case {
        TProjectRow row;
        const char* line;
    } cases[] = {
        {{1, "/p/a.jpg", "12", "3"}, "\"/p/a.jpg\",m90,12,3000"},
        {{2, "/p/my pics/b.png", "0", "2.5"}, "\"/p/my pics/b.png\",p180,0,2500"},
        {{3, "/p/c.jpg", "", "0.1"}, "\"/p/c.jpg\",p90,,100"},
        {{0, "/p/d.jpg", "7", "16.1"}, "\"/p/d.jpg\",,7,16100"},
        {{9, "/p/say \"hi\".jpg", "1", "3"}, "\"/p/say \"\"hi\"\".jpg\",,1,3000"},
        {{0, "/p/a,b.jpg", "1", "3"}, "\"/p/a,b.jpg\",,1,3000"},
        {{0, "/p/bare.jpg", "", ""}, "\"/p/bare.jpg\",,,"},
    };
    for (const Case& c : cases) EXPECT_EQ(SlideLineFromRow(c.row), QString::fromUtf8(c.line)) << c.line;
}

TEST_F(ProjectFileTest, RoundTrip_RowsAndSoundsComeBackAsSaved) {
    // The sounds must exist as files, because the reader sets missing ones apart, as the
    // missing-sound test shows.
    const QString s1 = Make("music/A Song.wav"), s2 = Make("music/Beat.MP3"), s3 = Make("music/c.mid");
    const QList<TProjectRow> rows = {
        {0, "/pics/one.jpg", "12", "3"},
        {1, "/pics/with blank/two.png", "0", "0.1"},
        {2, "/pics/three \"quoted\".jpg", "", "2.5"},
        {3, "/pics/Four,comma.JPG", "249", "16.1"},
    };
    const QString file = fDir.path() + "/p.qvrz";
    WriteProjectFile(file, rows, {s1, s2, s3});

    const QByteArray bytes = ReadAll(file);
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.startsWith("\"/pics/one.jpg\",,12,3000\r\n\"/pics/with blank/two.png\",m90,0,100\r\n"));
    EXPECT_TRUE(bytes.endsWith((s3 + "\r\n").toUtf8()));
    // Four rows and three sounds give seven lines, each ended by CRLF. The count of '\n' equals
    // the count of "\r\n", which proves there is no bare line feed.
    EXPECT_EQ(bytes.count("\r\n"), 7);
    EXPECT_EQ(bytes.count('\n'), 7);

    // 3000 is the display time in milliseconds that fills an empty interval. Every row here has
    // its own interval, so that value plays no part and the rows compare equal to what was
    // written.
    const TProjectFileContent content = ReadProjectFile(file, 3000);
    EXPECT_EQ(content.Rows, rows);
    // Sounds arrive in the file's order, letter case kept.
    EXPECT_EQ(content.Sounds, QStringList({s1, s2, s3}));
}

// The same three lines are read three ways: as UTF-8 with a byte order mark, as UTF-16
// little-endian with its mark, and as plain UTF-8. Each way must give the same rows.
TEST_F(ProjectFileTest, Reader_ByteOrderMarksAndBarePaths) {
    const QString text = QString::fromUtf8("/My Pictures/a b.jpg\r\n\"/x/ü.jpg\",p90,5,1500\r\n/y/c.jpg\r\n");
    QByteArray utf16("\xFF\xFE", 2);
    // Each UTF-16 unit goes in low byte first, and every character here fits in one unit.
    for (QChar c : text) {
        utf16.append(char(c.unicode() & 0xFF));
        utf16.append(char(c.unicode() >> 8));
    }
    const QByteArray inputs[] = {"\xEF\xBB\xBF" + text.toUtf8(), utf16, text.toUtf8()};
    for (const QByteArray& bytes : inputs) {
        const QString file = Make("bom.txt", bytes);
        const TProjectFileContent content = ReadProjectFile(file, 2500);
        ASSERT_EQ(content.Rows.size(), 3);
        // A line with a blank and no quote is one path; missing fields take the display time setting.
        EXPECT_EQ(content.Rows[0], (TProjectRow{0, "/My Pictures/a b.jpg", "", "2.5"}));
        // p90 reads back as ImageIndex 3 and 1500 ms as "1.5". The two bare lines get "2.5" from
        // the 2500 passed in.
        EXPECT_EQ(content.Rows[1], (TProjectRow{3, QString::fromUtf8("/x/ü.jpg"), "5", "1.5"}));
        EXPECT_EQ(content.Rows[2], (TProjectRow{0, "/y/c.jpg", "", "2.5"}));
        EXPECT_TRUE(content.Sounds.isEmpty());
    }
}

// An unknown rotation code such as x45 becomes ImageIndex 0. Writing that row back therefore gives
// an empty rotation field, while the known p90 survives.
TEST_F(ProjectFileTest, Reader_UnknownRotationOpensAsNoneAndSavesEmpty) {
    const QString file = Make("r.qvrz", "\"/a.jpg\",x45,3,1000\r\n\"/b.jpg\",p90,3,1000\r\n");
    const TProjectFileContent content = ReadProjectFile(file, 3000);
    ASSERT_EQ(content.Rows.size(), 2);
    EXPECT_EQ(content.Rows[0].ImageIndex, 0);
    EXPECT_EQ(content.Rows[1].ImageIndex, 3);
    EXPECT_EQ(SlideLineFromRow(content.Rows[0]), "\"/a.jpg\",,3,1000");
    EXPECT_EQ(SlideLineFromRow(content.Rows[1]), "\"/b.jpg\",p90,3,1000");
}

// Bare paths of existing sound files count as sounds, not slides, so a file of only such lines
// opens with no rows.
TEST_F(ProjectFileTest, Reader_OnlySoundsGivesNoRowsAndBothSounds) {
    const QString a = Make("a.wav"), b = Make("b.wav");
    const QString file = Make("s.qvrz", (a + "\r\n" + b + "\r\n").toUtf8());
    const TProjectFileContent content = ReadProjectFile(file, 3000);
    EXPECT_TRUE(content.Rows.isEmpty());
    EXPECT_EQ(content.Sounds, QStringList({a, b}));
}

// Quotes mark a slide line, so a quoted path that ends in .mp3 is still a picture row and never a
// sound.
TEST_F(ProjectFileTest, Reader_QuotedSlideLineEndingInSoundExtensionIsASlide) {
    const QString file = Make("q.qvrz", "\"/odd/name.mp3\"\r\n");
    const TProjectFileContent content = ReadProjectFile(file, 3000);
    ASSERT_EQ(content.Rows.size(), 1);
    EXPECT_EQ(content.Rows[0].Path, "/odd/name.mp3");
    EXPECT_TRUE(content.Sounds.isEmpty());
}

// An interval that is not a whole number of milliseconds stops the read with an EQuorvaneError
// that names the line number and the bad text.
TEST_F(ProjectFileTest, Reader_BadIntervalRaises_AMissingSoundIsSetApart) {
    const QString bad = Make("bad.qvrz", "\"/a.jpg\",,1,1000\r\n\"/b.jpg\",,1,2.5s\r\n");
    try {
        ReadProjectFile(bad, 3000);
        FAIL() << "no error";
    } catch (const EQuorvaneError& e) {
        EXPECT_TRUE(e.Message().contains("Line 2")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("2.5s"));
    }
    // A missing sound file does not stop the read. It goes to MissingSounds and stays out of
    // Sounds, and the slide line still loads. A project file that does not exist raises.
    const QString missing =
        Make("m.qvrz", ("\"/a.jpg\",,1,1000\r\n" + fDir.path() + "/gone.wav\r\n").toUtf8());
    const TProjectFileContent content = ReadProjectFile(missing, 3000);
    ASSERT_EQ(content.Rows.size(), 1);
    EXPECT_TRUE(content.Sounds.isEmpty());
    EXPECT_EQ(content.MissingSounds, QStringList({fDir.path() + "/gone.wav"}));
    EXPECT_THROW(ReadProjectFile(fDir.path() + "/none.qvrz", 3000), EQuorvaneError);
}

// A path with a line break would split a line, so the writer throws and the file on disk keeps its
// earlier bytes. A target inside a missing folder throws too.
TEST_F(ProjectFileTest, Writer_RefusesLineBreakInPathAndKeepsEarlierFile) {
    const QString file = Make("keep.qvrz", "old\r\n");
    EXPECT_THROW(WriteProjectFile(file, {{0, "/a\nb.jpg", "1", "3"}}, {}), EQuorvaneError);
    EXPECT_EQ(ReadAll(file), QByteArray("old\r\n"));
    EXPECT_THROW(WriteProjectFile(fDir.path() + "/no/such/folder/p.qvrz", {}, {}), EQuorvaneError);
}

// The effect field keeps only plain digits with a value from 0 to 249, and it drops leading zeros
// ("012" gives "12"). Signs, blanks, separators, 250 and above, and values that overflow all
// become empty. 4294967297 is 2^32 + 1, which a 32-bit wrap would read as 1, and it is still
// refused.
TEST_F(ProjectFileTest, SanitizedEffectField_OnlyWholeNumbersUpTo249) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},    {"0", "0"},  {"12", "12"}, {"249", "249"}, {"250", ""},   {"-1", ""},
        {"1,2", ""}, {"1-2", ""}, {" 5", ""},   {"abc", ""},    {"012", "12"}, {"4294967297", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(SanitizedEffectField(in), QString(out)) << in;
    // In a file the bad field reads as empty.
    const QString file =
        Make("e.qvrz", "\"/a.jpg\",,\"1,2\",1000\r\n\"/b.jpg\",,300,1000\r\n\"/c.jpg\",,0,1000\r\n");
    // The quoted "1,2" on the first line is one field, so that line still parses and only its
    // effect turns empty. 300 is over 249 and reads as empty too.
    const TProjectFileContent content = ReadProjectFile(file, 3000);
    ASSERT_EQ(content.Rows.size(), 3);
    EXPECT_EQ(content.Rows[0].Transition, "");
    EXPECT_EQ(content.Rows[1].Transition, "");
    EXPECT_EQ(content.Rows[2].Transition, "0");
}

// The second argument is the effect text used when the field is empty, and the third is the
// display time in ms. A bare path takes both, while a given effect of 0 or an interval of 100 ms
// is kept over them.
TEST_F(ProjectFileTest, RowFromSlideLine_EmptyFieldsTakeTheSettings) {
    EXPECT_EQ(RowFromSlideLine("/a/b.jpg", "7", 2500), (TProjectRow{0, "/a/b.jpg", "7", "2.5"}));
    EXPECT_EQ(RowFromSlideLine("\"/a/b.jpg\",p180,,", "7", 3000), (TProjectRow{2, "/a/b.jpg", "7", "3"}));
    EXPECT_EQ(RowFromSlideLine("\"/a/b.jpg\",m90,0,100", "7", 3000),
              (TProjectRow{1, "/a/b.jpg", "0", "0.1"}));
}

// Each case lists the direction, the selection before, the resulting order of rows A to D and the
// selection after. A selected row swaps with its neighbour and its selection moves with it, and a
// row already at the edge stays put. For example, Up with B and D selected gives BADC, and the
// selection then marks positions 0 and 2, where B and D now stand.
TEST_F(ProjectFileTest, MoveSelectedRows_UpAndDownTable) {
    struct Case {
        bool up;
        std::vector<bool> selected;
        const char* order;
        std::vector<bool> after;
    } cases[] = {
        {true, {true, true, false, false}, "BACD", {true, false, false, false}},
        {true, {true, false, false, false}, "ABCD", {true, false, false, false}},
        {true, {false, true, false, true}, "BADC", {true, false, true, false}},
        {true, {false, false, false, true}, "ABDC", {false, false, true, false}},
        {false, {false, false, true, true}, "ABDC", {false, false, false, true}},
        {false, {false, false, false, true}, "ABCD", {false, false, false, true}},
        {false, {true, false, true, false}, "BADC", {false, true, false, true}},
        {false, {true, false, false, false}, "BACD", {false, true, false, false}},
    };
    for (const Case& c : cases) {
        QList<TProjectRow> rows;
        // Each row's Transition repeats its path, so the check below shows that whole rows move
        // and not just their paths. ImageIndex records the starting position.
        for (const char* p : {"A", "B", "C", "D"}) rows << TProjectRow{int(rows.size()), p, p, "1"};
        std::vector<bool> selected = c.selected;
        if (c.up)
            MoveSelectedRowsUp(rows, selected);
        else
            MoveSelectedRowsDown(rows, selected);
        QString order;
        for (const TProjectRow& r : rows) {
            order += r.Path;
            EXPECT_EQ(r.Transition, r.Path); // the whole row moves
        }
        EXPECT_EQ(order, QString(c.order));
        EXPECT_EQ(selected, c.after) << c.order;
    }
}

// Sorting reorders whole rows by path, so each row keeps its other fields.
TEST_F(ProjectFileTest, SortRowsByPath_CarriesRowDataAndIsCaseSensitive) {
    QList<TProjectRow> rows = {
        {1, "/p/c.jpg", "3", "1"}, {2, "/p/a.jpg", "1", "2"}, {3, "/p/b.jpg", "2", "3"}};
    SortRowsByPath(rows);
    EXPECT_EQ(rows[0], (TProjectRow{2, "/p/a.jpg", "1", "2"}));
    EXPECT_EQ(rows[1], (TProjectRow{3, "/p/b.jpg", "2", "3"}));
    EXPECT_EQ(rows[2], (TProjectRow{1, "/p/c.jpg", "3", "1"}));
    // The user's locale orders letters before case: a < B, and a and A still differ.
    const QLocale saved;
    // The comparison follows the default QLocale. It is set here to US English and restored at the
    // end, so other tests keep theirs.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_NE(CompareSlidePaths({0, "/p/a.jpg", "", ""}, {0, "/p/A.jpg", "", ""}), 0);
    EXPECT_LT(CompareSlidePaths({0, "/p/a.jpg", "", ""}, {0, "/p/B.jpg", "", ""}), 0);
    QList<TProjectRow> mixed = {{0, "/p/B.jpg", "", ""}, {0, "/p/a.jpg", "", ""}};
    SortRowsByPath(mixed);
    EXPECT_EQ(mixed[0].Path, "/p/a.jpg");
    QLocale::setDefault(saved);
}

// Up to 1024 bytes the text is a plain byte count. Above that it is kilobytes with two decimals,
// up to 1048576 bytes, which still reads "1024.00 KB". Beyond that it is megabytes, e.g. 5767168
// bytes is "5.50 MB".
TEST_F(ProjectFileTest, SizeText_Thresholds) {
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 byte"},           {1024, "1024 byte"},  {1536, "1.50 KB"},
        {1048576, "1024.00 KB"}, {1048577, "1.00 MB"}, {5 * 1048576 + 524288, "5.50 MB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(SizeText(bytes), QString(text)) << bytes;
}

// Milliseconds turn into the shortest seconds text (2500 gives "2.5", 3000 gives "3"), and seconds
// text turns back into milliseconds. Text that is not a number gives "0".
TEST_F(ProjectFileTest, IntervalTexts_ShortestDecimal) {
    EXPECT_EQ(SecondsTextFromMs(3000), "3");
    EXPECT_EQ(SecondsTextFromMs(2500), "2.5");
    EXPECT_EQ(SecondsTextFromMs(100), "0.1");
    EXPECT_EQ(SecondsTextFromMs(16100), "16.1");
    EXPECT_EQ(IntervalMsFromSecondsText("16.1"), "16100");
    EXPECT_EQ(IntervalMsFromSecondsText("0.1"), "100");
    EXPECT_EQ(IntervalMsFromSecondsText("junk"), "0");
}
} // namespace
