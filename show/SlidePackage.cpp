// The slide package codec: marker and tail, stream header, parameter record, index and music-list texts,
// and the checked reader.
#include "show/SlidePackage.h"

#include <QSysInfo>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <elf.h>
#include <limits>

#include "platform/core/SafeReplace.h"
#include "platform/core/TextCodec.h"
#include "platform/media/MediaFiles.h"
#include "show/SettingsStore.h"

namespace SlidePackage {

namespace {

// Every parameter record starts with these four bytes. ReadImageRecord tests for them to decide
// whether a record follows a picture's stream.
const char kParamsMagic[4] = {'Q', 'V', 'P', 'B'};
// Magic, version and the length of what follows.
constexpr int kParamsHeadSize = 10;

// Links each file type to the number written into a parameter record and to the four-byte tag
// written into a stream header.
struct TTypeCode {
    TIOFileType type;
    int code;
    const char* tag;
};
// Numbers and tags are stored in packages: never change them.
constexpr TTypeCode kTypes[] = {
    {ioJPEG, 1, "JFIF"}, {ioPNG, 2, "PNG "},  {ioTIFF, 3, "TIFF"},  {ioGIF, 4, "GIF "},   {ioBMP, 5, "BMP "},
    {ioICO, 6, "ICO "},  {ioCUR, 7, "CUR "},  {ioPXM, 8, "PPM "},   {ioTGA, 9, "TGA "},   {ioPCX, 10, "PCX "},
    {ioJP2, 11, "JP2 "}, {ioJ2K, 12, "J2K "}, {ioWEBP, 13, "WEBP"}, {ioHEIF, 14, "HEIF"}, {ioJXR, 15, "JXR "},
    {ioDDS, 16, "DDS "}, {ioWMF, 17, "WMF "}, {ioEMF, 18, "EMF "},
};

// Only ASCII digits are accepted, and at most 18 of them. The largest such number,
// 999999999999999999, is below 2^63, so toLongLong cannot overflow; an empty text is refused.
bool IsDecimal(const QString& text) {
    return !text.isEmpty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The bytes are written little-endian whatever the machine's byte order is, which matches the
// qFromLittleEndian reads used by the readers.
void PutU16(QByteArray& out, uint16_t v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
void PutU32(QByteArray& out, uint32_t v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
// The text is written as its UTF-8 byte count followed by the bytes. For example, "é" is written
// as the count 2 and then two bytes, since the count is of bytes, not characters.
void PutText(QByteArray& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    PutU32(out, uint32_t(utf8.size()));
    out.append(utf8);
}

// Reads fields of a parameter record, refusing anything past its end.
class TFieldReader {
public:
    // Reads start at the beginning of the body. Each method returns false without moving when too
    // few bytes remain, so a chain of && stops at the first field that does not fit.
    TFieldReader(const char* data, qint64 size) : fData(data), fSize(size) {}
    bool U16(uint16_t& v) {
        if (fSize - fPos < 2) return false;
        v = qFromLittleEndian<uint16_t>(fData + fPos);
        fPos += 2;
        return true;
    }
    bool I32(int& v) {
        if (fSize - fPos < 4) return false;
        v = qFromLittleEndian<int32_t>(fData + fPos);
        fPos += 4;
        return true;
    }
    bool Text(QString& v) {
        int length = 0;
        // The length is checked against the bytes left before any text is read. A stored length of
        // 2^31 or more reads back negative and is refused.
        if (!I32(length) || length < 0 || length > fSize - fPos) return false;
        v = QString::fromUtf8(fData + fPos, length);
        fPos += length;
        return true;
    }

private:
    const char* fData;
    qint64 fSize;
    qint64 fPos = 0;
};

void SetError(QString* error, const QString& text) {
    if (error) *error = text;
}

// Where a part of offset + count * size bytes ends; a sum beyond what a file can hold stays at the largest
// size, so a header with absurd numbers places its part past any file instead of wrapping round to before it.
qint64 PartEnd(quint64 offset, quint64 count, quint64 size) {
    // For example, offset 64, count 3 and size 56 give 232. If the product or the sum overflows,
    // or the end passes qint64, the result is the largest qint64.
    quint64 bytes = 0, end = 0;
    if (__builtin_mul_overflow(count, size, &bytes) || __builtin_add_overflow(offset, bytes, &end) ||
        end > quint64(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return qint64(end);
}

// Where the program itself ends in a file that starts with an ELF header: the end of its header tables and
// of every part they place in the file. -1 when the file holds no ELF header this reader understands.
template <class TEhdr, class TPhdr, class TShdr> qint64 ElfImageEnd(QFile& file, qint64 fileSize) {
    // Writing the test as at <= fileSize - size, rather than at + size <= fileSize, keeps it free
    // of overflow for any size that is zero or more.
    auto read = [&](qint64 at, void* to, qint64 size) {
        return at >= 0 && size >= 0 && at <= fileSize - size && file.seek(at) &&
               file.read(static_cast<char*>(to), size) == size;
    };
    TEhdr eh{};
    // A header size smaller than the structure means a layout this reader cannot use, so the file
    // is treated as not an ELF program.
    if (!read(0, &eh, sizeof eh) || eh.e_ehsize < sizeof eh) return -1;
    qint64 end = eh.e_ehsize;
    if (eh.e_phnum > 0) {
        if (eh.e_phentsize < sizeof(TPhdr)) return -1;
        end = std::max(end, PartEnd(eh.e_phoff, eh.e_phnum, eh.e_phentsize));
        for (int i = 0; i < eh.e_phnum; ++i) {
            TPhdr ph{};
            // When a table entry cannot be read, the scan stops and keeps the end found so far,
            // which already covers the whole table.
            if (!read(PartEnd(eh.e_phoff, quint64(i), eh.e_phentsize), &ph, sizeof ph)) return end;
            // Only p_filesz counts: the part of a segment that exists in memory alone takes no
            // bytes of the file.
            end = std::max(end, PartEnd(ph.p_offset, 1, ph.p_filesz));
        }
    }
    if (eh.e_shoff > 0) {
        if (eh.e_shentsize < sizeof(TShdr)) return -1;
        quint64 count = eh.e_shnum;
        TShdr first{};
        // More sections than the header can count: the first section's size holds the number.
        if (count == 0 && read(PartEnd(eh.e_shoff, 0, 0), &first, sizeof first)) count = first.sh_size;
        end = std::max(end, PartEnd(eh.e_shoff, count, eh.e_shentsize));
        // At most 65536 entries are read, so a huge count taken from sh_size cannot make the loop
        // run for long. The table's own end at the line above still counts the full number.
        for (quint64 i = 0; i < count && i < 65536; ++i) {
            TShdr sh{};
            if (!read(PartEnd(eh.e_shoff, i, eh.e_shentsize), &sh, sizeof sh)) return end;
            // SHT_NOBITS sections take no bytes in the file. Their offset plus size would mark
            // bytes that are not there.
            if (sh.sh_type != SHT_NOBITS) end = std::max(end, PartEnd(sh.sh_offset, 1, sh.sh_size));
        }
    }
    return end;
}

qint64 ExecutableImageEnd(QFile& file, qint64 fileSize) {
    // Checks the magic and the version first. Then the byte order must be this machine's, and the
    // class chooses the 32-bit or 64-bit layouts; anything else gives -1.
    unsigned char ident[EI_NIDENT] = {};
    if (fileSize < EI_NIDENT || !file.seek(0) ||
        file.read(reinterpret_cast<char*>(ident), EI_NIDENT) != EI_NIDENT ||
        std::memcmp(ident, ELFMAG, SELFMAG) != 0 || ident[EI_VERSION] != EV_CURRENT)
        return -1;
    // Only the byte order of the machine the player runs on: a package always starts with this player.
    const int ownData = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? ELFDATA2LSB : ELFDATA2MSB;
    if (ident[EI_DATA] != ownData) return -1;
    if (ident[EI_CLASS] == ELFCLASS64) return ElfImageEnd<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr>(file, fileSize);
    if (ident[EI_CLASS] == ELFCLASS32) return ElfImageEnd<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr>(file, fileSize);
    return -1;
}

} // namespace

// The fixed bytes at the very end of a package. Because the size is passed explicitly, the NULs
// inside the literal are kept, giving MarkerSize bytes in all.
QByteArray MarkerBytes() {
    return QByteArray("1\0"
                      "2\0"
                      "3\0"
                      "4\0"
                      "5\0"
                      "6\0"
                      "7\0"
                      "8\0"
                      "\0\0",
                      MarkerSize);
}

// Only the low 32 bits are kept. Open reads them back as a signed number, so only offsets below
// 2^31 are read back as written. For example, 5000 becomes the bytes 88 13 00 00.
QByteArray IndexOffsetBytes(qint64 indexOffset) {
    char b[4];
    qToLittleEndian(uint32_t(indexOffset & 0xFFFFFFFF), b);
    return QByteArray(b, 4);
}

// A type not in the table gets four spaces. No entry has that tag, so TypeFromStreamTag turns it
// back into ioUnknown.
QByteArray StreamTag(TIOFileType encodedType) {
    for (const TTypeCode& t : kTypes)
        if (t.type == encodedType) return QByteArray(t.tag, 4);
    return QByteArray("    ", 4);
}

TIOFileType TypeFromStreamTag(const QByteArray& tag) {
    for (const TTypeCode& t : kTypes)
        if (tag == QByteArray(t.tag, 4)) return t.type;
    return ioUnknown;
}

// The layout is the tag at bytes 0–3, zeros at 4–7 and the little-endian length at 8–11.
// ParseStreamHeader reads it from the same places.
QByteArray StreamHeaderBytes(TIOFileType encodedType, quint32 length) {
    QByteArray header = StreamTag(encodedType);
    header.append(4, '\0'); // the NUL after the tag and three filler bytes
    PutU32(header, length);
    return header;
}

bool ParseStreamHeader(const QByteArray& bytes, QByteArray& tag, quint32& length) {
    // Only byte 4 is checked. The tag and the three filler bytes may hold anything; an unknown tag
    // becomes ioUnknown only later, in TypeFromStreamTag.
    if (bytes.size() < StreamHeaderSize || bytes[4] != '\0') return false;
    tag = bytes.left(4);
    length = qFromLittleEndian<uint32_t>(bytes.constData() + 8);
    return true;
}

// A type missing from the table gets 0. No entry has code 0, so FileTypeFromCode turns it back
// into ioUnknown.
int FileTypeCode(TIOFileType type) {
    for (const TTypeCode& t : kTypes)
        if (t.type == type) return t.code;
    return 0;
}

TIOFileType FileTypeFromCode(int code) {
    for (const TTypeCode& t : kTypes)
        if (t.code == code) return t.type;
    return ioUnknown;
}

// The record is the magic (4 bytes), the version (2 bytes), the body length (4 bytes), then the
// body. The body is the type code, four 32-bit numbers and seven length-prefixed texts, in the
// order DecodeParamsBlock reads them.
QByteArray EncodeParamsBlock(const TParamsBlock& params) {
    QByteArray body;
    PutU16(body, uint16_t(FileTypeCode(params.FileType)));
    // A negative number is stored as its 32-bit two's complement. I32 reads it back as int32, so
    // it keeps its sign.
    PutU32(body, uint32_t(params.PageIndex));
    PutU32(body, uint32_t(params.EXIFOrientation));
    PutU32(body, uint32_t(params.Width));
    PutU32(body, uint32_t(params.Height));
    for (const QString* text :
         {&params.FileName, &params.IPTCCaption, &params.TIFFDescription, &params.TGADescriptor,
          &params.GIFComment, &params.PNMComment, &params.EXIFTitle})
        PutText(body, *text);
    QByteArray out(kParamsMagic, 4);
    PutU16(out, ParamsVersion);
    PutU32(out, uint32_t(body.size()));
    out.append(body);
    return out;
}

bool DecodeParamsBlock(const QByteArray& bytes, TParamsBlock& params, qint64* size, QString* error) {
    // Resetting first means a failed decode leaves default parameters, not a mix of old and partly
    // read ones.
    params = TParamsBlock();
    if (bytes.size() < kParamsHeadSize || !bytes.startsWith(QByteArray(kParamsMagic, 4))) {
        SetError(error, QStringLiteral("no parameter record"));
        return false;
    }
    const uint16_t version = qFromLittleEndian<uint16_t>(bytes.constData() + 4);
    const qint64 length = qFromLittleEndian<uint32_t>(bytes.constData() + 6);
    // Version 0 is refused and any other version is read with this one layout. The length is read
    // as unsigned, so it can never be negative, and it must fit within the bytes given.
    if (version == 0 || length > bytes.size() - kParamsHeadSize) {
        SetError(error, QStringLiteral("a cut-off or unknown parameter record"));
        return false;
    }
    // The reader is limited to the stated body length, so bytes after the record can never be read
    // as fields.
    TFieldReader r(bytes.constData() + kParamsHeadSize, length);
    uint16_t code = 0;
    const bool ok = r.U16(code) && r.I32(params.PageIndex) && r.I32(params.EXIFOrientation) &&
                    r.I32(params.Width) && r.I32(params.Height) && r.Text(params.FileName) &&
                    r.Text(params.IPTCCaption) && r.Text(params.TIFFDescription) &&
                    r.Text(params.TGADescriptor) && r.Text(params.GIFComment) && r.Text(params.PNMComment) &&
                    r.Text(params.EXIFTitle);
    if (!ok) {
        params = TParamsBlock();
        SetError(error, QStringLiteral("a damaged parameter record"));
        return false;
    }
    // A code that is not in the table is not an error: the type simply becomes ioUnknown.
    params.FileType = FileTypeFromCode(code);
    // The size includes the 10-byte head. For example, a body of 60 bytes gives 70.
    if (size) *size = kParamsHeadSize + length;
    return true;
}

// At most three digits with a value up to 250 are kept as written, so "007" stays "007". Both
// "251" and "1000" become empty.
QString SanitizedEffect(const QString& effect) {
    if (!IsDecimal(effect) || effect.size() > 3) return QString();
    return effect.toInt() <= 250 ? effect : QString();
}

// Only these three exact texts are kept, matched with case. Anything else becomes empty.
QString SanitizedRotation(const QString& rotation) {
    for (const char* code : {"m90", "p90", "p180"})
        if (rotation == QLatin1String(code)) return rotation;
    return QString();
}

// For example, 1200, 5400, "p90", "12" and 3000 give "1200-5400-p90-12-3000". The sanitizing keeps
// any '-' out of the two middle fields, so the split in ParseImageEntry finds five fields.
QString FormatImageEntry(qint64 imageOffset, qint64 paramsOffset, const QString& rotationCode,
                         const QString& effectNumber, int intervalMs) {
    return QString::number(qint32(uint32_t(imageOffset & 0xFFFFFFFF))) + u'-' +
           QString::number(qint32(uint32_t(paramsOffset & 0xFFFFFFFF))) + u'-' +
           SanitizedRotation(rotationCode) + u'-' + SanitizedEffect(effectNumber) + u'-' +
           QString::number(intervalMs);
}

// The two offsets must be plain digits, so a negative offset is refused. The other three fields
// are taken as text without checks. For example, "1200-5400---3000" gives an empty rotation and an
// empty effect.
bool ParseImageEntry(const QString& text, TImageEntry& entry) {
    const QStringList fields = text.split(u'-');
    if (fields.size() != 5 || !IsDecimal(fields[0]) || !IsDecimal(fields[1])) return false;
    entry.ImageOffset = fields[0].toLongLong();
    entry.ParamsOffset = fields[1].toLongLong();
    entry.RotationCode = fields[2];
    entry.EffectNumber = fields[3];
    entry.IntervalMs = fields[4];
    return true;
}

// The extension is a dot followed by one to five ASCII letters or digits, so ".mp3" passes but
// "mp3" and ".m p3" do not. ExtractTrack appends it to a fixed file name.
bool IsValidTrackExtension(const QString& ext) {
    if (ext.size() < 2 || ext.size() > 6 || ext[0] != u'.') return false;
    return std::all_of(ext.begin() + 1, ext.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    });
}

// For example, offset 4096 and ".ogg" give "4096.ogg".
QString MusicListLine(qint64 offset, const QString& ext) {
    return QString::number(offset) + ext;
}

// The leading digits are the offset and the rest is the extension, so "4096.ogg" gives 4096 and
// ".ogg". A line that does not start with a digit fails, because IsDecimal refuses the empty text.
bool ParseMusicListLine(const QString& line, qint64& offset, QString& ext) {
    qsizetype digits = 0;
    while (digits < line.size() && line[digits] >= u'0' && line[digits] <= u'9') ++digits;
    if (!IsDecimal(line.left(digits))) return false;
    offset = line.left(digits).toLongLong();
    ext = line.mid(digits);
    return IsValidTrackExtension(ext);
}

QByteArray EncodeLines(const QStringList& lines) {
    return TextCodec::EncodeAnsiLines(lines);
}

QStringList DecodeLines(const QByteArray& bytes) {
    return TextCodec::SplitLines(TextCodec::Decode(bytes));
}

// ---- Reader ----

bool TSlidePackageReader::Damaged(const QString& why) {
    // Records the state and the message and returns false, so a caller can return its result
    // directly; Open ignores that result and returns the state.
    fState = TState::Damaged;
    fError = QStringLiteral("The slide show in \"%1\" is damaged: %2.").arg(fFile.fileName(), why);
    return false;
}

// The range must lie wholly inside the size read at Open, and a short read counts as failure. On
// refusal, out is left empty. The read seeks, so it moves the file's position.
bool TSlidePackageReader::ReadRange(qint64 from, qint64 length, QByteArray& out) const {
    out.clear();
    if (from < 0 || length <= 0 || from > fFileSize || length > fFileSize - from) return false;
    if (!fFile.seek(from)) return false;
    out = fFile.read(length);
    return out.size() == length;
}

TSlidePackageReader::TState TSlidePackageReader::Open(const QString& path) {
    // Everything is reset first, so a reader reused on a second file keeps nothing of the first.
    fState = TState::NotAPackage;
    fError.clear();
    fIndexLines.clear();
    fSlideList.clear();
    fIni = fImage = -1;
    if (fFile.isOpen()) fFile.close();
    fFile.setFileName(path);
    // A file that cannot be opened is NotAPackage, not Damaged, and sets no error text.
    if (!fFile.open(QIODevice::ReadOnly)) return fState;
    fFileSize = fFile.size();

    QByteArray bytes;
    // The marker is UTF-16 text up to its first NUL, compared exactly: only these 18 bytes match it.
    if (!ReadRange(fFileSize - MarkerSize, MarkerSize, bytes) || bytes != MarkerBytes()) {
        // The player as shipped ends where its program ends; bytes after it without a marker are a package
        // that lost its end (a download or a copy cut short), which must not pass for the empty player.
        const qint64 programEnd = ExecutableImageEnd(fFile, fFileSize);
        // A file that is not an ELF program, or that ends exactly where its program ends, stays
        // NotAPackage with no error.
        if (programEnd >= 0 && fFileSize > programEnd)
            Damaged(QStringLiteral("it was cut short and its index is missing"));
        return fState;
    }

    // The first four bytes of the tail hold the index offset, as IndexOffsetBytes wrote them.
    if (!ReadRange(fFileSize - TailSize, 4, bytes)) {
        Damaged(QStringLiteral("it is too short to hold an index"));
        return fState;
    }
    fIndexOffset = qFromLittleEndian<int32_t>(bytes.constData());
    const qint64 indexEnd = fFileSize - TailSize;
    // An offset equal to indexEnd means an empty index. That passes here but fails the INI and
    // IMAGE check below.
    if (fIndexOffset <= 0 || fIndexOffset > indexEnd) {
        Damaged(QStringLiteral("its index offset lies outside the file"));
        return fState;
    }
    // TextPartLimit caps how much of the index is read into memory.
    if (indexEnd - fIndexOffset > TextPartLimit) {
        Damaged(QStringLiteral("its index is too large"));
        return fState;
    }
    if (indexEnd > fIndexOffset && !ReadRange(fIndexOffset, indexEnd - fIndexOffset, bytes)) {
        Damaged(QStringLiteral("its index cannot be read"));
        return fState;
    }
    fIndexLines = DecodeLines(indexEnd > fIndexOffset ? bytes : QByteArray());
    // From here on the file counts as a package, so each later check makes it Damaged rather than
    // NotAPackage.
    fState = TState::Package;

    if (!HasValue(QStringLiteral("INI")) || !HasValue(QStringLiteral("IMAGE"))) {
        Damaged(QStringLiteral("its index names no settings"));
        return fState;
    }
    fIni = Offset(QStringLiteral("INI"));
    fImage = Offset(QStringLiteral("IMAGE"));
    // The settings are the bytes from INI up to IMAGE, so INI must not lie after IMAGE. Offset has
    // already refused non-numbers and offsets past the index.
    if (fIni < 0 || fImage < 0 || fImage < fIni) {
        Damaged(QStringLiteral("its settings lie outside the file"));
        return fState;
    }
    if (fImage - fIni > TextPartLimit) {
        Damaged(QStringLiteral("its settings are too large"));
        return fState;
    }
    const QString imagePos = Value(QStringLiteral("IMAGEPOS"));
    // IMAGEPOS is comma text with one image entry per slide. Without it the package has no slides
    // but still opens.
    if (!imagePos.isEmpty()) SetCommaText(fSlideList, imagePos);
    return fState;
}

// The first line whose key matches, ignoring case, wins. The value is everything after the first
// '=', kept as it is, including any later '='.
QString TSlidePackageReader::Value(const QString& key) const {
    for (const QString& line : fIndexLines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && line.left(eq).compare(key, Qt::CaseInsensitive) == 0) return line.mid(eq + 1);
    }
    return QString();
}

// Tells a key that is present with an empty value apart from a missing key, which Value cannot do.
bool TSlidePackageReader::HasValue(const QString& key) const {
    for (const QString& line : fIndexLines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && line.left(eq).compare(key, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// The value is trimmed, so " 512 " gives 512. A missing value, one that is not a number, or one
// past the index offset gives -1.
qint64 TSlidePackageReader::Offset(const QString& key) const {
    const QString value = Value(key).trimmed();
    if (!IsDecimal(value)) return -1;
    const qint64 offset = value.toLongLong();
    return offset <= fIndexOffset ? offset : -1;
}

bool TSlidePackageReader::ExtractIni(const QString& folder, QString* error) {
    if (fState != TState::Package) {
        SetError(error, QStringLiteral("There is no slide show to read."));
        return false;
    }
    if (folder.isEmpty()) {
        SetError(error, QStringLiteral("The temporary folder is not set."));
        return false;
    }
    QByteArray bytes;
    // When INI equals IMAGE, nothing is read and an empty settings file is written.
    if (fImage > fIni && !ReadRange(fIni, fImage - fIni, bytes)) {
        SetError(error, QStringLiteral("The settings of the slide show cannot be read."));
        return false;
    }
    return SafeReplaceFile(folder + QStringLiteral("/quorvane.ini"), bytes, error);
}

QStringList TSlidePackageReader::MusicList() const {
    if (fState != TState::Package || !HasValue(QStringLiteral("MUSIC")) ||
        !HasValue(QStringLiteral("MUSICEND")))
        return {};
    // The tracks and their list must lie in the order tracks, music list, settings; MUSICEND may
    // reach the settings but not go past them.
    const qint64 music = Offset(QStringLiteral("MUSIC")), musicEnd = Offset(QStringLiteral("MUSICEND"));
    // The music list lies before the settings; anything else is damage.
    if (music < 0 || musicEnd <= music || musicEnd > fIni || musicEnd - music > TextPartLimit) return {};
    QByteArray bytes;
    if (!ReadRange(music, musicEnd - music, bytes)) return {};
    return DecodeLines(bytes);
}

std::vector<TSlidePackageReader::TTrack> TSlidePackageReader::Tracks(QStringList* passedOver) const {
    std::vector<TTrack> tracks;
    const QStringList lines = MusicList();
    if (lines.isEmpty()) return tracks;
    const qint64 music = Offset(QStringLiteral("MUSIC"));
    // Each track ends where the next line's track begins, the last one at the music list.
    std::vector<qint64> offsets(size_t(lines.size()), -1);
    std::vector<QString> exts(size_t(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        qsizetype digits = 0;
        while (digits < line.size() && line[digits] >= u'0' && line[digits] <= u'9') ++digits;
        // A line without leading digits keeps -1, and the loop below passes it over.
        if (IsDecimal(line.left(digits))) offsets[size_t(i)] = line.left(digits).toLongLong();
        exts[size_t(i)] = line.mid(digits);
    }
    for (size_t i = 0; i < offsets.size(); ++i) {
        const qint64 start = offsets[i];
        // A later line with no place in the music (no number, or one past the music) tells nothing about
        // where this track ends: it is passed over, and the next line with a place ends the track.
        size_t next = i + 1;
        while (next < offsets.size() && (offsets[next] < 0 || offsets[next] > music)) ++next;
        // For example, take the lines "100.mp3", "x.ogg" and "900.wav" with the music list at
        // 2000. The first track ends at 900, since "x.ogg" has no place. "x.ogg" is passed over,
        // and the last track runs from 900 to 2000.
        qint64 end = next < offsets.size() ? offsets[next] : music;
        // A line is also passed over when its offsets are out of order (end <= start) or its
        // extension is invalid.
        if (start < 0 || end <= start || end > music || !IsValidTrackExtension(exts[i])) {
            if (passedOver) passedOver->append(lines[qsizetype(i)]);
            continue;
        }
        // The tracks of the lines passed over lie somewhere before that end: this track ends where its own
        // file says it does, so that their bytes are not played as the end of it.
        if (next != i + 1) {
            // The reader gives SoundFileSize the bytes at position at, counted from the track's
            // start, and empty bytes when that range leaves the file. A result of 0 or less keeps
            // the end at the next placed line.
            const qint64 own = SoundFileSize(
                [this, start](qint64 at, qint64 n) {
                    QByteArray bytes;
                    ReadRange(start + at, n, bytes);
                    return bytes;
                },
                end - start);
            if (own > 0) end = start + own;
        }
        tracks.push_back({start, end, exts[i]});
    }
    return tracks;
}

bool TSlidePackageReader::ExtractTrack(const TTrack& track, const QString& folder, QString* outPath,
                                       QString* error) {
    // The extension is checked again here because it becomes part of the name of the file that is
    // written.
    if (folder.isEmpty() || !IsValidTrackExtension(track.Ext)) {
        SetError(error, QStringLiteral("The music track cannot be extracted."));
        return false;
    }
    const qint64 length = track.End - track.Offset;
    // The track must end at or before the settings, so a track can never copy bytes of the
    // settings or anything after them.
    if (track.Offset < 0 || length <= 0 || track.End > fIni) {
        SetError(error, QStringLiteral("The music track lies outside the slide show."));
        return false;
    }
    // The copy reads at the track's offset without moving the file's position: the slide reader goes on
    // from where it was.
    const QString path = folder + QStringLiteral("/quorvane") + track.Ext;
    TSafeReplace file(path);
    if (!file.Open(error) || !file.CopyFrom(fFile.handle(), track.Offset, length, error) ||
        !file.Commit(error))
        return false;
    if (outPath) *outPath = path;
    return true;
}

QByteArray TSlidePackageReader::BackgroundImageBytes() const {
    if (fState != TState::Package || !HasValue(QStringLiteral("BGIMG"))) return {};
    const qint64 at = Offset(QStringLiteral("BGIMG"));
    // The background image must start before the index. Up to the index or TextPartLimit is read,
    // whichever is smaller, and a failed read gives empty bytes.
    if (at < 0 || at >= fIndexOffset) return {};
    QByteArray bytes;
    ReadRange(at, std::min(fIndexOffset - at, TextPartLimit), bytes);
    return bytes;
}

bool TSlidePackageReader::ReadImageRecord(const TImageEntry& entry, QByteArray& encoded,
                                          TIOFileType& encodedType, TParamsBlock& params, bool& hasParams,
                                          QString* error) {
    // All outputs are reset first, so a failure never leaves anything from a slide read before.
    encoded.clear();
    encodedType = ioUnknown;
    params = TParamsBlock();
    hasParams = false;
    const QString damaged = QStringLiteral("The picture at %1 of the slide show is damaged: %2.");
    const QString where = QString::number(entry.ImageOffset);
    // The picture must start in the images part, and the two offsets must leave room for a stream
    // header. A gap of exactly that header size passes here but is refused below as length 0.
    if (fState != TState::Package || fImage < 0 || entry.ImageOffset < fImage ||
        entry.ParamsOffset - entry.ImageOffset < StreamHeaderSize || entry.ParamsOffset > fIndexOffset) {
        SetError(error, damaged.arg(where, QStringLiteral("it lies outside the slides")));
        return false;
    }
    QByteArray head;
    QByteArray tag;
    quint32 length = 0;
    // The header's length must fill the gap exactly: ImageOffset + StreamHeaderSize + length must
    // equal ParamsOffset.
    if (!ReadRange(entry.ImageOffset, StreamHeaderSize, head) || !ParseStreamHeader(head, tag, length) ||
        qint64(length) != entry.ParamsOffset - entry.ImageOffset - StreamHeaderSize || length == 0) {
        SetError(error, damaged.arg(where, QStringLiteral("its header does not match its size")));
        return false;
    }
    if (!ReadRange(entry.ImageOffset + StreamHeaderSize, length, encoded)) {
        SetError(error, damaged.arg(where, QStringLiteral("it cannot be read")));
        return false;
    }
    // An unknown tag still returns the bytes, typed ioUnknown.
    encodedType = TypeFromStreamTag(tag);
    // A parameter record follows unless the picture came from a TIFF file; it never reaches into the index.
    QByteArray paramsHead;
    if (fIndexOffset - entry.ParamsOffset >= kParamsHeadSize &&
        ReadRange(entry.ParamsOffset, kParamsHeadSize, paramsHead) &&
        paramsHead.startsWith(QByteArray(kParamsMagic, 4))) {
        // The total is the 10-byte head plus the stored body length. It is checked against the
        // room before the index before the whole record is read.
        const qint64 total =
            kParamsHeadSize + qint64(qFromLittleEndian<uint32_t>(paramsHead.constData() + 6));
        QByteArray record;
        QString why;
        // When the range read fails, why stays empty, and the message falls back to the cut-off
        // reason.
        if (total > fIndexOffset - entry.ParamsOffset || !ReadRange(entry.ParamsOffset, total, record) ||
            !DecodeParamsBlock(record, params, nullptr, &why)) {
            encoded.clear();
            SetError(
                error,
                damaged.arg(where, why.isEmpty() ? QStringLiteral("its parameter record is cut off") : why));
            return false;
        }
        hasParams = true;
        // Leaves the file's position just past this slide, after its record or at ParamsOffset
        // when there is no record.
        fFile.seek(entry.ParamsOffset + total);
    } else {
        fFile.seek(entry.ParamsOffset);
    }
    return true;
}

bool TSlidePackageReader::ReadSlide(int i, QByteArray& encoded, TIOFileType& encodedType,
                                    TParamsBlock& params, bool& hasParams, QString* error) {
    TImageEntry entry;
    // The slide index starts at 0, but the message counts slides from 1.
    if (i < 0 || i >= fSlideList.size() || !ParseImageEntry(fSlideList[i], entry)) {
        SetError(error, QStringLiteral("Slide %1 of the slide show is damaged.").arg(i + 1));
        return false;
    }
    return ReadImageRecord(entry, encoded, encodedType, params, hasParams, error);
}

} // namespace SlidePackage
