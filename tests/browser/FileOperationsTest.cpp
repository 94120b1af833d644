// The browser's file commands without windows: the move/copy loop on temporary folders with scripted answers
// of the replace dialog, renaming in place, the history file, and the texts of the colour count, the mail
// program's arguments and the information dialog.
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestFiles.h"
#include "browser/FileOperations.h"
#include "browser/FileTexts.h"
#include "platform/core/FileOps.h"
#include "show/Overlays.h"

namespace {

// The replace dialog's answers in order (Cancel once they run out), and every question it was shown.
struct TScript {
    // Consumed from the front, one per question.
    QList<TReplaceAnswer> Answers;
    QList<TReplaceQuestion> Asked;
    // The provider keeps a pointer to this script, so the script must outlive every call of the
    // function it returns.
    TReplaceProvider Provider() {
        return [this](const TReplaceQuestion& q) {
            Asked << q;
            // Cancel with an empty name once no answers are left.
            return Answers.isEmpty() ? TReplaceAnswer{mrCancel, {}} : Answers.takeFirst();
        };
    }
};

// Installs a FileOps hook for one scope and removes it when the scope ends, even when an assertion
// returns early.
struct THookGuard {
    explicit THookGuard(FileOps::THook hook) { FileOps::SetHook(std::move(hook)); }
    ~THookGuard() { FileOps::SetHook({}); }
};

// A file that was only renamed, or left alone, keeps its inode; a rewritten copy gets a new one.
ino_t InodeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_ino;
}

// Whole seconds only, which is as fine as the times Make sets.
time_t MtimeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mtim.tv_sec;
}

// Each test gets empty "src" and "dst" folders in a new temporary folder.
class MoveCopyLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(fDir.path()).mkdir("src"));
        ASSERT_TRUE(QDir(fDir.path()).mkdir("dst"));
    }
    QString Src(const QString& name = {}) const { return fDir.path() + "/src/" + name; }
    QString Dst(const QString& name = {}) const { return fDir.path() + "/dst/" + name; }
    // A file whose content is its own name and origin, so every file is told apart by its bytes.
    void Make(const QString& path, time_t modified = 0) {
        ASSERT_TRUE(WriteAll(path, path.toUtf8()));
        if (modified != 0) {
            const struct timespec times[2] = {{modified, 0}, {modified, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        }
    }
    // Pairs each path with its bare file name, the name the command writes under.
    QList<TFileEntry> Entries(const QStringList& paths) const {
        QList<TFileEntry> entries;
        for (const QString& p : paths) entries << TFileEntry{p, QFileInfo(p).fileName()};
        return entries;
    }
    // The target is "dst" unless a folder is given.
    TMoveCopyOutcome Run(const QStringList& paths, bool move, const QString& folder = {}) {
        return MoveCopyFiles(Entries(paths), folder.isEmpty() ? Dst() : folder, move, fScript.Provider());
    }
    // Lists files only, hidden and system ones included, sorted by name; folders such as "dst/a"
    // are not listed.
    QStringList Files(const QString& folder) const {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    QTemporaryDir fDir;
    TScript fScript;
};

// Moving a, b and c, where b already exists in dst. Skip leaves b and moves c, while Cancel stops
// before c. Neither counts as a failure.
TEST_F(MoveCopyLoopTest, MoveThreeWithTheSecondClashing_SkipGoesOnAndCancelStops) {
    for (int answer : {int(mrIgnore), int(mrCancel)}) {
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) Make(Src(name));
        Make(Dst("b.jpg"));
        // One answer queued and no questions recorded yet.
        fScript = {{{answer, {}}}, {}};
        const TMoveCopyOutcome outcome = Run({Src("a.jpg"), Src("b.jpg"), Src("c.jpg")}, true);
        ASSERT_EQ(fScript.Asked.size(), 1) << answer;
        EXPECT_EQ(fScript.Asked[0].Source, Src("b.jpg"));
        EXPECT_EQ(fScript.Asked[0].Target, Dst("b.jpg"));
        EXPECT_EQ(fScript.Asked[0].NewName, "b.jpg");
        EXPECT_TRUE(fScript.Asked[0].MayOverwrite);
        EXPECT_TRUE(outcome.Failures.isEmpty()) << answer; // the user's choice is no failure
        // The dst copy of b is never touched, whatever the answer.
        EXPECT_EQ(ReadAll(Dst("b.jpg")), Dst("b.jpg").toUtf8());
        if (answer == mrIgnore) {
            EXPECT_FALSE(outcome.Cancelled);
            // After Skip, only b is left in src, and Moved lists the two pairs that moved, in
            // order.
            EXPECT_EQ(Files(Src()), QStringList{"b.jpg"});
            EXPECT_EQ(Files(Dst()), QStringList({"a.jpg", "b.jpg", "c.jpg"}));
            EXPECT_EQ(ReadAll(Dst("c.jpg")), Src("c.jpg").toUtf8());
            EXPECT_EQ(outcome.Moved, (QList<QPair<QString, QString>>{{Src("a.jpg"), Dst("a.jpg")},
                                                                     {Src("c.jpg"), Dst("c.jpg")}}));
        } else {
            EXPECT_TRUE(outcome.Cancelled);
            // After Cancel, a has already moved; b and c stay in src.
            EXPECT_EQ(Files(Src()), QStringList({"b.jpg", "c.jpg"}));
            EXPECT_EQ(Files(Dst()), QStringList({"a.jpg", "b.jpg"}));
        }
        // Both folders are emptied, so the Cancel round starts as the Skip round did.
        for (const QString& f : Files(Src())) QFile::remove(Src(f));
        for (const QString& f : Files(Dst())) QFile::remove(Dst(f));
    }
}

// Retry with a name writes the file under that name and leaves the clashing file as it was. When
// moving, the source is then removed.
TEST_F(MoveCopyLoopTest, RenameToWritesTheNewNameAndLeavesTheClashingFile) {
    for (bool move : {false, true}) {
        Make(Src("a.jpg"));
        Make(Dst("a.jpg"));
        fScript = {{{mrRetry, "x.jpg"}}, {}};
        const TMoveCopyOutcome outcome = Run({Src("a.jpg")}, move);
        EXPECT_TRUE(outcome.Failures.isEmpty());
        EXPECT_EQ(ReadAll(Dst("x.jpg")), Src("a.jpg").toUtf8()) << move;
        EXPECT_EQ(ReadAll(Dst("a.jpg")), Dst("a.jpg").toUtf8()) << move;
        EXPECT_EQ(QFileInfo::exists(Src("a.jpg")), !move);
        EXPECT_EQ(outcome.Written, QStringList{Dst("x.jpg")});
        // Removed so the move round sees the same folder as the copy round.
        QFile::remove(Dst("x.jpg"));
    }
}

// Each rejected name brings the question back with the same target, the typed name and a problem
// text. The final Skip ends it, with nothing written anywhere.
TEST_F(MoveCopyLoopTest, RenameToATakenOrUnplainNameAsksAgainAndWritesNothing) {
    Make(Src("a.jpg"));
    Make(Dst("a.jpg"));
    Make(Dst("taken.jpg"));
    // The folder "a" makes "a/b.jpg" point into a real folder, so that name is rejected by its
    // form and not by a missing folder.
    ASSERT_TRUE(QDir(Dst()).mkdir("a"));
    const QStringList names = {"taken.jpg", "", "../x.jpg", "a/b.jpg", ".", ".."};
    for (const QString& name : names) fScript.Answers << TReplaceAnswer{mrRetry, name};
    fScript.Answers << TReplaceAnswer{mrIgnore, {}};
    const TMoveCopyOutcome outcome = Run({Src("a.jpg")}, false);
    // One first question plus one more for each of the six bad names.
    ASSERT_EQ(fScript.Asked.size(), names.size() + 1);
    EXPECT_TRUE(fScript.Asked[0].Problem.isEmpty());
    for (int i = 0; i < names.size(); ++i) {
        const TReplaceQuestion& again = fScript.Asked[i + 1];
        EXPECT_EQ(again.NewName, names[i]) << "the name is kept for correcting";
        EXPECT_EQ(again.Target, Dst("a.jpg"));
        EXPECT_FALSE(again.Problem.isEmpty()) << names[i].toStdString();
    }
    // A taken name is refused with a problem that names it.
    EXPECT_TRUE(fScript.Asked[1].Problem.contains("taken.jpg"));
    EXPECT_TRUE(outcome.Written.isEmpty());
    EXPECT_EQ(Files(Dst()), QStringList({"a.jpg", "taken.jpg"}));
    EXPECT_EQ(ReadAll(Dst("taken.jpg")), Dst("taken.jpg").toUtf8());
    // "../x.jpg" would have landed in the temporary folder itself, and nothing did.
    EXPECT_TRUE(QDir(fDir.path()).entryList({"x.jpg"}).isEmpty());
}

// All at the first clash overwrites b and c too without asking, and each copy keeps its source's
// modification time.
TEST_F(MoveCopyLoopTest, AllOverwritesEveryLaterClashWithoutAskingAndKeepsModificationTimes) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        Make(Src(name), 1100000000);
        Make(Dst(name));
    }
    fScript = {{{mrAll, {}}}, {}};
    const TMoveCopyOutcome outcome = Run({Src("a.jpg"), Src("b.jpg"), Src("c.jpg")}, false);
    EXPECT_EQ(fScript.Asked.size(), 1);
    EXPECT_TRUE(outcome.Failures.isEmpty());
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        EXPECT_EQ(ReadAll(Dst(name)), Src(name).toUtf8()) << name;
        EXPECT_EQ(MtimeOf(Dst(name)), 1100000000) << name;
    }
}

// Targets reached through the source's own folder, or through a link to it, are the same files.
// Even after OK or All, nothing is deleted, moved or rewritten, and each such file is reported as
// a failure.
TEST_F(MoveCopyLoopTest, TheSameFileThroughItsOwnOrALinkedFolderIsLeftAloneAndNotDeleted) {
    ASSERT_EQ(
        ::symlink(QFile::encodeName(Src()).constData(), QFile::encodeName(fDir.path() + "/link").constData()),
        0);
    struct TCase {
        QString folder;
        int answer;
    };
    const QString own = fDir.path() + "/src", linked = fDir.path() + "/link";
    // Each folder is tried with both OK and All.
    const TCase cases[] = {{own, mrOk}, {own, mrAll}, {linked, mrOk}, {linked, mrAll}};
    Make(Src("a.jpg"));
    Make(Src("b.jpg"));
    const ino_t inode = InodeOf(Src("a.jpg"));
    for (const TCase& c : cases) {
        fScript = {{{c.answer, {}}}, {}};
        const TMoveCopyOutcome outcome = Run({Src("a.jpg"), Src("b.jpg")}, true, c.folder);
        // After All the second one is not asked about, and is left alone just the same.
        EXPECT_EQ(fScript.Asked.size(), c.answer == mrAll ? 1 : 2) << c.folder.toStdString();
        EXPECT_EQ(fScript.Asked[0].Target, c.folder + "/a.jpg");
        EXPECT_TRUE(outcome.Moved.isEmpty());
        // The same inode and the same bytes show a.jpg was neither replaced nor copied onto
        // itself.
        EXPECT_EQ(InodeOf(Src("a.jpg")), inode);
        EXPECT_EQ(ReadAll(Src("a.jpg")), Src("a.jpg").toUtf8());
        EXPECT_EQ(Files(Src()), QStringList({"a.jpg", "b.jpg"}));
        // Asked to overwrite a file with itself, the command says it did not.
        ASSERT_FALSE(outcome.Failures.isEmpty());
        EXPECT_EQ(outcome.Failures[0].Path, Src("a.jpg"));
        EXPECT_EQ(outcome.Failures[0].Reason, "the target is the file itself");
    }
}

// Two sources named x.jpg: the first is copied into dst, and the second then clashes with it. The
// question shows MayOverwrite false, and the first copy stays whether the answer is Skip or OK,
// and whether or not All was chosen earlier.
TEST_F(MoveCopyLoopTest, AFileThisCommandWroteIsNeverOverwrittenByALaterOne) {
    // Two favourites of one name from two folders, with All chosen at an earlier clash or not, answered with
    // Skip, or with an OK that reaches the command although the dialog does not offer it.
    ASSERT_TRUE(QDir(fDir.path()).mkdir("other"));
    const QString second = fDir.path() + "/other/x.jpg";
    for (bool allEarlier : {false, true}) {
        for (int answer : {int(mrIgnore), int(mrOk)}) {
            Make(Src("x.jpg"));
            Make(second);
            QStringList paths = {Src("x.jpg"), second};
            fScript = {{{answer, {}}}, {}};
            if (allEarlier) {
                Make(Src("first.jpg"));
                Make(Dst("first.jpg"));
                paths.prepend(Src("first.jpg"));
                // The All answer goes to the first.jpg clash, which comes before the two x.jpg
                // files.
                fScript.Answers.prepend({mrAll, {}});
            }
            const TMoveCopyOutcome outcome = Run(paths, false);
            // The first x.jpg is copied without a question, so only the second x.jpg is asked
            // about.
            ASSERT_EQ(fScript.Asked.size(), allEarlier ? 2 : 1);
            const TReplaceQuestion& asked = fScript.Asked.last();
            EXPECT_EQ(asked.Source, second) << allEarlier;
            EXPECT_FALSE(asked.MayOverwrite) << allEarlier;
            EXPECT_EQ(ReadAll(Dst("x.jpg")), Src("x.jpg").toUtf8()) << allEarlier << answer;
            EXPECT_EQ(ReadAll(second), second.toUtf8());
            for (const QString& f : Files(Dst())) QFile::remove(Dst(f));
        }
    }
}

// The hook creates the target at the last step, after any check for an existing file. The command
// must still treat this as a clash and ask, not overwrite.
TEST_F(MoveCopyLoopTest, AFileMadeAtTheTargetJustBeforeThePutInPlaceIsAClash) {
    Make(Src("a.jpg"));
    THookGuard hook([&](FileOps::TStep step, int) {
        if (step == FileOps::TStep::PutInPlace && !QFileInfo::exists(Dst("a.jpg"))) {
            EXPECT_TRUE(WriteAll(Dst("a.jpg"), "appeared"));
        }
        // 0 lets the step go on; the next test returns an error number instead to make a step
        // fail.
        return 0;
    });
    fScript = {{{mrIgnore, {}}}, {}};
    const TMoveCopyOutcome outcome = Run({Src("a.jpg")}, true);
    ASSERT_EQ(fScript.Asked.size(), 1);
    EXPECT_EQ(fScript.Asked[0].Target, Dst("a.jpg"));
    EXPECT_EQ(ReadAll(Dst("a.jpg")), QByteArray("appeared"));
    EXPECT_EQ(Files(Src()), QStringList{"a.jpg"});
    EXPECT_EQ(Files(Dst()), QStringList{"a.jpg"});
}

// A chosen step of the first file fails once with ENOSPC. No partial target is left, the source
// stays whole, the reason is listed, and the second file is still handled.
TEST_F(MoveCopyLoopTest, AFailedCopyOrRenameLeavesNoTargetKeepsTheSourceAndIsListed) {
    struct TCase {
        const char* name;
        FileOps::TStep step;
        int call;
        bool move;
    };
    const TCase cases[] = {{"copy, after the first chunk", FileOps::TStep::Write, 1, false},
                           {"copy, putting it in place", FileOps::TStep::PutInPlace, 0, false},
                           {"move, the rename", FileOps::TStep::PutInPlace, 0, true}};
    // 3 << 20 bytes (3 MiB), large enough that the first case's call 1 of the Write step comes
    // after an earlier write.
    const QByteArray big(3 << 20, 'p');
    for (const TCase& c : cases) {
        ASSERT_TRUE(WriteAll(Src("a.jpg"), big));
        Make(Src("b.jpg"));
        // The first file fails; the command goes on with the second.
        bool failed = false;
        THookGuard hook([&](FileOps::TStep step, int call) {
            // Only the first matching call fails, so b.jpg goes through normally.
            if (failed || step != c.step || call != c.call) return 0;
            failed = true;
            return ENOSPC;
        });
        const TMoveCopyOutcome outcome = Run({Src("a.jpg"), Src("b.jpg")}, c.move);
        ASSERT_EQ(outcome.Failures.size(), 1) << c.name;
        EXPECT_EQ(outcome.Failures[0].Path, Src("a.jpg"));
        EXPECT_EQ(outcome.Failures[0].Reason, FileOps::ErrnoText(ENOSPC));
        EXPECT_EQ(Files(Dst()), QStringList{"b.jpg"}) << c.name;
        EXPECT_EQ(ReadAll(Src("a.jpg")), big) << c.name;
        // When moving, b.jpg has left src; when copying, both files remain.
        EXPECT_EQ(Files(Src()), c.move ? QStringList{"a.jpg"} : QStringList({"a.jpg", "b.jpg"})) << c.name;
        QFile::remove(Dst("b.jpg"));
    }
}

// A blank name, a relative path, a missing folder and a file are all unusable targets. Each gives
// one failure, no question, and no change to the source.
TEST_F(MoveCopyLoopTest, AnUnusableTargetFolderOrAVanishedSourceDoesNothingAndSaysWhy) {
    Make(Src("a.jpg"));
    for (const QString& folder : {QString(" "), QString("dst"), Dst("missing"), Src("a.jpg")}) {
        EXPECT_FALSE(TargetFolderProblem(folder).isEmpty()) << folder.toStdString();
        const TMoveCopyOutcome outcome =
            MoveCopyFiles(Entries({Src("a.jpg")}), folder, true, fScript.Provider());
        EXPECT_EQ(outcome.Failures.size(), 1) << folder.toStdString();
    }
    EXPECT_TRUE(TargetFolderProblem("").contains("full path"));
    EXPECT_TRUE(TargetFolderProblem(Dst()).isEmpty());
    EXPECT_EQ(Files(Src()), QStringList{"a.jpg"});
    EXPECT_TRUE(fScript.Asked.isEmpty());

    // The missing first source is reported, and the command still moves a.jpg.
    const TMoveCopyOutcome outcome = Run({Src("gone.jpg"), Src("a.jpg")}, true);
    ASSERT_EQ(outcome.Failures.size(), 1);
    EXPECT_EQ(outcome.Failures[0].Path, Src("gone.jpg"));
    EXPECT_EQ(outcome.Failures[0].Reason, "it no longer exists");
    EXPECT_EQ(Files(Dst()), QStringList{"a.jpg"});
}

// Taken names, empty names, and names with a path part or "..", are refused with a reason and both
// files kept. A plain name with a space renames the same file, with the same inode.
TEST_F(MoveCopyLoopTest, RenameInPlaceRefusesATakenOrUnplainNameAndKeepsBothFiles) {
    Make(Src("a.jpg"));
    Make(Src("b.jpg"));
    QString newPath, reason;
    for (const QString& name :
         {QString("b.jpg"), QString(""), QString("../a.jpg"), QString("x/a.jpg"), QString("..")}) {
        EXPECT_FALSE(RenameInFolder(Src("a.jpg"), name, &newPath, &reason)) << name.toStdString();
        EXPECT_FALSE(reason.isEmpty());
    }
    EXPECT_EQ(Files(Src()), QStringList({"a.jpg", "b.jpg"}));
    EXPECT_EQ(ReadAll(Src("b.jpg")), Src("b.jpg").toUtf8());
    const ino_t inode = InodeOf(Src("a.jpg"));
    ASSERT_TRUE(RenameInFolder(Src("a.jpg"), "c d.jpg", &newPath, &reason)) << reason.toStdString();
    EXPECT_EQ(newPath, Src("c d.jpg"));
    EXPECT_EQ(InodeOf(newPath), inode);
    EXPECT_EQ(Files(Src()), QStringList({"b.jpg", "c d.jpg"}));
}

// A missing file reads as an empty history without failing. Reading accepts UTF-8 with or without
// a BOM, Windows-1252 and UTF-16 with a BOM, and drops empty lines. Writing uses UTF-8 and CRLF; a
// read-only file is left as it was without failing.
TEST(MoveCopyHistory, ReadsEveryEncodingWritesUtf8InOneStepAndLeavesAReadOnlyFileAlone) {
    QTemporaryDir dir;
    const QString file = dir.filePath("data/history.txt");
    QStringList history;
    QString error;
    EXPECT_TRUE(ReadHistory(file, history, &error));
    EXPECT_TRUE(history.isEmpty());

    ASSERT_TRUE(QDir(dir.path()).mkdir("data"));
    const struct {
        QByteArray bytes;
        QStringList lines;
    } reads[] = {
        {"\xEF\xBB\xBF/photos/caf\xC3\xA9\r\n/b\r\n", {"/photos/caf\u00E9", "/b"}},
        {"/photos/caf\xC3\xA9\n\n/b", {"/photos/caf\u00E9", "/b"}},
        {"/photos/caf\xE9\r\n", {"/photos/caf\u00E9"}}, // Windows-1252
        {QByteArray("\xFF\xFE/\0x\0\r\0\n\0", 10), {"/x"}},
    };
    for (const auto& r : reads) {
        ASSERT_TRUE(WriteAll(file, r.bytes));
        EXPECT_TRUE(ReadHistory(file, history, &error));
        EXPECT_EQ(history, r.lines) << r.bytes.toStdString();
    }

    ASSERT_TRUE(WriteHistory(file, {"/new", "/photos/caf\u00E9"}, &error)) << error.toStdString();
    // No BOM is written, and lines end in CRLF.
    EXPECT_EQ(ReadAll(file), QByteArray("/new\r\n/photos/caf\xC3\xA9\r\n"));

    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    // For a read-only file, writing reports success and changes nothing.
    EXPECT_TRUE(WriteHistory(file, {"/other"}, &error));
    EXPECT_EQ(ReadAll(file), QByteArray("/new\r\n/photos/caf\xC3\xA9\r\n"));

    // Any other failure is reported.
    const QString blocked = dir.filePath("blocked/history.txt");
    // A folder stands where the file should be, so the write fails and the error names the path.
    ASSERT_TRUE(QDir().mkpath(blocked)); // a folder where the file should be
    error.clear();
    EXPECT_FALSE(WriteHistory(blocked, {"/other"}, &error));
    EXPECT_TRUE(error.contains(blocked)) << error.toStdString();
}

// For 1 to 8 bits the text is 2 to the power of the bits; 16 bits gives a grouped "65,536" and 24
// bits gives "16.7M". Every other depth shown, 32 included, gives "Unknown".
TEST(FileTexts, ColorCountText) {
    const struct {
        int bits;
        const char* text;
    } cases[] = {{1, "2"},        {2, "4"},       {3, "8"},        {4, "16"},      {5, "32"},
                 {6, "64"},       {7, "128"},     {8, "256"},      {16, "65,536"}, {24, "16.7M"},
                 {32, "Unknown"}, {0, "Unknown"}, {12, "Unknown"}, {48, "Unknown"}};
    for (const auto& c : cases) EXPECT_EQ(ColorCountText(c.bits), c.text) << c.bits;
}

// One file makes its name the subject, and several make "N Files". Each path follows its own
// --attach, in the given order, and a non-ASCII name puts --utf8 first.
TEST(FileTexts, EmailArgumentsNameTheSubjectAndAttachAbsolutePathsInOrder) {
    EXPECT_EQ(EmailArguments({{"/p/a.jpg", "a.jpg"}}),
              QStringList({"--subject", "a.jpg", "--attach", "/p/a.jpg"}));
    EXPECT_EQ(
        EmailArguments(
            {{"/p/d.jpg", "d.jpg"}, {"/q/a.jpg", "a.jpg"}, {"/p/c.jpg", "c.jpg"}, {"/p/b.jpg", "b.jpg"}}),
        QStringList({"--subject", "4 Files", "--attach", "/p/d.jpg", "--attach", "/q/a.jpg", "--attach",
                     "/p/c.jpg", "--attach", "/p/b.jpg"}));
    EXPECT_EQ(
        EmailArguments({{"/p/Gr\u00FC\u00DFe.jpg", "Gr\u00FC\u00DFe.jpg"}}),
        QStringList({"--utf8", "--subject", "Gr\u00FC\u00DFe.jpg", "--attach", "/p/Gr\u00FC\u00DFe.jpg"}));
    // A name beginning with a dash stays an attachment's path, never an option.
    EXPECT_EQ(EmailArguments({{"/p/--help.jpg", "--help.jpg"}}),
              QStringList({"--subject", "--help.jpg", "--attach", "/p/--help.jpg"}));
}

// 1025 bytes gives "1.00 KB", since 1025 / 1024 = 1.0009. A time of exactly midnight shows the
// date alone, while one second later adds the long time. A file at the root has "/" as its
// location.
TEST(FileTexts, InformationLines) {
    TIOParams params;
    params.FileType = ioJPEG;
    params.OriginalWidth = 640;
    params.OriginalHeight = 480;
    params.DpiX = params.DpiY = 300;
    const QDateTime midnight(QDate(2021, 3, 4), QTime(0, 0));
    TInfoTexts t = InfoTexts("/photos/holiday/a.jpg", params, 1025, midnight);
    EXPECT_EQ(t.ImageName, "a.jpg");
    EXPECT_EQ(t.Location, "/photos/holiday");
    EXPECT_EQ(t.Type, "JPEG");
    EXPECT_EQ(t.ImageSize, "640 x 480 pixel");
    EXPECT_EQ(t.Dpi, "300 x 300 dpi");
    EXPECT_EQ(t.NoColors, "16.7M (24bits/pixel)");
    EXPECT_EQ(t.FileSize, "1.00 KB");
    EXPECT_EQ(t.FileDate, ShortDateText(midnight));
    const QDateTime later(QDate(2021, 3, 4), QTime(0, 0, 1));
    EXPECT_EQ(InfoTexts("/a.jpg", params, 1, later).FileDate,
              ShortDateText(later) + " " + LongTimeText(later));
    EXPECT_EQ(InfoTexts("/a.jpg", params, 1, later).Location, "/");
}

} // namespace
