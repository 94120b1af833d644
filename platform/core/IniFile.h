// Ini text with Windows profile-file semantics: section and key names compared without regard to case,
// first occurrence wins, raw values, write order kept, new keys appended to their section, C-locale numbers.
// Serves the settings store, the package's embedded ini and the language files.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

// The text form UpdateFile writes: UTF-8 without BOM and LF line ends (settings, package ini), or UTF-16LE
// with BOM and CR LF line ends (language files).
enum class TIniEncoding { Utf8, Utf16LE };

class TIniFile {
public:
    TIniFile() = default;
    // Binds the object to a file and reads it when it exists (a missing file is an empty store).
    // Throws EIniError when the file exists but cannot be read.
    explicit TIniFile(const QString& fileName);

    const QString& FileName() const { return fFileName; }

    // Parses text (BOM honoured, else UTF-8 when valid, else Windows-1252) into this store.
    void LoadFromText(const QString& text);
    QString ToText() const; // lines joined with "\n", one trailing "\n"
    // The file's bytes in the encoding set: what UpdateFile writes.
    QByteArray ToBytes() const;

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList Sections() const;
    QStringList Keys(const QString& section) const;

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    int ReadInteger(const QString& section, const QString& key, int def) const; // decimal or 0x hex
    bool ReadBool(const QString& section, const QString& key, bool def) const;  // integer, true when not 0
    double ReadFloat(const QString& section, const QString& key, double def) const;

    // A value holding CR, LF or NUL would end its line and could start a forged one, and a section or key
    // name that would not read back as itself (a line break, NUL, blanks around it, "]" in a section, "=" in
    // a key, a key that is empty or starts with "[" or ";") would write a different entry: such a write is
    // refused, the key keeps its earlier value, and false tells the caller.
    bool WriteString(const QString& section, const QString& key, const QString& value);
    static bool CanStore(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);    // "1" / "0"
    void WriteFloat(const QString& section, const QString& key, double value); // %.15g
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);

    // Writes the file through SafeReplaceFile, in the encoding set (UTF-8 without BOM by default).
    // Re-reads the file first and merges: keys this object did not write keep their value on disk.
    // Throws EIniError on failure; the old file is then untouched.
    void UpdateFile();

    TIniEncoding Encoding() const { return fEncoding; }
    void SetEncoding(TIniEncoding encoding) { fEncoding = encoding; }

private:
    struct Entry {
        QString key; // for a raw line: the whole line as it was
        QString value;
        bool raw = false; // a blank line, a comment or a line without "=": kept, never matched
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
        // Case-folded key -> index of its first entry; built on first lookup, dropped on every change.
        mutable QHash<QString, qsizetype> index;
        mutable bool indexed = false;
        const Entry* Find(const QString& key) const;
    };
    // One change made through this object, replayed onto the file's current content by UpdateFile.
    struct Change {
        enum Kind { Write, Delete, Erase } kind;
        QString section;
        QString key;
        QString value;
    };
    Section* FindSection(const QString& name);
    const Section* FindSection(const QString& name) const;
    void Apply(const Change& change);
    void Record(Change change);

    QString fFileName;
    std::vector<Entry> fPreamble; // lines before the first section, kept as they were
    std::vector<Section> fSections;
    std::vector<Change> fChanges; // changes since load, in order, for the merge on UpdateFile
    TIniEncoding fEncoding = TIniEncoding::Utf8;
};
