// The slide show's window-free logic: masks, listing, sorting, list files, random order, intervals,
// switches, captions and folder-monitoring reconcile.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "TestFiles.h"
#include "platform/core/Errors.h"
#include "platform/core/Numeric.h"
#include "show/SettingsStore.h"
#include "show/SlideShow.h"

namespace {
// Creates or empties the file at path. A nonzero mtime sets both its access and modification times
// to that many seconds since the epoch, so the date-sorting test gets a known order. An ASSERT
// failure here returns only from this helper, not from the calling test.
void Touch(const QString& path, long mtime = 0) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    if (mtime) {
        utimbuf t{mtime, mtime};
        utime(QFile::encodeName(path).constData(), &t);
    }
}

TEST(SlideShow, MatchesFileMask_Table) {
    struct {
        const char* name;
        const char* masks;
        bool expected;
    } cases[] = {
        {"a.JPG", "*.jpg", true},     {"a.jpeg", "*.jpg", false},     {"a.jpeg", "*.jpg;*.jpeg", true},
        {"noext", "*.*", true},       {"img1.png", "img?.png", true}, {"img12.png", "img?.png", false},
        {"b.gif", "[a-c].gif", true}, {"d.gif", "[a-c].gif", false},  {"d.gif", "[!a-c].gif", true},
        {"x.tif", "", false},         {"x.tif", " *.tif ", true},     {"x.tiff", "*.tif", false},
    };
    // Streaming the name and masks makes a failing row identify itself in the test output.
    for (const auto& c : cases)
        EXPECT_EQ(MatchesFileMask(c.name, c.masks), c.expected) << c.name << " " << c.masks;
}

// Case is ignored in the extension. Of the video kinds tried, MKV and MP4 are showable while MPEG
// is not, and sound and text files are rejected.
TEST(SlideShow, IsShowableFile_ImagesAndThreeVideoKinds) {
    EXPECT_TRUE(IsShowableFile("/p/a.JPG"));
    EXPECT_TRUE(IsShowableFile("/p/a.png"));
    EXPECT_TRUE(IsShowableFile("/p/clip.MKV"));
    EXPECT_TRUE(IsShowableFile("/p/clip.mp4"));
    EXPECT_FALSE(IsShowableFile("/p/clip.mpeg"));
    EXPECT_FALSE(IsShowableFile("/p/song.mp3"));
    EXPECT_FALSE(IsShowableFile("/p/list.txt"));
}

// A last component that holds a dot is taken as a file, so "Photos.2020" lists its parent /data/.
// A dotless last component is a folder and gains a trailing slash.
TEST(SlideShow, ListingFolder_DottedFolderListsItsParent) {
    EXPECT_EQ(ListingFolder("/data/Photos.2020"), "/data/");
    EXPECT_EQ(ListingFolder("/data/Photos"), "/data/Photos/");
    EXPECT_EQ(ListingFolder("/data/Photos/"), "/data/Photos/");
    EXPECT_EQ(ListingFolder("/data/Photos/b.jpg"), "/data/Photos/");
}

// The tree has a.jpg, b.png and notes.doc at the top, c.jpg one level down, d.jpg two levels down,
// and a symlink sub/loop that points back at root.
TEST(SlideShow, ListFolderFiles_MaskSubfoldersAndLinkLoop) {
    QTemporaryDir dir;
    const QString root = dir.path() + "/";
    QDir().mkpath(root + "sub/deeper");
    Touch(root + "a.jpg");
    Touch(root + "b.png");
    Touch(root + "notes.doc");
    Touch(root + "sub/c.jpg");
    Touch(root + "sub/deeper/d.jpg");
    // A link back up the tree must not make the listing run forever.
    ASSERT_EQ(symlink(QFile::encodeName(root).constData(), QFile::encodeName(root + "sub/loop").constData()),
              0);

    // The flat listing returns only a.jpg and b.png. notes.doc is left out although it matches
    // "*.*", and no subfolder is entered.
    TListFolderOptions flat;
    flat.fileMask = "*.*";
    QStringList list;
    ASSERT_TRUE(ListFolderFiles(root, list, flat));
    // The listing's own order is not under test, so the list is sorted before it is compared.
    list.sort();
    EXPECT_EQ(list, QStringList({root + "a.jpg", root + "b.png"}));

    // The recursive listing with "*.jpg" yields each of the three jpg files exactly once. The loop
    // link therefore adds neither repeats nor an endless walk. The progress callback must fire at
    // least once.
    TListFolderOptions deep = flat;
    deep.includeSubfolders = true;
    deep.fileMask = "*.jpg";
    int progressCalls = 0;
    deep.progress = [&](int, const QString&) { ++progressCalls; };
    list.clear();
    ASSERT_TRUE(ListFolderFiles(root, list, deep));
    list.sort();
    EXPECT_EQ(list, QStringList({root + "a.jpg", root + "sub/c.jpg", root + "sub/deeper/d.jpg"}));
    EXPECT_GE(progressCalls, 1);

    // Dedupe adds only what the target does not hold yet.
    TListFolderOptions dedupe = flat;
    // The target already holds a.jpg. Afterwards it holds a.jpg once plus b.png, two entries in
    // all.
    dedupe.dedupe = true;
    QStringList target{root + "a.jpg"};
    ListFolderFiles(root, target, dedupe);
    EXPECT_EQ(target.count(root + "a.jpg"), 1);
    EXPECT_EQ(target.size(), 2);

    // A folder that does not exist makes the call return false.
    QStringList none;
    EXPECT_FALSE(ListFolderFiles(root + "missing/", none, flat));
    // An empty path is no folder at all, never the root of the file system.
    EXPECT_FALSE(ListFolderFiles(QString(), none, flat));
    // Neither failing call may leave entries behind in the output list.
    EXPECT_TRUE(none.isEmpty());

    // A name with a comma is listed as a line that reads back as that one file.
    Touch(root + "x.jpg,p180,7,100.jpg");
    QStringList awkward;
    ASSERT_TRUE(ListFolderFiles(root, awkward, flat));
    EXPECT_TRUE(awkward.contains("\"" + root + "x.jpg,p180,7,100.jpg\""));
    EXPECT_TRUE(none.isEmpty());
}

// CollectFolderFiles descends into subfolders without being asked, and its mask ignores case
// (b.JPG matches "*.jpg"). It joins names to a root given without a trailing slash using "/".
TEST(SlideShow, CollectFolderFiles_AllSubfoldersMaskOnFullPath) {
    QTemporaryDir dir;
    const QString root = dir.path();
    QDir().mkpath(root + "/s");
    Touch(root + "/a.jpg");
    Touch(root + "/s/b.JPG");
    Touch(root + "/s/c.txt");
    QStringList list;
    CollectFolderFiles(root, list, "*.jpg");
    list.sort();
    EXPECT_EQ(list, QStringList({root + "/a.jpg", root + "/s/b.JPG"}));
}

// Mode 0 sorts in natural order without regard to case: img1 < IMG2 < img10, and a.jpg comes
// before all of them.
TEST(SlideShow, SortSlideList_NaturalAndByDate) {
    QStringList names{"/p/img10.jpg", "/p/IMG2.jpg", "/p/img1.jpg", "/p/a.jpg"};
    SortSlideList(names, 0);
    EXPECT_EQ(names, QStringList({"/p/a.jpg", "/p/img1.jpg", "/p/IMG2.jpg", "/p/img10.jpg"}));
    // Quoted lines sort by the path they hold, among the bare ones.
    QStringList quoted{R"("/p/img3,x.jpg")", "/p/img20.jpg", R"("/p/b c.jpg")", "/p/img1.jpg,m90"};
    SortSlideList(quoted, 0);
    EXPECT_EQ(quoted,
              QStringList({R"("/p/b c.jpg")", "/p/img1.jpg,m90", R"("/p/img3,x.jpg")", "/p/img20.jpg"}));

    // Mode 1 sorts by modification time, oldest first: b (…100), then c (…200), then a (…300). The
    // ",m90" suffix on b still lets its file be found.
    QTemporaryDir dir;
    const QString a = dir.path() + "/a.jpg", b = dir.path() + "/b.jpg", c = dir.path() + "/c.jpg";
    Touch(a, 1700000300);
    Touch(b, 1700000100);
    Touch(c, 1700000200);
    QStringList byDate{a, b + ",m90", c};
    SortSlideList(byDate, 1);
    EXPECT_EQ(byDate, QStringList({b + ",m90", c, a}));
    // Mode 7 is no sorting mode, so the list keeps its order.
    QStringList unchanged{c, a, b};
    SortSlideList(unchanged, 7);
    EXPECT_EQ(unchanged, QStringList({c, a, b}));
}

// Lines end in CRLF. Image lines, including a quoted line with options, go to slides verbatim.
// Sound files go to sounds in file order with their case kept. A missing list file throws
// EQuorvaneError rather than yielding empty content.
TEST(SlideShow, ReadListFile_SoundsInFileOrderWithTheirCase) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/show.qvrz";
    ASSERT_TRUE(WriteAll(
        path, "\"/Pics/My A.jpg\",m90,5,4000\r\n/Pics/b.png\r\n/Music/Song A.MP3\r\n/Music/b.wav\r\n"));
    const TListFileContent content = ReadListFile(path);
    EXPECT_EQ(content.slides, QStringList({"\"/Pics/My A.jpg\",m90,5,4000", "/Pics/b.png"}));
    EXPECT_EQ(content.sounds, QStringList({"/Music/Song A.MP3", "/Music/b.wav"}));
    EXPECT_THROW(ReadListFile(dir.path() + "/missing.txt"), EQuorvaneError);
}

TEST(SlideShow, RandomOrder_NoRepeatInsideHistory) {
    // A fixed seed makes the sequence of picks repeatable from run to run.
    TRandom random;
    random.Seed(1234);
    // For each slide count, 60 picks are drawn, each followed by being recorded in the history.
    for (int count : {2, 5, 9}) {
        QStringList history;
        std::vector<int> picks;
        for (int i = 0; i < 60; ++i) {
            const int pick = PickRandomIndex(count, history, random);
            ASSERT_GE(pick, 0);
            ASSERT_LT(pick, count);
            AddToRandomHistory(history, pick, count);
            picks.push_back(pick);
            // With count 5, the history holds at most 4 indexes after each addition.
            EXPECT_LT(history.size(), std::min(100, count));
        }
        // Every window of `count` consecutive picks shows `count` different slides.
        for (size_t i = 0; i + size_t(count) <= picks.size(); ++i) {
            std::set<int> window(picks.begin() + long(i), picks.begin() + long(i) + count);
            EXPECT_EQ(int(window.size()), count) << "count " << count << " at " << i;
        }
    }
    // A count of 0 gives index 0 instead of failing.
    QStringList none;
    EXPECT_EQ(PickRandomIndex(0, none, random), 0);
}

// Every index is already in the history, so no draw can avoid it. The call must still end and
// return an index in range.
TEST(SlideShow, RandomOrder_GivesUpAfterBoundedRedraws) {
    TRandom random;
    random.Seed(7);
    const QStringList everything{"0", "1", "2"}; // every index is in the history
    const int pick = PickRandomIndex(3, everything, random);
    EXPECT_GE(pick, 0);
    EXPECT_LT(pick, 3);
}

// The columns are mode, slide count, music length in ms, the slide's own time, delay and result.
// In mode 1 with music, 60000 / 7 = 8571 by integer division. In mode 0, a nonzero own time beats
// the delay. Mode 1 with no music or no slides falls back to the delay. Zero or negative results
// become 1.
TEST(SlideShow, SlideInterval_Table) {
    struct {
        int mode, slides, music, own, delay, expected;
    } cases[] = {
        {1, 7, 60000, 2000, 3000, 8571},                           // music-synchronised: the music decides
        {0, 7, 60000, 2000, 3000, 2000},                           // the slide's own time wins over the delay
        {0, 7, 60000, 0, 3000, 3000},    {1, 7, 0, 0, 3000, 3000}, // no music: ordinary rules
        {1, 0, 60000, 0, 3000, 3000},    {0, 3, 0, 0, 0, 1},       // never below 1 ms
        {0, 3, 0, 0, -500, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SlideInterval(c.mode, c.slides, c.music, c.own, c.delay), c.expected);
}

// A value that is not a number, or is zero or negative for a thumb size, leaves the setting
// unchanged.
TEST(SlideShow, ApplySwitches_Table) {
    TSettings s;
    s.ShowDelay = 3000;
    s.ThumbWidth = 5;
    s.ThumbHeight = 3;
    s.Timed = false;
    s.FolderMonitor = false;
    TSwitches sw;
    ApplySwitches({"/showdelay=abc", "/thumbwidth=0", "/thumbheight=-2"}, s, sw);
    EXPECT_EQ(s.ShowDelay, 3000);
    EXPECT_EQ(s.ThumbWidth, 5);
    EXPECT_EQ(s.ThumbHeight, 3);
    // Switch names ignore case. "/Start" sets Timed, and "/EXIT", "/fullscr" and "/resume" set the
    // matching TSwitches flags.
    ApplySwitches(
        {"/ShowDelay=250", "/thumbwidth=7", "/THUMBHEIGHT=4", "/Start", "/EXIT", "/fullscr", "/resume"}, s,
        sw);
    EXPECT_EQ(s.ShowDelay, 250);
    EXPECT_EQ(s.ThumbWidth, 7);
    EXPECT_EQ(s.ThumbHeight, 4);
    EXPECT_TRUE(s.Timed);
    EXPECT_TRUE(sw.exitAtEnd && sw.fullScreen && sw.resume);
    // Numbers beyond the store's ranges take the end of the range, as a stored value would.
    ApplySwitches({"/showdelay=0", "/thumbwidth=2000", "/thumbheight=101"}, s, sw);
    EXPECT_EQ(s.ShowDelay, MinShowDelay);
    EXPECT_EQ(s.ThumbWidth, 100);
    EXPECT_EQ(s.ThumbHeight, 100);
    ApplySwitches({"/showdelay=99999999999"}, s, sw); // not a whole number of the store: kept
    EXPECT_EQ(s.ShowDelay, MinShowDelay);
    // 2147483647 is the largest int, so it parses and is then lowered to MaxShowDelay.
    ApplySwitches({"/showdelay=2147483647"}, s, sw);
    EXPECT_EQ(s.ShowDelay, MaxShowDelay);
    // The title is stored in lower case with titleSet raised. "/monitor" turns on FolderMonitor
    // and leaves file_mask ending in the three video masks.
    ApplySwitches({"/title=My Show", "/monitor"}, s, sw);
    EXPECT_TRUE(sw.titleSet);
    EXPECT_EQ(sw.title, "my show");
    EXPECT_TRUE(s.FolderMonitor);
    EXPECT_TRUE(s.file_mask.endsWith("*.avi;*.mp4;*.mkv"));
}

// An exit request needs a program ending in .scr, with any case. The argument must be "/p" (even
// with a following number), "/c:5678" or a bare upper-case "P". "/s", no argument, lower-case "p"
// and any non-.scr program do not ask to exit.
TEST(SlideShow, ScreenSaverArguments_Table) {
    struct {
        const char* program;
        QStringList args;
        bool exits;
    } cases[] = {
        {"/opt/show.scr", {"/p", "1234"}, true},
        {"/opt/show.SCR", {"/c:5678"}, true},
        {"/opt/show.scr", {"/s"}, false},
        {"/opt/show.scr", {}, false},
        {"/opt/show.scr", {"P"}, true},
        {"/opt/show.scr", {"p"}, false},
        {"/opt/show", {"/p"}, false},
        {"/opt/show.exe", {"/c"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsScreenSaverExitRequest(c.program, c.args), c.exits)
            << c.program << " " << c.args.join(' ').toStdString();
}

// The caption is the title, then the 1-based position over the count in brackets, then the path.
// Index -1 shows as 0. "%1 %2" survives unchanged, so the title is not used as a format template.
TEST(SlideShow, WindowCaption) {
    EXPECT_EQ(BuildWindowCaption("Quorvane 1.0.0.0", 2, 40, "/p/c.jpg"), "Quorvane 1.0.0.0 [3/40] /p/c.jpg");
    EXPECT_EQ(BuildWindowCaption("my show", -1, 0, "/p"), "my show [0/0] /p");
    EXPECT_EQ(BuildWindowCaption("%1 %2", 0, 1, "x"), "%1 %2 [1/1] x");
}

// In mode 1 each new file is inserted right after the current slide. Every insertion pushes the
// earlier ones down, so a, b, c end up as c, b, a at rows 3 to 5. The return value lists the added
// files in the fresh list's order.
TEST(SlideShow, ReconcileMonitoredList_Modes) {
    // Mode 1 with the current slide at index 2 of 10: a, b, c appear at 3, 4, 5 as c, b, a.
    QStringList slides;
    for (int i = 0; i < 10; ++i) slides << QString("/m/%1.jpg").arg(i);
    QStringList fresh = slides;
    fresh << "/m/a.jpg"
          << "/m/b.jpg"
          << "/m/c.jpg";
    int current = 2;
    EXPECT_EQ(ReconcileMonitoredList(slides, fresh, 1, current),
              QStringList({"/m/a.jpg", "/m/b.jpg", "/m/c.jpg"}));
    EXPECT_EQ(slides.mid(3, 3), QStringList({"/m/c.jpg", "/m/b.jpg", "/m/a.jpg"}));

    // Gone files leave; a rotated line no longer equals its path, so it is replaced by the bare path.
    QStringList shown{"/m/x.jpg", "/m/y.jpg,m90", "/m/z.jpg"};
    current = 0;
    const QStringList added = ReconcileMonitoredList(shown, {"/m/x.jpg", "/m/y.jpg"}, 0, current);
    EXPECT_EQ(added, QStringList({"/m/y.jpg"}));
    EXPECT_EQ(shown, QStringList({"/m/x.jpg", "/m/y.jpg"}));
}
} // namespace
