// The TIFF description, set by libtiff in the new copy of the file: only the first page's directory is
// written again, so every page, strip, depth and compression stays as stored. Works on open descriptors with
// positioned reads and writes and never holds pixels, so a file far larger than memory costs a few tables.
#include "platform/image/CaptionWriters.h"
#include "platform/image/TiffClient.h"

#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Puts text into why only when the caller passed somewhere to keep it, and always returns false,
// so each failure path in this file ends in a single return Refuse(...).
bool Refuse(QString* why, const QString& text) {
    if (why) *why = text;
    return false;
}

// libtiff's view of an open descriptor; the descriptor stays ours.
struct TFdFile {
    int fd;
    // Offset for the next read or write. Only FdSeek sets it directly; each successful pread or
    // pwrite moves it on by the bytes moved.
    toff_t pos = 0;
    // Keeps the first failed write's system message; later failures do not replace it. Reason
    // prefers it over a generic text.
    QString firstError;
    // While set, each successful pwrite appends the offset and length it covered, so the caller
    // learns every byte range libtiff wrote. It is null while only reading.
    std::vector<TImageCaptions::TTiffPages::TRange>* written = nullptr;
};

// Repeats pread until size bytes arrive. An interrupted call is retried; an error or a zero-byte
// read stops the loop and returns the short count.
tmsize_t FdRead(thandle_t h, void* buf, tmsize_t size) {
    auto* f = static_cast<TFdFile*>(h);
    tmsize_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(f->fd, static_cast<char*>(buf) + done, size_t(size - done), off_t(f->pos));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
        f->pos += toff_t(n);
    }
    return done;
}

// Unlike FdRead, any failure returns -1 and records the message. A write of zero bytes counts as
// EIO, so the loop cannot spin on it.
tmsize_t FdWrite(thandle_t h, void* buf, tmsize_t size) {
    auto* f = static_cast<TFdFile*>(h);
    tmsize_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(f->fd, static_cast<char*>(buf) + done, size_t(size - done), off_t(f->pos));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (f->firstError.isEmpty())
                f->firstError = QString::fromLocal8Bit(std::strerror(n < 0 ? errno : EIO));
            return -1;
        }
        // One range per pwrite call, so a write that lands in two partial calls gives two adjacent
        // ranges.
        if (f->written) f->written->push_back({uint64_t(f->pos), uint64_t(n)});
        done += n;
        f->pos += toff_t(n);
    }
    return done;
}

// Returns 0 when fstat fails. ReadTiffPages uses this as its bound, so any strip with a nonzero
// offset or length is then refused as past the end.
toff_t FdSize(thandle_t h) {
    struct stat st {};
    return ::fstat(static_cast<TFdFile*>(h)->fd, &st) == 0 ? toff_t(st.st_size) : 0;
}

// Moves only the shared pos, since every transfer is a positioned call. Any whence other than
// SEEK_CUR or SEEK_END is taken as an absolute offset.
toff_t FdSeek(thandle_t h, toff_t offset, int whence) {
    auto* f = static_cast<TFdFile*>(h);
    if (whence == SEEK_CUR)
        f->pos += offset;
    else if (whence == SEEK_END)
        f->pos = FdSize(h) + offset;
    else
        f->pos = offset;
    return f->pos;
}

// Does nothing, so the descriptor is still open for the caller after libtiff lets go of the
// handle.
int FdClose(thandle_t) {
    return 0;
}

// Returning 0 tells libtiff that no mapping is available, so every read goes through FdRead.
int FdMap(thandle_t, void**, toff_t*) {
    return 0;
}

void FdUnmap(thandle_t, void*, toff_t) {}

// Every callback casts the client data back to this TFdFile, so file must outlive the returned
// handle.
TTiffHandle OpenTiff(TFdFile& file, const char* mode) {
    return OpenTiffClient(mode, &file, {FdRead, FdWrite, FdSeek, FdClose, FdSize, FdMap, FdUnmap},
                          &file.firstError);
}

// The recorded system message wins over the caller's generic text.
QString Reason(const TFdFile& file, const QString& fallback) {
    return file.firstError.isEmpty() ? fallback : file.firstError;
}

// Pages beyond this many are not what a picture file holds; libtiff itself stops at loops.
constexpr size_t kMaxPages = 65536;

} // namespace

// The description is read once, from the first directory. The loop then records each directory's
// shape and its strip or tile ranges, and checks every range against the file size taken before
// libtiff opened the file.
bool TImageCaptions::ReadTiffPages(int fd, TTiffPages& pages, QString* why) {
    pages = TTiffPages();
    // written stays null, so reading records no ranges.
    TFdFile file{fd, 0, {}, nullptr};
    const uint64_t fileSize = FdSize(&file);
    TTiffHandle tif = OpenTiff(file, "r");
    if (!tif) return Refuse(why, Reason(file, QStringLiteral("it is not a readable TIFF file")));
    char* description = nullptr;
    if (TIFFGetField(tif.get(), TIFFTAG_IMAGEDESCRIPTION, &description) && description)
        pages.description = QByteArray(description);
    do {
        // The count is checked before a page is added, so at most kMaxPages pages are accepted.
        if (pages.pages.size() >= kMaxPages) return Refuse(why, QStringLiteral("it holds too many pages"));
        TTiffPages::TPage page;
        uint32_t w = 0, h = 0, tileW = 0, tileH = 0, rowsPerStrip = 0;
        // These defaults stand for any tag a plain TIFFGetField does not find.
        uint16_t spp = 1, bps = 1, compression = 1, photometric = 0, planar = 1;
        TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
        TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &spp);
        TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bps);
        TIFFGetFieldDefaulted(tif.get(), TIFFTAG_COMPRESSION, &compression);
        TIFFGetField(tif.get(), TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
        const bool tiled = TIFFIsTiled(tif.get());
        if (tiled) {
            TIFFGetField(tif.get(), TIFFTAG_TILEWIDTH, &tileW);
            TIFFGetField(tif.get(), TIFFTAG_TILELENGTH, &tileH);
        } else {
            TIFFGetFieldDefaulted(tif.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        }
        // SameTiffPicture compares this shape as a whole, so a change in any of these fields
        // counts as a changed page.
        page.shape = {w, h, spp, bps, compression, photometric, planar, tiled, tileW, tileH, rowsPerStrip};
        const uint32_t count = tiled ? TIFFNumberOfTiles(tif.get()) : TIFFNumberOfStrips(tif.get());
        page.ranges.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            int err = 0;
            const uint64_t offset = TIFFGetStrileOffsetWithErr(tif.get(), i, &err);
            // The byte count is not asked for once the offset lookup has failed.
            const uint64_t length = err ? 0 : TIFFGetStrileByteCountWithErr(tif.get(), i, &err);
            if (err) return Refuse(why, Reason(file, QStringLiteral("a page's data table is damaged")));
            // Written without adding offset and length. For example, in a 1000-byte file, offset
            // 900 with length 200 fails because 200 > 1000 - 900.
            if (offset > fileSize || length > fileSize - offset)
                return Refuse(
                    why,
                    QStringLiteral("page %1 points past the end of the file").arg(pages.pages.size() + 1));
            page.ranges.push_back({offset, length});
        }
        pages.pages.push_back(std::move(page));
    } while (TIFFReadDirectory(tif.get()));
    // A message in firstError fails the read even when the directory walk ended normally.
    if (!file.firstError.isEmpty()) return Refuse(why, file.firstError);
    return true;
}

bool TImageCaptions::SetTiffDescription(int fd, const QByteArray& text,
                                        std::vector<TTiffPages::TRange>& written, QString* why) {
    // written is attached here, so every byte libtiff puts into the copy is recorded for
    // SameTiffPicture.
    TFdFile file{fd, 0, {}, &written};
    TTiffHandle tif = OpenTiff(file, "r+");
    if (!tif) return Refuse(why, Reason(file, QStringLiteral("it is not a readable TIFF file")));
    // Empty text removes the tag instead of storing an empty string.
    const bool set = text.isEmpty() ? TIFFUnsetField(tif.get(), TIFFTAG_IMAGEDESCRIPTION)
                                    : TIFFSetField(tif.get(), TIFFTAG_IMAGEDESCRIPTION, text.constData());
    if (!set) return Refuse(why, Reason(file, QStringLiteral("the description cannot be set")));
    // The directory goes to the end of the file and the link to it is updated; the pixels stay where
    // they are.
    if (!TIFFRewriteDirectory(tif.get()))
        return Refuse(why, Reason(file, QStringLiteral("the directory cannot be written")));
    // The handle is released before firstError is checked, since closing may flush further writes
    // through FdWrite.
    tif.reset();
    if (!file.firstError.isEmpty()) return Refuse(why, file.firstError);
    return true;
}

bool TImageCaptions::SameTiffPicture(const TTiffPages& before, int afterFd,
                                     const std::vector<TTiffPages::TRange>& written, QString* why) {
    TTiffPages after;
    // The new file is read back through the same reader, so any damage found there fails the
    // comparison with the reader's own reason.
    if (!ReadTiffPages(afterFd, after, why)) return false;
    if (after.pages.size() != before.pages.size())
        return Refuse(why, QStringLiteral("the number of pages changed"));
    std::vector<TTiffPages::TRange> data;
    for (size_t p = 0; p < before.pages.size(); ++p) {
        const auto& a = before.pages[p];
        const auto& b = after.pages[p];
        auto sameRange = [](const TTiffPages::TRange& x, const TTiffPages::TRange& y) {
            return x.offset == y.offset && x.length == y.length;
        };
        if (a.shape != b.shape ||
            !std::equal(a.ranges.begin(), a.ranges.end(), b.ranges.begin(), b.ranges.end(), sameRange))
            return Refuse(why, QStringLiteral("page %1 changed").arg(p + 1));
        // The ranges of before are gathered here; they equal after's once the comparison above has
        // passed.
        data.insert(data.end(), a.ranges.begin(), a.ranges.end());
    }
    // The new file is a copy of the old one changed only where libtiff wrote: the pixels are unchanged when
    // every strip and tile is where it was and no write touched one.
    std::sort(data.begin(), data.end(), [](const auto& x, const auto& y) { return x.offset < y.offset; });
    for (const TTiffPages::TRange& w : written) {
        // upper_bound gives the first range that starts after the write's offset. A write can
        // touch that range, or the range before it if that one reaches past the offset. For
        // example, with ranges at 100+50 and 300+20, a write at 140 of 10 bytes hits the first
        // one, because 100 + 50 > 140.
        auto next = std::upper_bound(data.begin(), data.end(), w.offset,
                                     [](uint64_t at, const TTiffPages::TRange& r) { return at < r.offset; });
        const bool hitsNext = next != data.end() && next->offset < w.offset + w.length;
        const bool hitsPrevious =
            next != data.begin() && std::prev(next)->offset + std::prev(next)->length > w.offset;
        // Zero-length writes are ignored.
        if (w.length > 0 && (hitsNext || hitsPrevious))
            return Refuse(why, QStringLiteral("the pixel data was written over"));
    }
    return true;
}
