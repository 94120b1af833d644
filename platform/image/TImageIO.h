// The image layer's file reader and writer: decodes pictures into a TIEBitmap (bounded, reduced while
// decoding when a smaller picture is enough, EXIF orientation on request) and saves them atomically.
#pragma once

#include "platform/core/MemoryBudget.h"
#include "platform/image/TIEBitmap.h"
#include "platform/image/TImageProc.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <atomic>
#include <optional>
#include <vector>

enum TIOFileType {
    ioUnknown,
    ioJPEG,
    ioPNG,
    ioTIFF,
    ioGIF,
    ioBMP,
    ioICO,
    ioCUR,
    ioPXM,
    ioTGA,
    ioPCX,
    ioJP2,  // JPEG 2000 file format (.jp2)
    ioJ2K,  // JPEG 2000 code stream (.j2k, .jpc, .j2c)
    ioWEBP, // still or animated
    ioHEIF, // HEIC/HEIF stills and image sequences (.heic, .heif, .heics, .heifs, .avcs)
    ioJXR,  // JPEG XR (.wdp, .jxr, .hdp)
    ioDDS,  // DirectDraw surface
    ioWMF,  // Windows metafile, with or without the placeable header
    ioEMF   // enhanced metafile
};

// How LoadFromFile's maxSize bounds a reduced decoding.
enum class TDecodeBound : uint8_t {
    EachSide, // each side stays at least that side of maxSize (or the whole side when the picture is smaller)
    FitInside, // the picture stays at least as large as it is when fitted into maxSize with proportions kept
    Cover      // the picture stays at least as large as it is when it covers maxSize with proportions kept
};

// What the last load learned about the file besides its pixels.
struct TIOParams {
    TIOFileType FileType = ioUnknown;
    int OriginalWidth = 0; // size stored in the file, before reduced decoding and orientation
    int OriginalHeight = 0;
    int EXIF_Orientation = 1; // 1..8 as stored in the file; 1 when there is none
    int GIF_ImageCount = 1;   // frames in the file (GIF, WebP), pages (TIFF); 1 for other formats
    int ImageDelayTime = 0;   // delay of the first GIF or WebP frame in milliseconds
    QString ImageDescription; // TIFF description tag, GIF or PNM comment, TGA image id
    // How the file stores its pixels: bits of one component and components per pixel (1 grey or indexed, 2
    // grey with alpha, 3 colour, 4 colour with alpha or CMYK); 8 x 3 when the format does not say.
    int BitsPerSample = 8;
    int SamplesPerPixel = 3;
    // The resolution the file states, in dots per inch; 96 when it states none.
    int DpiX = 96;
    int DpiY = 96;
};

class TImageIO {
public:
    // Largest picture any reader accepts, in pixels; larger ones are refused before memory is allocated.
    static constexpr qint64 MaxPixels = qint64(1) << 28;

    // When set, loading turns the picture upright by its EXIF orientation.
    bool AdjustOrientation = false;
    // Filled by every load, also by one that fails after the header was read.
    TIOParams Params;
    // Every load draws the memory its decoding takes from the process's budget (TMemoryBudget::Process())
    // before it allocates, and waits while other loads hold it. A load that waits gives up (and fails) once
    // this flag is true; whoever sets it then calls TMemoryBudget::Process().Wake().
    const std::atomic<bool>* Cancel = nullptr;
    // Set: the memory a load drew stays drawn after it returns, as much as the loaded picture takes, until
    // ReleaseMemory, the object's end or the next load, which takes it over for its own picture (the caller
    // has let go of the last one by then, or loads into the same bitmap). For workers that go on working on
    // the whole picture, so that their work counts too.
    bool KeepMemory = false;
    void ReleaseMemory() { fMemory.Release(); }
    // Set: a load with FitInside and a box of two sides makes the picture exactly as large as it is when
    // fitted into the box (one side the box's, never larger than stored), scaled with this filter, as a view
    // that shows it fitted would scale it. A JPEG is scaled row by row as it is decoded, so its decoded
    // picture is never held whole. Unset, a load only reduces while decoding, and the caller scales the rest.
    std::optional<TResampleFilter> FitFilter;
    // Set: that scaling runs on an idle thread of the band pool beside the decoding. Unset for loads beside
    // work that keeps every core busy already (a video's encoder), where handing rows to another thread only
    // adds the cost of waking it.
    bool ScaleBeside = true;

    // True when the lower-cased extension of path names a format this layer reads.
    static bool IsKnownReadFormat(const QString& path);
    // True when this program reads pictures of the type (a type some programs read only through a library
    // they do not link, or a Qt plugin the computer may lack, is false there).
    static bool CanDecode(TIOFileType type);
    static TIOFileType FileTypeFromExtension(const QString& path);
    // Format recognised from the first bytes of a file; ioUnknown when none matches.
    static TIOFileType FileTypeFromContent(const QByteArray& head);

    // Loads the first picture of the file into out (RGB32, or ARGB32 when the file has transparency). The
    // format is taken from the content, else from the extension. With maxSize, a format that can decode at
    // reduced size (JPEG, PNG that is not interlaced, JPEG 2000, WebP, JPEG XR, a HEIF thumbnail that is
    // large enough) does so, never
    // below what bound asks, and metafiles are drawn at that size on white; a side of maxSize that is 0 or
    // less sets no bound, and maxSize applies to the upright picture. The caller scales the rest: a picture
    // shown fitted into a view loads with the view's size and FitInside, one fitted to the view's height with
    // (0, height). A JPEG is decoded into out's pixel memory when out already holds a picture of the same
    // size (a run of photos allocates nothing new). On failure out is left empty and error (when given) says
    // why. Only regular files are opened: a pipe or device under a picture's name is refused without being
    // read. Separate TImageIO objects may load on several threads at once.
    bool LoadFromFile(const QString& path, TIEBitmap& out, QString* error, QSize maxSize = {},
                      TDecodeBound bound = TDecodeBound::EachSide);

    // The smallest size a reduced decoding of a picture of the given size may have under maxSize and bound
    // (the picture's own size at most).
    static QSize NeededSize(QSize picture, QSize maxSize, TDecodeBound bound);
    // The size a load with FitFilter makes a picture of the given size: fitted into box with its proportions
    // kept, the limiting side exactly the box's, never larger than the picture.
    static QSize FittedSize(QSize picture, QSize box);

    // The same from a file's bytes already in memory; name (may be empty) gives messages and the format of
    // files without a signature.
    bool LoadFromMemory(const QByteArray& data, TIEBitmap& out, QString* error, QSize maxSize = {},
                        TDecodeBound bound = TDecodeBound::EachSide, const QString& name = {});

    // Re-encodes a JPEG file's bytes as a JPEG of the given quality without holding its picture: each row
    // goes from the decoder to the encoder as it is decoded, so only a few rows are ever in memory, and the
    // file made is the one EncodeToMemory makes of the picture LoadFromMemory loads (its orientation not
    // applied). With previewBox, preview gets the picture fitted into it. Fills Params as a load does and
    // draws its memory from the budget the same way. Returns ioJPEG when done; ioUnknown with error set when
    // the data is damaged or its memory could not be had; and for data that is no JPEG, or one whose colours
    // must be converted (CMYK), ioUnknown with error left empty: such a picture is loaded whole instead.
    TIOFileType RecodeJpeg(const QByteArray& data, int quality, QByteArray& out, QString* error,
                           const QString& name = {}, QSize previewBox = {}, TIEBitmap* preview = nullptr);

    // Fills Params from the file's header alone, decoding no pixels (the header of a picture over the pixel
    // limit still reads). False with the reason in error when the file cannot be read or is no picture.
    bool ReadParams(const QString& path, QString* error);

    // Every frame of an animated GIF or WebP as it is shown in turn (each composed onto the picture's full
    // area), with the time each stays on screen in milliseconds; a delay under 20 ms counts as 100 ms, as
    // browsers show it. When a GIF is cut off after some complete frames, those frames are returned.
    bool LoadAnimationFrames(const QString& path, std::vector<TIEBitmap>& frames, std::vector<int>& delaysMs,
                             QString* error);
    // True for the formats LoadAnimationFrames plays.
    static bool IsAnimationFormat(TIOFileType type) { return type == ioGIF || type == ioWEBP; }

    // Up to maxBytes from the start of a regular file (a pipe or device is refused unread), for readers that
    // look at a file's first markers before deciding how to load it. False with the reason in error.
    static bool ReadFileStart(const QString& path, qint64 maxBytes, QByteArray& data, QString* error);

    // EXIF orientation (1..8) of a JPEG file, 1 when it has none or cannot be read.
    static int ReadExifOrientation(const QString& path);
    static int ReadExifOrientation(const QByteArray& jpegData);

    // Saves in the format the extension names (every type EncodeToMemory writes) through SafeReplaceFile, so
    // a failed save leaves any earlier file as it was. Nothing written carries an EXIF orientation, so the
    // picture is upright as saved.
    bool SaveToFile(const QString& path, const TIEBitmap& bitmap, QString* error, int jpegQuality = 90);

    // Encodes a picture into memory as a file of the given type would hold it: JPEG, PNG, TIFF, BMP, PPM,
    // ICO, GIF (one frame, at most 256 colours, transparency kept), TGA, PCX, CUR (at most 256 x 256) or JPEG
    // 2000 (lossless; a bare code stream for ioJ2K). CanEncode tells which of them this system writes. On
    // failure out is empty and error says why.
    static bool EncodeToMemory(const TIEBitmap& bitmap, TIOFileType type, QByteArray& out, QString* error,
                               int jpegQuality = 90);
    static bool CanEncode(TIOFileType type);

    // Turns a picture as stored in a file with the given EXIF orientation so it shows upright.
    static void ApplyOrientation(TIEBitmap& bitmap, int orientation);

private:
    // LoadFromMemory, or with headerOnly the header alone into Params (out stays empty).
    bool Decode(const QByteArray& data, TIEBitmap& out, QString* error, QSize maxSize, TDecodeBound bound,
                const QString& name, bool headerOnly);

    TMemoryLease fMemory;
};
