// The browser's file commands without their windows.
#include "browser/FileOperations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <set>
#include <sys/stat.h>
#include <utility>

#include "browser/FileTexts.h"
#include "platform/core/FileOps.h"
#include "platform/core/Paths.h"
#include "platform/core/SafeReplace.h"
#include "platform/core/TextCodec.h"
#include "show/LangChanger.h"
#include "show/Overlays.h"

namespace {

using TFileId = std::pair<dev_t, ino_t>;

// The name exists in the folder: a file, a folder or a link (even one that leads nowhere).
bool NameTaken(const QString& path) {
    // Uses lstat, not stat, so a symbolic link whose target is missing still counts as taking the
    // name. Any lstat failure, including one caused by a folder that cannot be searched, reads as
    // a free name.
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Uses stat, which follows links, so paths that reach one file through a symbolic or hard link
// give the same device and inode pair. Returns false and leaves id untouched when the path or its
// link target does not exist.
bool IdOf(const QString& path, TFileId& id) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

// "/a/b" becomes "/a/b/" and "/a/b/" stays as it is, so appending a name never doubles or drops
// the separator.
QString WithSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString TakenText(const QString& name) {
    return TranslateMessage(QStringLiteral("there is already a file named")) + QStringLiteral(" \"") + name +
           QLatin1Char('"');
}

QString NotANameText(const QString& name) {
    return QLatin1Char('"') + name + QStringLiteral("\" ") +
           TranslateMessage(QStringLiteral("is not a file name"));
}

QString GoneText() {
    return TranslateMessage(QStringLiteral("it no longer exists"));
}

// One command's run over its entries.
class TMoveCopyRun {
public:
    // The provider is held by reference, so it must outlive the run; MoveCopyFiles keeps both
    // within one call.
    TMoveCopyRun(const QString& folder, bool move, const TReplaceProvider& ask)
        : fFolder(WithSlash(folder)), fMove(move), fAsk(ask) {}

    // False when the command is cancelled.
    bool Handle(const TFileEntry& entry) {
        const QString target = fFolder + entry.Name;
        TReplaceQuestion question{entry.Path, target, entry.Name, true, {}};
        // Each pass checks the source and the target again, since a "Rename to" answer or another
        // process may have changed them. The loop ends only by a return; each continue comes back
        // with question.Problem set for the provider.
        for (;;) {
            // A source that has vanished is recorded as a failure and does not cancel anything:
            // the run goes on with the next entry.
            if (!NameTaken(entry.Path)) return Fail(entry.Path, GoneText());
            if (!NameTaken(target)) {
                // Put is called with overwrite off, so a name taken after the check above comes
                // back as NameTaken and falls through to the question.
                const FileOps::TResult r = Put(entry.Path, target, false);
                // Taken since the look above: a clash like any other.
                if (r.Status != FileOps::TStatus::NameTaken) return Record(entry.Path, target, r);
            }
            TFileId id;
            // True when the existing target is a file this run wrote. Example: entries "/a/x.jpg"
            // and "/b/x.jpg" into "/c": the first writes "/c/x.jpg"; the second finds that name
            // taken by its own run, so neither "All" nor the provider may overwrite it.
            const bool wroteIt = IdOf(target, id) && fWritten.count(id) > 0;
            // After "All", a file the run did not write is overwritten without asking; a file it
            // wrote still goes to the provider, with MayOverwrite off.
            if (fAll && !wroteIt) return Overwrite(entry.Path, target);
            question.MayOverwrite = !wroteIt;
            const TReplaceAnswer answer = fAsk(question);
            switch (answer.Result) {
            case mrOk:
            case mrAll:
                // Not offered over a file of this command's own: then it counts as Skip.
                if (wroteIt) return true;
                if (answer.Result == mrAll) fAll = true;
                return Overwrite(entry.Path, target);
            // The typed name is checked first. A name that is not plain or is already taken goes
            // back to the provider with the problem, and with the name filled in so it can be
            // corrected. The Put that follows still has overwrite off, so a name taken in between
            // is asked about again.
            case mrRetry: {
                question.NewName = answer.NewName;
                question.Problem = NewNameProblem(fFolder, answer.NewName);
                if (!question.Problem.isEmpty()) continue;
                const QString renamed = fFolder + answer.NewName;
                const FileOps::TResult r = Put(entry.Path, renamed, false);
                if (r.Status != FileOps::TStatus::NameTaken) return Record(entry.Path, renamed, r);
                question.Problem = TakenText(answer.NewName);
                continue;
            }
            // Skips this entry; no failure is recorded for it.
            case mrIgnore:
                return true;
            // Cancel, and any result not listed above, stops the whole run; entries already
            // handled stay moved or copied.
            default:
                fOutcome.Cancelled = true;
                return false;
            }
        }
    }

    TMoveCopyOutcome Outcome() const { return fOutcome; }

private:
    FileOps::TResult Put(const QString& source, const QString& target, bool overwrite) {
        return fMove ? FileOps::MoveFile(source, target, overwrite)
                     : FileOps::CopyFile(source, target, overwrite);
    }

    bool Overwrite(const QString& source, const QString& target) {
        return Record(source, target, Put(source, target, true));
    }

    // A target written by an operation that then failed is still listed in Written and in
    // fWritten, so a later entry cannot overwrite it. Moved lists only successful moves, so the
    // caller can follow the files that changed place.
    bool Record(const QString& source, const QString& target, const FileOps::TResult& r) {
        if (r.TargetWritten) {
            fOutcome.Written << target;
            TFileId id;
            if (IdOf(target, id)) fWritten.insert(id);
        }
        if (r.Ok()) {
            if (fMove) fOutcome.Moved << qMakePair(source, target);
            return true;
        }
        if (r.Status == FileOps::TStatus::NameTaken)
            return Fail(source, TakenText(QFileInfo(target).fileName()));
        if (r.Status == FileOps::TStatus::SameFile)
            return Fail(source, TranslateMessage(QStringLiteral("the target is the file itself")));
        return Fail(source, r.Reason);
    }

    // Returns true so that Handle goes on to the next entry; only a cancel returns false.
    bool Fail(const QString& path, const QString& reason) {
        fOutcome.Failures << TFileFailure{path, reason};
        return true;
    }

    QString fFolder;
    bool fMove;
    const TReplaceProvider& fAsk;
    // Set by the first "All" answer and kept for the rest of the run.
    bool fAll = false;
    // The files this command wrote, by device and inode, whatever path leads to them.
    std::set<TFileId> fWritten;
    TMoveCopyOutcome fOutcome;
};

} // namespace

// Relative paths are refused so that the target never depends on the process's working directory.
// QFileInfo::isDir follows links, so a link to a folder is accepted.
QString TargetFolderProblem(const QString& folder) {
    if (folder.isEmpty() || !folder.startsWith(QLatin1Char('/')))
        return TranslateMessage(
            QStringLiteral("Please enter the full path of a folder, starting with \"/\"."));
    if (!QFileInfo(folder).isDir())
        return TranslateMessage(QStringLiteral("This folder does not exist:")) + QLatin1Char(' ') + folder;
    return {};
}

// A NUL would cut the name short when it is encoded for the system calls. "." and ".." name the
// folder itself or its parent, not a file inside it.
bool IsPlainFileName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

TMoveCopyOutcome MoveCopyFiles(const QList<TFileEntry>& entries, const QString& folder, bool move,
                               const TReplaceProvider& ask) {
    TMoveCopyRun run(folder, move, ask);
    // With an unusable folder, every entry gets the same failure and the provider is never asked.
    if (const QString problem = TargetFolderProblem(folder); !problem.isEmpty()) {
        TMoveCopyOutcome outcome;
        for (const TFileEntry& entry : entries) outcome.Failures << TFileFailure{entry.Path, problem};
        return outcome;
    }
    // Entries are handled in their given order; the break after a cancel leaves the remaining
    // entries untouched and not listed in Failures.
    for (const TFileEntry& entry : entries)
        if (!run.Handle(entry)) break;
    return run.Outcome();
}

// Checks only the moment of the call; callers still use a move or copy that does not overwrite, so
// a name taken afterwards is refused there.
QString NewNameProblem(const QString& folder, const QString& name) {
    if (!IsPlainFileName(name)) return NotANameText(name);
    if (NameTaken(WithSlash(folder) + name)) return TakenText(name);
    return {};
}

bool RenameInFolder(const QString& path, const QString& newName, QString* newPath, QString* reason) {
    const QString target = Paths::ExtractFilePath(path) + newName;
    // newPath is set before any check, so the caller gets the intended path even when the rename
    // is refused.
    if (newPath) *newPath = target;
    auto refuse = [&](const QString& why) {
        if (reason) *reason = why;
        return false;
    };
    // Renaming to the same name counts as success and comes before the existence check, so it
    // succeeds even for a file that has vanished.
    if (target == path) return true;
    if (!NameTaken(path)) return refuse(GoneText());
    if (const QString problem = NewNameProblem(Paths::ExtractFilePath(path), newName); !problem.isEmpty())
        return refuse(problem);
    const FileOps::TResult r = FileOps::MoveFile(path, target, false);
    if (r.Ok()) return true;
    return refuse(r.Status == FileOps::TStatus::NameTaken ? TakenText(newName) : r.Reason);
}

QString HistoryFileName() {
    return Paths::DataFolder() + QStringLiteral("history.txt");
}

bool ReadHistory(const QString& fileName, QStringList& history, QString* error) {
    // Cleared first, so after a read error the caller holds an empty history, never a stale one.
    // Empty lines are dropped below.
    history.clear();
    if (!QFileInfo::exists(fileName)) return true;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("Cannot read \"%1\": %2.").arg(fileName, file.errorString());
        return false;
    }
    for (const QString& line : TextCodec::SplitLines(TextCodec::Decode(file.readAll())))
        if (!line.isEmpty()) history << line;
    return true;
}

bool WriteHistory(const QString& fileName, const QStringList& history, QString* error) {
    struct stat st {};
    // A history the user made read-only stays as it is; the mode decides, since root could write anyway.
    if (::stat(QFile::encodeName(fileName).constData(), &st) == 0 && (st.st_mode & 0222) == 0) return true;
    QStringList lines;
    // A line with a line break or NUL is dropped, since it would read back as several folders or
    // as a cut-off one.
    for (const QString& line : history)
        if (!TextCodec::HasLineBreakOrNul(line)) lines << line;
    // A failure of mkpath is not checked here; it shows up as the error from SafeReplaceFile.
    QDir().mkpath(QFileInfo(fileName).path());
    return SafeReplaceFile(fileName, TextCodec::EncodeAnsiLines(lines), error);
}

// Example: one path "/p/a.jpg" gives "... delete the file, /p/a.jpg ?", and three paths give "...
// delete these 3 files ?". An empty list takes the plural branch with 0.
QString DeleteQuestion(const QStringList& paths) {
    QString text = TranslateMessage(QStringLiteral("Are you sure you want to delete")) + QLatin1Char(' ');
    if (paths.size() == 1)
        return text + TranslateMessage(QStringLiteral("the file")) + QStringLiteral(", ") + paths.first() +
               QStringLiteral(" ?");
    return text + TranslateMessage(QStringLiteral("these")) + QLatin1Char(' ') +
           QString::number(paths.size()) + QLatin1Char(' ') + TranslateMessage(QStringLiteral("files")) +
           QStringLiteral(" ?");
}

// A blank line separates the heading from the lines of "path: reason".
QString FailureMessage(const QString& heading, const QList<TFileFailure>& failures) {
    QString text = TranslateMessage(heading) + QLatin1Char('\n');
    for (const TFileFailure& f : failures)
        text += QLatin1Char('\n') + f.Path + QStringLiteral(": ") + f.Reason;
    return text;
}

// Example: two entries give the subject "2 Files"; a single entry named "é.jpg" adds "--utf8" in
// front of "--subject". The scan stops at the first argument that is not ASCII, so "--utf8" is
// added at most once.
QStringList EmailArguments(const QList<TFileEntry>& entries) {
    QStringList arguments{QStringLiteral("--subject"),
                          entries.size() == 1 ? entries.first().Name
                                              : QString::number(entries.size()) + QStringLiteral(" Files")};
    for (const TFileEntry& entry : entries)
        arguments << QStringLiteral("--attach") << QFileInfo(entry.Path).absoluteFilePath();
    for (const QString& argument : arguments) {
        const bool ascii =
            std::all_of(argument.begin(), argument.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (!ascii) {
            arguments.prepend(QStringLiteral("--utf8"));
            break;
        }
    }
    return arguments;
}

TInfoTexts InfoTexts(const QString& path, const TIOParams& params, qint64 fileSize,
                     const QDateTime& modified) {
    const QFileInfo info(path);
    const QSize shown = ShownPictureSize(params);
    const int bits = params.BitsPerSample * params.SamplesPerPixel;
    TInfoTexts t;
    t.ImageName = info.fileName();
    t.Location = info.absolutePath();
    t.Type = FileTypeText(params.FileType);
    t.ImageSize = QStringLiteral("%1 x %2 pixel").arg(shown.width()).arg(shown.height());
    t.Dpi = QStringLiteral("%1 x %2 dpi").arg(params.DpiX).arg(params.DpiY);
    t.NoColors = ColorCountText(bits) + QStringLiteral(" (%1bits/pixel)").arg(bits);
    t.FileSize = FileSizeText(fileSize);
    t.FileDate = DateTimeText(modified);
    return t;
}
