// The executable slide show's package: the parts appended to a copy of the player, their texts and records,
// and the reader the player uses on its own file. Writer and reader share this one codec.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "platform/image/TImageIO.h"

namespace SlidePackage {

// "12345678" in UTF-16LE followed by one UTF-16 NUL.
constexpr int MarkerSize = 18;
// The index offset (4 bytes) and the marker.
constexpr int TailSize = 22;
// Offsets are stored as 32-bit signed numbers: a package must stay below 2 GiB.
constexpr qint64 SizeLimit = qint64(1) << 31;
// The library's stream header in front of every picture: a four-character tag, a NUL, three filler bytes and
// the 32-bit little-endian length of the encoded data that follows.
constexpr int StreamHeaderSize = 12;
// The reader's bound on the text parts (index, music list, settings): a damaged offset never makes it read
// a whole large file as text.
constexpr qint64 TextPartLimit = qint64(32) << 20;

QByteArray MarkerBytes();
QByteArray IndexOffsetBytes(qint64 indexOffset);

// ---- Stream header ----

// The tag of a picture encoded in the given type ("JFIF" for JPEG).
QByteArray StreamTag(TIOFileType encodedType);
TIOFileType TypeFromStreamTag(const QByteArray& tag);
QByteArray StreamHeaderBytes(TIOFileType encodedType, quint32 length);
// False when the bytes are not a header (short, no NUL after the tag).
bool ParseStreamHeader(const QByteArray& bytes, QByteArray& tag, quint32& length);

// ---- Parameter record ----

// What the player learns about a stored picture besides its pixels. Written after the picture of every slide
// whose source is not a TIFF file, as "QVPB", a 16-bit version, a 32-bit length of what follows, then the
// fields; a newer version may append fields, which older readers skip.
struct TParamsBlock {
    TIOFileType FileType = ioUnknown; // of the source file, detected by content
    QString FileName;                 // the source file's full path
    int PageIndex = 0;
    int EXIFOrientation = 1; // of the stored pixels: 1 when they were turned upright on loading
    int Width = 0;
    int Height = 0;
    QString IPTCCaption;
    QString TIFFDescription;
    QString TGADescriptor;
    QString GIFComment;
    QString PNMComment;
    QString EXIFTitle;
    bool operator==(const TParamsBlock&) const = default;
};
constexpr uint16_t ParamsVersion = 1;
QByteArray EncodeParamsBlock(const TParamsBlock& params);
// Decodes a record at the start of bytes (which may hold more); the record's whole size goes to size.
// False, with the reason in error, for anything that is not a complete record.
bool DecodeParamsBlock(const QByteArray& bytes, TParamsBlock& params, qint64* size, QString* error);
// Stable numbers of the file types in the record.
int FileTypeCode(TIOFileType type);
TIOFileType FileTypeFromCode(int code);

// ---- Index texts ----

// One slide of IMAGEPOS: "start-end-rotation-effect-interval".
struct TImageEntry {
    qint64 ImageOffset = 0;
    qint64 ParamsOffset = 0;
    QString RotationCode;
    QString EffectNumber;
    QString IntervalMs;
};
// The rotation must be "", "m90", "p90" or "p180"; an effect that is not a plain transition number (0..250)
// is written empty, so that no field can break the entry apart.
QString FormatImageEntry(qint64 imageOffset, qint64 paramsOffset, const QString& rotationCode,
                         const QString& effectNumber, int intervalMs);
// False for anything but five "-"-separated fields with two non-negative decimal offsets.
bool ParseImageEntry(const QString& text, TImageEntry& entry);
QString SanitizedEffect(const QString& effect);
QString SanitizedRotation(const QString& rotation);

// "." and 1 to 5 letters or digits.
bool IsValidTrackExtension(const QString& ext);
// A music list line: the decimal offset and the extension with its dot.
QString MusicListLine(qint64 offset, const QString& ext);
bool ParseMusicListLine(const QString& line, qint64& offset, QString& ext);

// Lines in the ANSI form the package uses (UTF-8, CR LF after every line, the empty list as no bytes).
QByteArray EncodeLines(const QStringList& lines);
QStringList DecodeLines(const QByteArray& bytes);

// ---- Reader ----

// Reads the package at the end of a file. Every offset and length taken from the file is checked against the
// file before anything is read: a negative, reversed, oversized or empty range reads nothing.
class TSlidePackageReader {
public:
    enum class TState {
        NotAPackage, // no marker: the plain player
        Package,
        Damaged // a marker, but an index that cannot be used, or bytes after the player's program and no
                // marker (a package cut short); Error() says why
    };
    struct TTrack {
        qint64 Offset = 0;
        qint64 End = 0;
        QString Ext;
    };

    // Opens the file (others may read it meanwhile) and reads the tail and the index.
    TState Open(const QString& path);
    TState State() const { return fState; }
    const QString& Error() const { return fError; }
    qint64 FileSize() const { return fFileSize; }
    qint64 IndexOffset() const { return fIndexOffset; }

    // The value of the first index line whose name equals key without regard to case; empty when none.
    QString Value(const QString& key) const;
    bool HasValue(const QString& key) const;
    const QStringList& IndexLines() const { return fIndexLines; }

    qint64 Ini() const { return fIni; }
    qint64 Image() const { return fImage; }
    // The entries of IMAGEPOS as comma text items, one per slide (the player's SlideList).
    const QStringList& SlideList() const { return fSlideList; }

    // Writes the embedded settings to folder + "/quorvane.ini" (replacing it). An empty range writes an
    // empty file. False with error when the folder is not set or the file cannot be written.
    bool ExtractIni(const QString& folder, QString* error);
    // The music list (MUSIC to MUSICEND) as lines; empty when either key is missing or the range is bad.
    QStringList MusicList() const;
    // The tracks of the music list whose line, extension and range are sound; the lines left out (damaged,
    // or an empty or reversed range) go to passedOver when it is given. A track ends at the next line; when
    // lines without a place in the music come between, it ends where its own sound file ends (where that
    // file's structure tells it, else at the next line that has a place), so a damaged line costs only its
    // own track and its bytes are never played as part of another.
    std::vector<TTrack> Tracks(QStringList* passedOver = nullptr) const;
    // Writes a track to a new file renamed to folder + "/quorvane" + its extension, so that a file a player
    // still has open is never cut short. The read position is the same afterwards, so the slide reading is
    // not disturbed. False with error for a bad extension, a range outside the music, or a write failure.
    bool ExtractTrack(const TTrack& track, const QString& folder, QString* outPath, QString* error);

    // The bytes from BGIMG on (a picture without a stream header, whose decoder stops at its own end), up to
    // the index and at most TextPartLimit bytes; empty without a usable BGIMG line.
    QByteArray BackgroundImageBytes() const;

    // Reads one image record: the encoded picture (stream header checked) and, when present, its parameter
    // record. False with a clear error for ranges outside the slide area or a header that does not fit.
    bool ReadImageRecord(const TImageEntry& entry, QByteArray& encoded, TIOFileType& encodedType,
                         TParamsBlock& params, bool& hasParams, QString* error);
    // The same for the entry at index i of SlideList.
    bool ReadSlide(int i, QByteArray& encoded, TIOFileType& encodedType, TParamsBlock& params,
                   bool& hasParams, QString* error);
    // The read position in the file: after a record was read, exactly its end (the next record's start).
    qint64 Position() const { return fFile.pos(); }
    bool Seek(qint64 position) { return fFile.seek(position); }
    void Close() { fFile.close(); }

private:
    bool ReadRange(qint64 from, qint64 length, QByteArray& out) const;
    bool Damaged(const QString& why);
    // An index value as a non-negative offset inside the file part before the index; -1 when absent or bad.
    qint64 Offset(const QString& key) const;

    mutable QFile fFile;
    TState fState = TState::NotAPackage;
    QString fError;
    qint64 fFileSize = 0;
    qint64 fIndexOffset = 0;
    qint64 fIni = -1;
    qint64 fImage = -1;
    QStringList fIndexLines;
    QStringList fSlideList;
};

} // namespace SlidePackage
