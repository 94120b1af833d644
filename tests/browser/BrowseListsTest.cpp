// The browser's lists without the window: what a folder listing takes, the sort keys and orders, removing
// entries by position, the favourites file, and the size and status texts.
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "TestFiles.h"
#include "browser/BrowseLists.h"
#include "browser/FileTexts.h"
#include "platform/core/Errors.h"

namespace {

class BrowseListsTest : public ::testing::Test {
protected:
    // Names may carry a subfolder, as in "u/IMG.jpg", and Names turns the joined path back into
    // exactly that text.
    QString Path(const QString& name) const { return fDir.path() + "/" + name; }
    // A file of size bytes modified at the given time (seconds since the epoch).
    void Make(const QString& name, qint64 size, time_t modified) {
        // The content is size copies of 'x', so the file on disk is exactly size bytes long; a
        // size of 0 gives an empty file.
        ASSERT_TRUE(WriteAll(Path(name), QByteArray(size, 'x')));
        // The access and the modification time both get the same value, in whole seconds.
        struct utimbuf times {
            modified, modified
        };
        // utime wants the path in the file system's local 8-bit encoding, which QFile::encodeName
        // gives.
        ASSERT_EQ(utime(QFile::encodeName(Path(name)).constData(), &times), 0);
    }
    // Cuts the folder and the slash after it: with fDir at "/tmp/x" (6 characters),
    // "/tmp/x/u/IMG.jpg".mid(7) is "u/IMG.jpg". Only meant for paths built with Path.
    QStringList Names(const QStringList& paths) const {
        QStringList names;
        for (const QString& p : paths) names << p.mid(fDir.path().size() + 1);
        return names;
    }
    // Each test gets its own temporary folder, removed with the fixture, so a listing sees only
    // the files that test made.
    QTemporaryDir fDir;
};

// Only IMG_1.JPG (an upper-case extension is accepted), b.png and alias.png, a link that reaches a
// regular file, are expected. Left out are other extensions, a hidden file, a folder and a FIFO
// with picture names, a link to nothing, and sub.jpg/inner.jpg, which shows that nothing below the
// top folder is searched.
TEST_F(BrowseListsTest, ListingTakesRegularPictureFilesOnly) {
    ASSERT_TRUE(QDir(fDir.path()).mkdir("sub.jpg"));
    for (const char* name : {"clip.avi", "IMG_1.JPG", ".hidden.jpg", "notes.txt", "b.png", "movie.mp4"})
        Make(name, 10, 1000000);
    Make("sub.jpg/inner.jpg", 10, 1000000);
    // A FIFO is not a regular file, whatever its name says.
    ASSERT_EQ(mkfifo(QFile::encodeName(Path("pipe.jpg")).constData(), 0600), 0);
    ASSERT_EQ(symlink("nowhere.jpg", QFile::encodeName(Path("dead.jpg")).constData()), 0);
    ASSERT_EQ(symlink("b.png", QFile::encodeName(Path("alias.png")).constData()), 0);
    QStringList files;
    QString error;
    ASSERT_TRUE(ListImageFiles(fDir.path(), files, &error)) << error.toStdString();
    // The listing's own order is not checked, so it is sorted before comparing.
    files.sort();
    EXPECT_EQ(Names(files), QStringList({"IMG_1.JPG", "alias.png", "b.png"}));

    // files still holds the three names from above, so an empty result shows the list is replaced,
    // not appended to.
    QTemporaryDir empty;
    ASSERT_TRUE(ListImageFiles(empty.path(), files, &error));
    EXPECT_TRUE(files.isEmpty());
    // A folder that cannot be read (here: gone) is an error with the system's reason.
    EXPECT_FALSE(ListImageFiles(Path("gone"), files, &error));
    EXPECT_TRUE(files.isEmpty());
    EXPECT_TRUE(error.contains("No such file or directory")) << error.toStdString();
}

// Each case sorts its names under one key and direction; the whole table runs under the C locale
// and under US English, so no expected order may depend on the default locale.
TEST_F(BrowseListsTest, SortOrders) {
    const time_t day = 1700000000; // the twelve files below lie within one minute of it
    struct TCase {
        const char* what;
        QStringList names;
        TSortKind kind;
        bool descending;
        QStringList expected;
    };
    // Names differing only in case: the index decides, descending is the exact reverse.
    Make("img.jpg", 5, day);
    // Ascending keeps the order given, img, u/IMG, l/Img, which sorting the full paths would not
    // give, since "l/" comes before "u/"; so the name key holds the file name alone, and these
    // three compare equal.
    ASSERT_TRUE(QDir(fDir.path()).mkdir("u"));
    ASSERT_TRUE(QDir(fDir.path()).mkdir("l"));
    Make("u/IMG.jpg", 5, day);
    Make("l/Img.jpg", 5, day);
    // Twelve files of one day.
    QStringList twelve;
    // The times are a second apart, yet the expected order is by name compared as text (d10 before
    // d2), not by time: the date key does not tell these files apart.
    for (int i = 0; i < 12; ++i) {
        Make(QString("d%1.png").arg(i), 1, day + i);
        twelve << QString("d%1.png").arg(i);
    }
    // Equal sizes, and a larger one that comes last.
    Make("big.gif", 300, day);
    Make("s1.gif", 20, day);
    Make("s2.gif", 20, day);
    // Same size as s1 and s2 but three days earlier, for the date cases.
    Make("older.bmp", 20, day - 3 * 86400);

    // In the size cases s2 and s1 are both 20 bytes: ascending keeps them as given, and descending
    // is the exact reverse of the ascending result, so s1 comes before s2 there. A file that does
    // not exist comes first ascending and last descending; by type the extensions decide (bmp,
    // gif, jpg, png).
    const TCase cases[] = {
        {"case only",
         {"img.jpg", "u/IMG.jpg", "l/Img.jpg"},
         skName,
         false,
         {"img.jpg", "u/IMG.jpg", "l/Img.jpg"}},
        {"case only, descending",
         {"img.jpg", "u/IMG.jpg", "l/Img.jpg"},
         skName,
         true,
         {"l/Img.jpg", "u/IMG.jpg", "img.jpg"}},
        {"by name", {"s2.gif", "big.gif", "older.bmp"}, skName, false, {"big.gif", "older.bmp", "s2.gif"}},
        {"twelve of one day",
         twelve,
         skDate,
         false,
         {"d0.png", "d1.png", "d10.png", "d11.png", "d2.png", "d3.png", "d4.png", "d5.png", "d6.png",
          "d7.png", "d8.png", "d9.png"}},
        {"older day first", {"s1.gif", "older.bmp"}, skDate, false, {"older.bmp", "s1.gif"}},
        {"equal sizes keep their order",
         {"s2.gif", "big.gif", "s1.gif"},
         skSize,
         false,
         {"s2.gif", "s1.gif", "big.gif"}},
        {"equal sizes swap descending",
         {"s2.gif", "big.gif", "s1.gif"},
         skSize,
         true,
         {"big.gif", "s1.gif", "s2.gif"}},
        {"by type",
         {"s1.gif", "d0.png", "older.bmp", "img.jpg"},
         skType,
         false,
         {"older.bmp", "s1.gif", "img.jpg", "d0.png"}},
        {"missing sorts first by size",
         {"s1.gif", "missing.jpg", "big.gif"},
         skSize,
         false,
         {"missing.jpg", "s1.gif", "big.gif"}},
        {"missing sorts first by date",
         {"s1.gif", "older.bmp", "missing.jpg"},
         skDate,
         false,
         {"missing.jpg", "older.bmp", "s1.gif"}},
        {"missing sorts last descending", {"missing.jpg", "s1.gif"}, skSize, true, {"s1.gif", "missing.jpg"}},
    };
    // Restored after the loop; the loop uses only EXPECT, which does not leave the test, so the
    // restore is reached.
    const QLocale saved;
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        QLocale::setDefault(locale);
        for (const TCase& c : cases) {
            QStringList paths;
            for (const QString& n : c.names) paths << Path(n);
            EXPECT_EQ(Names(SortedList(paths, c.kind, c.descending)), c.expected)
                << c.what << " in " << locale.name().toStdString();
        }
    }
    QLocale::setDefault(saved);

    // Both keys are 17 characters: a zero-padded size of 16 characters, then the entry's index.
    // The missing file's starts with '-', which sorts before every digit, so it comes first; as
    // keys[0] ends in that file's index 1, the keys come back in sorted order, not in the order
    // given.
    QList<QPair<QString, QString>> keys;
    SortedList({Path("s1.gif"), Path("missing.jpg")}, skSize, false, &keys);
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys[0].first, "-0000000000000011");
    EXPECT_EQ(keys[1].first, "00000000000000200");
    // PadIndex fills with zeros up to the width and never cuts a longer number.
    EXPECT_EQ(PadIndex(7, 3), "007");
    EXPECT_EQ(PadIndex(1234, 2), "1234");
}

// Positions refer to the list as given: 0 and 3 take the first "/a" and "/c", the repeated 3 and
// the out-of-range 9 are ignored, and the second "/a" stays, so entries go by position, not by
// value, whatever the order of the positions.
TEST_F(BrowseListsTest, RemovingByPositionTakesExactlyThoseEntries) {
    QStringList list = {"/a", "/b", "/a", "/c", "/d"};
    RemoveListEntries(list, {3, 0, 3, 9});
    EXPECT_EQ(list, QStringList({"/b", "/a", "/d"}));
}

// Each path is written in double quotes with inner quotes doubled, followed by ",,," and CRLF, in
// UTF-8, so a comma, a quote or an accented letter in a path reads back unchanged.
TEST_F(BrowseListsTest, FavoritesFile_QuotedUtf8LinesThatReadBack) {
    const QStringList favorites = {"/a,b/x.jpg", "/p/say \"hi\".jpg",
                                   QString::fromUtf8("/p/\u00e9t\u00e9 1.png"), "/p/x.jpg"};
    WriteFavoritesFile(Path("fav.qvrz"), favorites);
    EXPECT_EQ(ReadAll(Path("fav.qvrz")),
              QByteArray(
                  "\"/a,b/x.jpg\",,,\r\n\"/p/say \"\"hi\"\".jpg\",,,\r\n\"/p/\xc3\xa9t\xc3\xa9 1.png\",,,\r\n"
                  "\"/p/x.jpg\",,,\r\n"));
    EXPECT_EQ(ReadFavoritesFile(Path("fav.qvrz")).Paths, favorites);
    EXPECT_EQ(FavoriteSlideLine("/a,b/x.jpg"), "\"/a,b/x.jpg\",,,");

    // A path that would split its line is refused and the old file stays.
    EXPECT_THROW(WriteFavoritesFile(Path("fav.qvrz"), {"/p/two\nlines.jpg"}), EQuorvaneError);
    EXPECT_EQ(ReadFavoritesFile(Path("fav.qvrz")).Paths, favorites);

    // Three pictures and a sound line written by hand: the sound keeps its letter case.
    ASSERT_TRUE(QDir(fDir.path()).mkdir("Music"));
    ASSERT_TRUE(WriteAll(Path("Music/A.MP3"), "ID3"));
    ASSERT_TRUE(WriteAll(Path("hand.txt"),
                         ("/p/1.jpg\r\n/p/2.jpg\r\n" + Path("Music/A.MP3") + "\r\n/p/3.jpg\r\n").toUtf8()));
    const TFavoritesFile read = ReadFavoritesFile(Path("hand.txt"));
    EXPECT_EQ(read.Paths, QStringList({"/p/1.jpg", "/p/2.jpg", "/p/3.jpg"}));
    EXPECT_EQ(read.Sounds, QStringList({Path("Music/A.MP3")}));
}

// Up to 1024 bytes the size is given in bytes, above that in KB with two decimals up to 1048576
// (1024.00 KB), then in MB with no larger unit, so 5 GiB reads 5120.00 MB. 5LL keeps the shift in
// 64 bits, where 5 << 30 would overflow an int.
TEST(FileTexts, SizesAndTheStatusDescription) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {{0, "0 bytes"},
                 {1024, "1024 bytes"},
                 {1025, "1.00 KB"},
                 {1048576, "1024.00 KB"},
                 {1048577, "1.00 MB"},
                 {5LL << 30, "5120.00 MB"},
                 {(3LL << 30) + 5, "3072.00 MB"}};
    for (const auto& c : cases) EXPECT_EQ(FileSizeText(c.bytes), c.text) << c.bytes;

    // The depth shown is BitsPerSample times SamplesPerPixel: 8 x 3 gives 24bit.
    TIOParams params;
    params.OriginalWidth = 640;
    params.OriginalHeight = 480;
    params.BitsPerSample = 8;
    params.SamplesPerPixel = 3;
    EXPECT_EQ(PictureStatusText("/p/a.jpg", params, 1025), "/p/a.jpg (640 x 480 x 24bit, 1.00 KB)");
    params.EXIF_Orientation = 6; // shown turned
    // With orientation 6 width and height swap to 480 x 640, and 8 x 1 gives 8bit; the "%2" in the
    // path survives, so the path is never taken for a placeholder.
    params.SamplesPerPixel = 1;
    EXPECT_EQ(PictureStatusText("/p/%2.jpg", params, 10), "/p/%2.jpg (480 x 640 x 8bit, 10 bytes)");

    // The decimal separator follows the default locale: German writes 1,00 KB.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FileSizeText(1025), "1,00 KB");
    QLocale::setDefault(saved);
}

} // namespace
