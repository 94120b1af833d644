// The package writer: copies the player template to a part file, appends the show, renames it over the
// target. It needs no window, so the player's tests can make packages with it too.
#include "projects/PackageWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/core/MemoryBudget.h"
#include "platform/core/Paths.h"
#include "platform/core/SafeReplace.h"
#include "platform/core/TextCodec.h"
#include "platform/image/TImageCaptions.h"
#include "platform/image/TImageIO.h"
#include "show/SettingsStore.h"
#include "show/SlidePackage.h"

using namespace SlidePackage;

namespace {

// Room the index and the tail may take per slide and in all, for the size check before each record.
constexpr qint64 kIndexPerSlide = 48;
constexpr qint64 kIndexBase = 4096;
// The settings file is a few kilobytes; this bounds it generously for the check before writing.
constexpr qint64 kIniEstimate = 64 * 1024;

QString TooLargeText() {
    return QStringLiteral("The slide show would reach 2 GB, more than an executable slide show can hold. "
                          "Please leave out some pictures or sounds.");
}

// Same file by device and inode when both exist, else by absolute path.
bool SameFile(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    struct stat sa {};
    struct stat sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
        ::stat(QFile::encodeName(b).constData(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// An Exif block with only the orientation, put right after the JPEG's start (and its JFIF segment), so the
// player turns the stored pixels exactly as far as they still need.
QByteArray OrientationSegment(int orientation) {
    static const char kExif[] = "\xFF\xE1\x00\x22"
                                "Exif\0\0"
                                "II*\0\x08\0\0\0"
                                "\x01\0"
                                "\x12\x01\x03\0\x01\0\0\0\x01\0\0\0"
                                "\0\0\0\0";
    QByteArray segment(kExif, 36);
    segment[4 + 6 + 8 + 2 + 8] = char(orientation);
    return segment;
}

// Where the orientation segment goes: after the start marker and a JFIF segment right behind it.
qsizetype OrientationSegmentAt(const QByteArray& jpeg) {
    const auto* d = reinterpret_cast<const uint8_t*>(jpeg.constData());
    qsizetype at = 2;
    if (jpeg.size() > 6 && d[2] == 0xFF && d[3] == 0xE0) at = 4 + (d[4] << 8 | d[5]);
    return at > jpeg.size() ? 2 : at;
}

// Reads a whole file into data, reusing its memory from the last file.
bool ReadFileInto(const QString& path, QByteArray& data, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot open \"%1\": %2.").arg(path, file.errorString());
        return false;
    }
    const qint64 size = file.size();
    data.resize(qsizetype(size));
    if (file.read(data.data(), size) != size || file.error() != QFileDevice::NoError) {
        error = QStringLiteral("Cannot read \"%1\": %2.").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool AppendFile(TSafeReplace& out, const QString& path, QString& error) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot open \"%1\": %2.").arg(path, in.errorString());
        return false;
    }
    return out.CopyFrom(in.handle(), 0, in.size(), &error);
}

// One picture record as a worker makes it: the encoded picture (for JPEG without the orientation segment,
// which the writer puts in as it writes), the parameter record, and a small copy of the picture for the
// preview.
struct TRecord {
    bool Stored = false; // false: a row without a picture, skipped
    QString Error;       // a picture that could not be stored is left out, and named with this
    TIOFileType EncodedType = ioUnknown;
    QByteArray Encoded;
    QByteArray Orientation; // the segment, inserted at OrientationAt
    qsizetype OrientationAt = 0;
    QByteArray Params;
    TIEBitmap Preview;

    qint64 StreamSize() const { return StreamHeaderSize + Encoded.size() + Orientation.size(); }
};

// The form a picture is stored in: one the player reads with nothing but its own runtime (JPEG and PNG, which
// the README's runtime carries). JPEG photos stay JPEG; HEIF photos, lossy already, become JPEG (PNG would be
// many times their size) unless they are transparent; everything else (TIFF included) becomes PNG, which
// keeps it losslessly and keeps its transparency. The record still names the source type. Uncompressed forms
// (BMP, PPM, icons) would make a small run-length or packed source a record of its full pixel size.
TIOFileType StoredType(TIOFileType source, bool hasAlpha) {
    switch (source) {
    case ioJPEG:
        return ioJPEG;
    case ioHEIF:
        return hasAlpha ? ioPNG : ioJPEG;
    default:
        return ioPNG;
    }
}

// What each worker keeps between pictures, so a run of same-sized photos allocates nothing new. Its loader
// keeps the picture's memory drawn from the process's decoding budget while the picture is encoded, and while
// it is kept for the next one as long as the worker goes on without waiting.
struct TWorkerBuffers {
    QByteArray File;
    TIEBitmap Bitmap;
    TImageIO IO;
};

// A picture larger than this is not kept for the next one: its memory goes back to the budget.
constexpr qint64 kKeptPictureBytes = qint64(64) << 20;

constexpr int kPreviewSide = 1600;

// A JPEG kept as a JPEG and not turned on the way is passed from the decoder to the encoder row by row: its
// picture is never held whole. True when the record was made so, or failed with the error set.
bool PassJpegRecord(const QString& path, bool adjustOrientation, bool wantPreview, TWorkerBuffers& buffers,
                    TRecord& record, QSize& size) {
    const QByteArray& file = buffers.File;
    if (TImageIO::FileTypeFromContent(file.left(64)) != ioJPEG || StoredType(ioJPEG, false) != ioJPEG ||
        (adjustOrientation && TImageIO::ReadExifOrientation(file) != 1))
        return false;
    // Nothing of the last picture is needed for this one.
    buffers.Bitmap.Clear();
    TImageIO& io = buffers.IO;
    const QSize previewBox = wantPreview ? QSize(kPreviewSide, kPreviewSide) : QSize();
    if (io.RecodeJpeg(file, 90, record.Encoded, &record.Error, path, previewBox, &record.Preview) != ioJPEG)
        return !record.Error.isEmpty();
    record.EncodedType = ioJPEG;
    size = QSize(io.Params.OriginalWidth, io.Params.OriginalHeight);
    return true;
}

void MakeRecord(const QString& path, bool adjustOrientation, bool wantPreview, TWorkerBuffers& buffers,
                TRecord& record) {
    QString& error = record.Error;
    if (!ReadFileInto(path, buffers.File, error)) return;
    TImageIO& io = buffers.IO;
    io.AdjustOrientation = adjustOrientation;
    TIEBitmap& bitmap = buffers.Bitmap;
    QSize size;
    const bool passed = PassJpegRecord(path, adjustOrientation, wantPreview, buffers, record, size);
    if (passed && !error.isEmpty()) return;
    if (!passed) {
        if (!io.LoadFromMemory(buffers.File, bitmap, &error, {}, TDecodeBound::EachSide, path)) return;
        record.EncodedType = StoredType(io.Params.FileType, bitmap.HasAlpha());
        QString why;
        if (!TImageIO::EncodeToMemory(bitmap, record.EncodedType, record.Encoded, &why)) {
            error = QStringLiteral("Cannot store \"%1\": %2").arg(path, why);
            return;
        }
        size = QSize(bitmap.Width(), bitmap.Height());
    }
    const TIOFileType sourceType = io.Params.FileType;
    const bool turned = !passed && io.AdjustOrientation && io.Params.EXIF_Orientation != 1;
    const int orientation = turned ? 1 : io.Params.EXIF_Orientation;
    if (record.EncodedType == ioJPEG) {
        record.Orientation = OrientationSegment(orientation);
        record.OrientationAt = OrientationSegmentAt(record.Encoded);
    }
    // Every record carries its parameters, TIFF sources too now that they are stored as PNG: the captions
    // are read by the same reader the viewer uses, so a slide shows the text the viewer shows.
    TParamsBlock params;
    params.FileType = sourceType;
    params.FileName = QFileInfo(path).absoluteFilePath();
    params.EXIFOrientation = orientation;
    params.Width = size.width();
    params.Height = size.height();
    switch (sourceType) {
    case ioGIF:
        params.GIFComment = io.Params.ImageDescription;
        break;
    case ioPXM:
        params.PNMComment = io.Params.ImageDescription;
        break;
    case ioTGA:
        params.TGADescriptor = io.Params.ImageDescription;
        break;
    case ioTIFF:
        params.TIFFDescription = io.Params.ImageDescription;
        break;
    case ioJPEG:
        params.IPTCCaption = TImageCaptions::IptcCaptionFromJpeg(buffers.File);
        break;
    default:
        break;
    }
    params.EXIFTitle = TImageCaptions::XPTitleFromBytes(buffers.File);
    record.Params = EncodeParamsBlock(params);
    if (wantPreview && !passed) {
        const QImage& image = bitmap.Image();
        record.Preview = TIEBitmap(
            image.width() > kPreviewSide || image.height() > kPreviewSide
                ? image.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                : image.copy());
    }
    record.Stored = true;
    if (bitmap.Image().sizeInBytes() > kKeptPictureBytes) {
        bitmap.Clear();
        io.ReleaseMemory();
    }
}

bool IsStoredSlide(const QString& path) {
    return TImageIO::IsKnownReadFormat(path) && QFileInfo(path).isFile();
}

// Decodes and encodes the slides on several threads, a few rows ahead of the writer, which takes the records
// in row order. Rows are handed out in order, so the records the writer waits for are always being made.
class TRecordPipeline {
public:
    TRecordPipeline(const std::vector<TPackageRow>& rows, bool wantPreview)
        : fRows(rows), fSlots(rows.size()), fWantPreview(wantPreview) {
        fAdjustOrientation = Settings.AdjustOrientation;
        const int workers = std::clamp(QThread::idealThreadCount(), 1, int(std::max<size_t>(rows.size(), 1)));
        fWindow = size_t(workers) * 2;
        for (int i = 0; i < workers; ++i) fThreads.emplace_back([this] { Work(); });
    }
    ~TRecordPipeline() {
        {
            std::lock_guard<std::mutex> lock(fMutex);
            fStop = true;
        }
        // A worker that waits for memory gives up.
        fCancel = true;
        TMemoryBudget::Process().Wake();
        fChanged.notify_all();
        for (std::thread& t : fThreads) t.join();
    }
    TRecordPipeline(const TRecordPipeline&) = delete;
    TRecordPipeline& operator=(const TRecordPipeline&) = delete;

    // Waits for the record of row j and takes it; rows are taken in order.
    TRecord Take(size_t j) {
        std::unique_lock<std::mutex> lock(fMutex);
        fTaken = j;
        fChanged.notify_all();
        fChanged.wait(lock, [&] { return fSlots[j].has_value(); });
        TRecord record = std::move(*fSlots[j]);
        fSlots[j].reset();
        fTaken = j + 1;
        fChanged.notify_all();
        return record;
    }

private:
    void Work() {
        TWorkerBuffers buffers;
        buffers.IO.KeepMemory = true;
        buffers.IO.Cancel = &fCancel;
        for (;;) {
            size_t j = 0;
            {
                std::unique_lock<std::mutex> lock(fMutex);
                const auto ready = [&] {
                    return fStop || (fNext < fRows.size() && fNext < fTaken + fWindow);
                };
                if (!ready()) {
                    // A worker that waits for the writer holds no memory of the budget: the writer's thread
                    // may itself wait for memory meanwhile (a slide decoded while events are processed).
                    lock.unlock();
                    buffers.Bitmap.Clear();
                    buffers.IO.ReleaseMemory();
                    lock.lock();
                }
                fChanged.wait(lock, ready);
                if (fStop) return;
                j = fNext++;
            }
            TRecord record;
            const QString& path = fRows[j].Path;
            // An exception must not leave this thread: the writer reports it for this row.
            try {
                if (IsStoredSlide(path)) MakeRecord(path, fAdjustOrientation, fWantPreview, buffers, record);
            } catch (const std::exception& e) {
                record = TRecord();
                record.Error =
                    QStringLiteral("Cannot store \"%1\": %2").arg(path, QString::fromLocal8Bit(e.what()));
                buffers.Bitmap.Clear();
                buffers.IO.ReleaseMemory();
            }
            {
                std::lock_guard<std::mutex> lock(fMutex);
                fSlots[j] = std::move(record);
            }
            fChanged.notify_all();
        }
    }

    const std::vector<TPackageRow>& fRows;
    std::vector<std::optional<TRecord>> fSlots;
    bool fWantPreview;
    bool fAdjustOrientation = false;
    size_t fWindow = 2;
    size_t fNext = 0;
    size_t fTaken = 0;
    bool fStop = false;
    std::atomic<bool> fCancel{false};
    std::mutex fMutex;
    std::condition_variable fChanged;
    std::vector<std::thread> fThreads;
};

qint64 ExistingSize(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

// Checks made before anything is written; the message when the job must not run.
QString Refusal(const TPackageJob& job, const QString& templatePath, const QString& mainPath) {
    const QString target = job.TargetPath;
    if (target.isEmpty()) return QStringLiteral("No file name was given for the slide show.");
    if (!QFileInfo(templatePath).isFile())
        return QStringLiteral("The player \"%1\" was not found beside the program; the slide show cannot be "
                              "made without it.")
            .arg(templatePath);
    if (QFileInfo(target).isDir()) return QStringLiteral("\"%1\" is a folder.").arg(target);
    if (SameFile(target, templatePath) || SameFile(target, mainPath))
        return QStringLiteral("\"%1\" is the program itself and cannot be replaced by a slide show.")
            .arg(target);
    for (const QString& sound : job.Sounds)
        if (SameFile(target, sound))
            return QStringLiteral("\"%1\" is a sound of the slide show and cannot be replaced by it.")
                .arg(target);
    for (const TPackageRow& row : job.Rows)
        if (SameFile(target, row.Path))
            return QStringLiteral("\"%1\" is a picture of the slide show and cannot be replaced by it.")
                .arg(target);
    if (IsFileInUse(templatePath)) return QStringLiteral("The player \"%1\" is in use.").arg(templatePath);
    if (IsFileInUse(target)) return QStringLiteral("\"%1\" is in use.").arg(target);

    // The template and the sounds are copied as they are: a project whose copies alone reach the limit is
    // refused before writing. Pictures are counted as they are written, re-encoded.
    qint64 total = ExistingSize(templatePath) + kIniEstimate + kIndexBase + TailSize;
    if (Settings.SoundEnable)
        for (const QString& sound : job.Sounds) total += ExistingSize(sound) + 32;
    if (total >= SizeLimit) return TooLargeText();
    return QString();
}

TPackageResult Failed(const QString& error) {
    TPackageResult result;
    result.Error = error;
    return result;
}

} // namespace

QString PlayerTemplatePath() {
    const QFileInfo program(Paths::ProgramPath());
    return program.path() + u'/' + program.completeBaseName() + QStringLiteral(".sld");
}

bool IsFileInUse(const QString& path, int sampleMs) {
    if (path.isEmpty()) return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat before {};
    if (::stat(native.constData(), &before) != 0) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return true;
    file.close();
    if (sampleMs > 0) QThread::msleep(ulong(sampleMs));
    struct stat after {};
    if (::stat(native.constData(), &after) != 0) return true;
    return before.st_size != after.st_size || before.st_mtim.tv_sec != after.st_mtim.tv_sec ||
           before.st_mtim.tv_nsec != after.st_mtim.tv_nsec;
}

TPackageResult WriteSlidePackage(const TPackageJob& job, const TPackageHooks& hooks) {
    const QString templatePath = job.TemplatePath.isEmpty() ? PlayerTemplatePath() : job.TemplatePath;
    const QString mainPath = job.MainProgramPath.isEmpty() ? Paths::ProgramPath() : job.MainProgramPath;
    TPackageResult result;
    result.Error = Refusal(job, templatePath, mainPath);
    if (!result.Error.isEmpty()) return result;

    // The package is built in a new file of its own beside the target and replaces it only when complete.
    TSafeReplace out(job.TargetPath);
    QString error;
    if (!out.Open(&error)) return Failed(error);
    if (!AppendFile(out, templatePath, error)) return Failed(error);
    // The copy is a program like the template.
    struct stat templateStat {};
    const mode_t templateMode =
        ::stat(QFile::encodeName(templatePath).constData(), &templateStat) == 0 ? templateStat.st_mode : 0;
    out.SetMode((templateMode & 0777) | S_IRWXU);

    QStringList index;
    if (!job.Sounds.isEmpty() && Settings.SoundEnable) {
        QStringList musicList;
        for (const QString& sound : job.Sounds) {
            const QString ext = QStringLiteral(".") + QFileInfo(sound).suffix();
            if (!QFileInfo(sound).isFile() || !IsValidTrackExtension(ext)) continue;
            musicList.append(MusicListLine(out.Size(), ext));
            if (!AppendFile(out, sound, error)) return Failed(error);
        }
        index.append(QStringLiteral("MUSIC=") + QString::number(out.Size()));
        if (!out.Write(EncodeLines(musicList), &error)) return Failed(error);
        index.append(QStringLiteral("MUSICEND=") + QString::number(out.Size()));
    }
    // Without sounds the packaged settings say so; the setting stays off here too.
    if (job.Sounds.isEmpty() && Settings.SoundEnable) Settings.SoundEnable = false;

    if (!SaveSettingsToIni(&error))
        return Failed(QStringLiteral("Cannot write the settings for the slide show: %1").arg(error));
    index.append(QStringLiteral("INI=") + QString::number(out.Size()));
    if (!AppendFile(out, SettingsIniPath(), error)) return Failed(error);
    index.append(QStringLiteral("IMAGE=") + QString::number(out.Size()));

    QStringList entries;
    const int n = int(job.Rows.size());
    {
        TRecordPipeline pipeline(job.Rows, bool(hooks.Preview));
        for (int j = 0; j < n; ++j) {
            if (hooks.Poll && !hooks.Poll()) {
                result.Aborted = true;
                break;
            }
            const TPackageRow& row = job.Rows[size_t(j)];
            TRecord record = pipeline.Take(size_t(j));
            // A picture that cannot be read is left out, as the video maker and the gallery do; the show is
            // made from the rest and the caller names what was left out.
            if (!record.Error.isEmpty()) {
                result.LeftOut << record.Error;
                continue;
            }
            if (!record.Stored) continue;
            if (hooks.Preview) hooks.Preview(record.Preview);
            const qint64 start = out.Size();
            const qint64 end = start + record.StreamSize();
            const qint64 indexRoom = kIndexBase + kIndexPerSlide * (entries.size() + 1) + TailSize;
            if (end + record.Params.size() + indexRoom >= SizeLimit) return Failed(TooLargeText());
            const QByteArray& encoded = record.Encoded;
            const qsizetype at = record.Orientation.isEmpty() ? encoded.size() : record.OrientationAt;
            if (!out.Write(StreamHeaderBytes(record.EncodedType,
                                             quint32(encoded.size() + record.Orientation.size())),
                           &error) ||
                !out.Write(encoded.constData(), at, &error) || !out.Write(record.Orientation, &error) ||
                !out.Write(encoded.constData() + at, encoded.size() - at, &error) ||
                !out.Write(record.Params, &error))
                return Failed(error);
            if (hooks.Progress) hooks.Progress(int(100.0 / n * (j + 1)));
            entries.append(FormatImageEntry(start, end, row.RotationCode, row.EffectNumber, row.IntervalMs));
        }
    }
    // Pictures to show, and not one of them readable: a show without slides would only mislead.
    if (entries.isEmpty() && !result.LeftOut.isEmpty() && !result.Aborted)
        return Failed(
            QStringLiteral("No picture of the slide show could be read, so no slide show was made:\n") +
            result.LeftOut.join(u'\n'));
    if (!entries.isEmpty()) index.append(QStringLiteral("IMAGEPOS=") + entries.join(u','));

    const qint64 indexOffset = out.Size();
    if (!out.Write(EncodeLines(index), &error) || !out.Write(IndexOffsetBytes(indexOffset), &error) ||
        !out.Write(MarkerBytes(), &error) || !out.Commit(&error))
        return Failed(error);
    result.Ok = true;
    result.Error.clear();
    result.StoredSlides = int(entries.size());
    return result;
}
