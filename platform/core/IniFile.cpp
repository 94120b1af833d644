// Ini text with Windows profile-file semantics, and its atomic, merging write-back.
#include "platform/core/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/Errors.h"
#include "platform/core/FileOps.h"
#include "platform/core/SafeReplace.h"
#include "platform/core/TextCodec.h"

namespace {
// Section and key names match without regard to case, so "Main" and "MAIN" name one section.
bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Far above any settings, package or language file, far below what would hold up a start.
constexpr qint64 kMaxIniBytes = qint64(16) << 20;

// Every read failure leaves through here as EIniError, with the file name quoted and the reason
// after it.
[[noreturn]] void CannotRead(const QString& fileName, const QString& why) {
    throw EIniError(QStringLiteral("Cannot read file \"%1\". %2").arg(fileName, why));
}

// Only a regular file of a sane size is read: a pipe would wait for a writer for ever, a device such as
// /dev/zero never ends, and a huge file would take the memory of several copies of itself. Opened without
// waiting (a pipe with no writer), then judged by what was opened, not by its name.
QByteArray ReadWholeFile(const QString& fileName) {
    // O_NONBLOCK keeps open from waiting on a pipe that has no writer; the checks below then use
    // fstat on the descriptor, so they judge the object that was actually opened.
    const int fd =
        ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) CannotRead(fileName, FileOps::ErrnoText(errno) + u'.');
    struct stat st {};
    const bool opened = ::fstat(fd, &st) == 0;
    // errno is saved at once, because close below may change it before the message is built.
    const int statError = errno;
    // Every failed check closes the descriptor before throwing; the reasons are tried in order, so
    // the size message is reached only for a regular file that is too large.
    if (!opened || !S_ISREG(st.st_mode) || st.st_size > kMaxIniBytes) {
        ::close(fd);
        if (!opened) CannotRead(fileName, FileOps::ErrnoText(statError) + u'.');
        if (!S_ISREG(st.st_mode)) CannotRead(fileName, QStringLiteral("It is not a regular file."));
        CannotRead(fileName, QStringLiteral("It is too large (%1 bytes; at most %2 are read).")
                                 .arg(qint64(st.st_size))
                                 .arg(kMaxIniBytes));
    }
    QByteArray bytes;
    // The buffer is one byte larger than the size fstat gave. A buffer that fills up therefore
    // shows that the file grew, and the end is seen only when read returns 0: a 100-byte file
    // reads 100 bytes into 101, then gets 0.
    bytes.resize(qsizetype(st.st_size) + 1);
    qsizetype done = 0;
    for (;;) {
        // Growth doubles the buffer but never beyond kMaxIniBytes + 1 bytes, so a buffer that
        // fills at that size proves the file passed the limit, and the check above throws.
        if (done == bytes.size()) {
            // The file grew since it was looked at.
            if (bytes.size() > kMaxIniBytes) {
                ::close(fd);
                CannotRead(fileName,
                           QStringLiteral("It is too large (at most %1 bytes are read).").arg(kMaxIniBytes));
            }
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, kMaxIniBytes + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        // A read interrupted by a signal is retried and changes nothing.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            CannotRead(fileName, FileOps::ErrnoText(err) + u'.');
        }
        if (n == 0) break;
        done += n;
    }
    ::close(fd);
    // Drops the unused tail of the buffer, including the spare byte.
    bytes.truncate(done);
    return bytes;
}

// Blanks and control characters around lines, keys and values do not count.
QString Trim(const QString& text) {
    // Any character at or below U+0020 counts as blank, as does any Unicode space, so tabs and
    // stray control codes are stripped too; a text of blanks only becomes empty.
    qsizetype begin = 0, end = text.size();
    while (begin < end && (text[begin] <= u' ' || text[begin].isSpace())) ++begin;
    while (end > begin && (text[end - 1] <= u' ' || text[end - 1].isSpace())) --end;
    return text.mid(begin, end - begin);
}
} // namespace

TIniFile::TIniFile(const QString& fileName) : fFileName(fileName) {
    // A missing file leaves the store empty. A file that exists but cannot be read throws from
    // ReadWholeFile, so no object is made.
    if (QFileInfo::exists(fileName)) LoadFromText(TextCodec::Decode(ReadWholeFile(fileName)));
}

void TIniFile::LoadFromText(const QString& text) {
    // Loading replaces all content and forgets the recorded changes, so a later UpdateFile replays
    // none of them.
    fPreamble.clear();
    fSections.clear();
    fChanges.clear();
    QString body = text;
    // A leading U+FEFF is dropped so that the first line can still open a section.
    if (body.startsWith(QChar(0xFEFF))) body.remove(0, 1);
    for (const QString& line : TextCodec::SplitLines(body)) {
        const QString t = Trim(line);
        // A header without "]" takes the rest of the line as its name, and text after "]" is
        // ignored: "[Main] ; note" opens "Main". ToText writes the header back as "[Main]", so
        // that trailing text is lost. A repeated header makes a second Section, which FindSection
        // never reaches.
        if (t.startsWith(u'[')) {
            qsizetype close = t.indexOf(u']');
            QString name = Trim(close < 0 ? t.mid(1) : t.mid(1, close - 1));
            fSections.push_back(Section{name, {}, {}, false});
            continue;
        }
        // Lines before the first section, comments, and lines with no "=" or with "=" first (eq is
        // -1 or 0) are stored raw as the whole untrimmed line. They are written back exactly as
        // they came.
        std::vector<Entry>& target = fSections.empty() ? fPreamble : fSections.back().entries;
        qsizetype eq = t.indexOf(u'=');
        if (fSections.empty() || t.startsWith(u';') || eq <= 0) {
            target.push_back(Entry{line, QString(), true});
            continue;
        }
        QString key = Trim(t.left(eq));
        if (key.isEmpty()) {
            target.push_back(Entry{line, QString(), true});
            continue;
        }
        // Key and value are stored trimmed, so "a = b" is written back as "a=b".
        target.push_back(Entry{key, Trim(t.mid(eq + 1)), false});
    }
}

// Raw entries, the preamble included, are written verbatim; headers become "[name]" and entries
// "key=value". An empty store gives empty text rather than a lone "\n".
QString TIniFile::ToText() const {
    QStringList lines;
    for (const Entry& e : fPreamble) lines.append(e.key);
    for (const Section& s : fSections) {
        lines.append(u'[' + s.name + u']');
        for (const Entry& e : s.entries) lines.append(e.raw ? e.key : e.key + u'=' + e.value);
    }
    if (lines.isEmpty()) return QString();
    return lines.join(u'\n') + u'\n';
}

QByteArray TIniFile::ToBytes() const {
    // UTF-8 output has no BOM and keeps LF line ends. For UTF-16LE each "\n" becomes CR LF and the
    // encoder writes a BOM first.
    if (fEncoding != TIniEncoding::Utf16LE) return ToText().toUtf8();
    QString text = ToText();
    text.replace(u'\n', QStringLiteral("\r\n"));
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return encoder(text);
}

// A linear search in file order: the first matching section wins, so a later section of the same
// name is never read or written through this.
TIniFile::Section* TIniFile::FindSection(const QString& name) {
    for (Section& s : fSections)
        if (SameName(s.name, name)) return &s;
    return nullptr;
}

const TIniFile::Section* TIniFile::FindSection(const QString& name) const {
    for (const Section& s : fSections)
        if (SameName(s.name, name)) return &s;
    return nullptr;
}

// The index is built on the first lookup after a change. It holds only the first non-raw entry of
// each case-folded key, so a repeated key later in the section is shadowed. Apply resets indexed
// before each change, because inserting or erasing entries shifts the stored positions.
const TIniFile::Entry* TIniFile::Section::Find(const QString& key) const {
    if (!indexed) {
        index.clear();
        for (qsizetype i = 0; i < qsizetype(entries.size()); ++i)
            if (!entries[i].raw) {
                QString folded = entries[i].key.toCaseFolded();
                if (!index.contains(folded)) index.insert(folded, i);
            }
        indexed = true;
    }
    auto it = index.constFind(key.toCaseFolded());
    return it == index.constEnd() ? nullptr : &entries[*it];
}

bool TIniFile::SectionExists(const QString& section) const {
    return FindSection(section) != nullptr;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const {
    const Section* s = FindSection(section);
    return s && s->Find(key);
}

// Each name is listed once, in the spelling of its first occurrence.
QStringList TIniFile::Sections() const {
    QStringList names;
    for (const Section& s : fSections)
        if (!names.contains(s.name, Qt::CaseInsensitive)) names.append(s.name);
    return names;
}

// Takes keys only from the first matching section. An entry is listed only when Find returns that
// very entry, so a repeated key appears once, in its first spelling.
QStringList TIniFile::Keys(const QString& section) const {
    QStringList keys;
    if (const Section* s = FindSection(section))
        for (const Entry& e : s->entries)
            if (!e.raw && s->Find(e.key) == &e) keys.append(e.key);
    return keys;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    const Section* s = FindSection(section);
    const Entry* e = s ? s->Find(key) : nullptr;
    return e ? e->value : def;
}

// Any text that does not parse whole gives def, never a partial value: "12abc" fails toULongLong.
// An optional sign comes first, then decimal or "0x" hex: "-0x10" gives -16.
int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    QString text = ReadString(section, key, QString()).trimmed();
    if (text.isEmpty()) return def;
    bool negative = false;
    QStringView digits(text);
    if (digits.startsWith(u'-') || digits.startsWith(u'+')) {
        negative = digits.startsWith(u'-');
        digits = digits.mid(1);
    }
    if (digits.isEmpty() || !(digits[0].isDigit())) return def;
    bool ok = false;
    qint64 value = 0;
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        // Hex is a 32-bit pattern: "0x8000000F" is the system colour value, negative as an int.
        QStringView hex = digits.mid(2);
        // More than eight hex digits cannot be a 32-bit pattern, and "0x" with no digits is
        // refused too; both give def.
        if (hex.isEmpty() || hex.size() > 8) return def;
        quint32 bits = hex.toUInt(&ok, 16);
        if (!ok) return def;
        value = qint32(bits);
    } else {
        qulonglong magnitude = digits.toULongLong(&ok, 10);
        // A magnitude of 2147483648 passes here only so that "-2147483648" can be read; without a
        // minus sign the range check below refuses it.
        if (!ok || magnitude > 0x80000000ULL) return def;
        value = qint64(magnitude);
    }
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return def;
    return int(value);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    // Any non-zero integer is true. A value that is not an integer, such as "yes", makes
    // ReadInteger return def as 1 or 0, so the result is def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const QString& section, const QString& key, double def) const {
    QString text = ReadString(section, key, QString()).trimmed();
    if (text.isEmpty()) return def;
    bool ok = false;
    double value = text.toDouble(&ok);
    return ok ? value : def;
}

void TIniFile::Apply(const Change& change) {
    // Every section's index is dropped before any change. Inserting or erasing entries shifts
    // positions, and erasing sections moves the sections themselves.
    for (Section& s : fSections) s.indexed = false;
    switch (change.kind) {
    case Change::Write: {
        Section* s = FindSection(change.section);
        // A write to a section that does not exist appends it at the end of the file.
        if (!s) {
            fSections.push_back(Section{change.section, {}, {}, false});
            s = &fSections.back();
        }
        // Only the first matching entry, the one Find returns, takes the new value; later
        // duplicates keep theirs.
        for (Entry& e : s->entries)
            if (!e.raw && SameName(e.key, change.key)) {
                e.value = change.value;
                return;
            }
        // New keys go after the section's last non-blank line, so blank lines between sections stay there.
        auto insertAt = s->entries.end();
        // Walks back over trailing blank raw lines only; a comment stops the walk. For entries
        // "a=1", "", "" the new key goes right after "a=1", and the two blank lines stay before
        // the next header.
        while (insertAt != s->entries.begin()) {
            const Entry& prev = *(insertAt - 1);
            if (!(prev.raw && prev.key.trimmed().isEmpty())) break;
            --insertAt;
        }
        s->entries.insert(insertAt, Entry{change.key, change.value, false});
        return;
    }
    case Change::Delete:
        // Removes every entry of the key in the first matching section, repeats included; a later
        // section of the same name is left alone.
        if (Section* s = FindSection(change.section))
            std::erase_if(s->entries, [&](const Entry& e) { return !e.raw && SameName(e.key, change.key); });
        return;
    case Change::Erase:
        // Unlike Write and Delete, this removes every section of that name, not only the first.
        std::erase_if(fSections, [&](const Section& s) { return SameName(s.name, change.section); });
        return;
    }
}

void TIniFile::Record(Change change) {
    // Applied at once so that reads see the change, and kept so that UpdateFile can replay it onto
    // the file's newer content.
    Apply(change);
    fChanges.push_back(std::move(change));
}

bool TIniFile::CanStore(const QString& section, const QString& key, const QString& value) {
    // Each condition keeps the name stored equal to the one read back: the key " a" is refused
    // because Trim would change it to "a".
    return !TextCodec::HasLineBreakOrNul(section) && !TextCodec::HasLineBreakOrNul(key) &&
           !TextCodec::HasLineBreakOrNul(value) && !section.contains(u']') && Trim(section) == section &&
           !key.isEmpty() && Trim(key) == key && !key.contains(u'=') && !key.startsWith(u'[') &&
           !key.startsWith(u';');
}

bool TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    if (!CanStore(section, key, value)) return false;
    Record(Change{Change::Write, section, key, value});
    return true;
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::WriteFloat(const QString& section, const QString& key, double value) {
    WriteString(section, key, QString::asprintf("%.15g", value));
}

void TIniFile::EraseSection(const QString& section) {
    Record(Change{Change::Erase, section, QString(), QString()});
}

void TIniFile::DeleteKey(const QString& section, const QString& key) {
    Record(Change{Change::Delete, section, key, QString()});
}

void TIniFile::UpdateFile() {
    if (fFileName.isEmpty())
        throw EIniError(QStringLiteral("An ini store without a file name cannot be saved."));

    // Another writer (the options dialog, another instance) may have changed the file since it was read:
    // replay only what this object changed onto what is on disk now.
    TIniFile merged;
    // When the file exists, it is read again and only the recorded changes are replayed, so keys
    // another writer changed meanwhile survive. If ReadWholeFile throws, nothing has been written.
    // When the file is gone, this object's whole content is written.
    if (QFileInfo::exists(fFileName)) {
        merged.LoadFromText(TextCodec::Decode(ReadWholeFile(fFileName)));
        for (const Change& change : fChanges) merged.Apply(change);
    } else {
        merged.fPreamble = fPreamble;
        merged.fSections = fSections;
    }

    // The output takes this object's encoding, whatever encoding the file on disk had.
    merged.fEncoding = fEncoding;
    const QByteArray bytes = merged.ToBytes();

    const QString folder = QFileInfo(fFileName).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw EIniError(QStringLiteral("Cannot create the folder \"%1\" for \"%2\".").arg(folder, fFileName));
    QString error;
    // On failure this object keeps its content and its recorded changes, so a later UpdateFile
    // merges and tries again.
    if (!SafeReplaceFile(fFileName, bytes, &error)) throw EIniError(error);

    // Only after a successful write does the store take the merged content and forget its changes,
    // so it now matches the file.
    fPreamble = std::move(merged.fPreamble);
    fSections = std::move(merged.fSections);
    fChanges.clear();
}
