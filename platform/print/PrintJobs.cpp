// Print jobs of pictures and of contact sheets.
#include "platform/print/PrintJobs.h"

#include <QPainter>
#include <algorithm>
#include <exception>

#include "platform/core/Parallel.h"
#include "platform/image/TImageIO.h"
#include "platform/image/TImageProc.h"

namespace {

// The picture's size as it is shown: the stored size, turned by a transposing orientation.
QSize UprightSize(const TIOParams& params, QSize decoded) {
    QSize size(params.OriginalWidth, params.OriginalHeight);
    if (size.isEmpty()) return decoded;
    // EXIF orientations 5 to 8 turn the picture a quarter turn, so the stored width and height
    // swap; for example, 4000 x 3000 with orientation 6 is shown as 3000 x 4000.
    if (params.EXIF_Orientation >= 5) size.transpose();
    return size;
}

// The resolutions swap on the same rule as UprightSize, so that DpiX always goes with the upright
// width.
void TakeResolution(const TIOParams& params, TPrintPicture& picture) {
    picture.DpiX = params.DpiX;
    picture.DpiY = params.DpiY;
    if (params.EXIF_Orientation >= 5) std::swap(picture.DpiX, picture.DpiY);
}

// A job that is always ended or aborted: the first page begins it, every later one is a new page, and a job
// still open when the guard goes (a page failed, or threw) is aborted.
class TJobGuard {
public:
    explicit TJobGuard(TPrinter& printer) : fPrinter(printer) {}
    ~TJobGuard() {
        if (fOpen) fPrinter.Abort();
    }
    TJobGuard(const TJobGuard&) = delete;
    TJobGuard& operator=(const TJobGuard&) = delete;

    // The first call begins the job. When Begin fails, fOpen stays false, so the destructor aborts
    // nothing. When NewPage fails, the job stays open and the guard aborts it.
    bool NextPage(const QString& title, QString* error) {
        if (fOpen) return fPrinter.NewPage(error);
        fOpen = fPrinter.Begin(title, error);
        return fOpen;
    }
    // True when no job was open, or the one open ended well.
    bool End(QString* error) {
        if (!fOpen) return true;
        // fOpen is cleared before End, so a failed End is final and the destructor does not abort
        // as well.
        fOpen = false;
        return fPrinter.End(error);
    }

private:
    TPrinter& fPrinter;
    bool fOpen = false;
};

QString StoppedText(const std::exception& e) {
    // what() gives a narrow string, which is read in the local 8-bit encoding.
    return QStringLiteral("Printing stopped: %1").arg(QString::fromLocal8Bit(e.what()));
}

// One job of the pages that pages(printPage) prints: printPage(picture) puts a picture on the job's next
// page. The job ends when all pages are printed, or is aborted at the first page that fails or throws;
// the outcome counts the pages of a job that ended.
template <typename Pages>
void RunPrintJob(TPrinter& printer, const QString& title, const TPrintLayout& layout, TPrintOutcome& outcome,
                 Pages&& pages) {
    // The guard lives for the whole function, so every return after a failure, or after a caught
    // exception, leaves through its destructor and aborts an open job.
    TJobGuard job(printer);
    int printed = 0;
    QString error;
    const auto printPage = [&](const TPrintPicture& picture) {
        // NextPage runs before PrintImage, so the job begins only when a first picture is about to
        // be printed.
        if (!job.NextPage(title, &error) || !PrintImage(printer, picture, layout, &error)) return false;
        ++printed;
        return true;
    };
    try {
        // End runs only when pages returned true. After a failure, error already holds the reason
        // that NextPage or PrintImage gave.
        if (!pages(printPage) || !job.End(&error)) {
            outcome.Error = error;
            return;
        }
    } catch (const std::exception& e) {
        outcome.Error = StoppedText(e);
        return;
    }
    // Pages is set only here, so a failed or aborted job reports 0. A run that printed nothing
    // ends with no job and 0 pages.
    outcome.Pages = printed;
}

// The thumbnail size for a cell, taken at the first cell. The sheet draws each thumbnail at its
// own size, so this is the size it appears at.
QSize DrawnSize(QSize cell, QSize picture) {
    return ContactSheetPlacement(cell, 0, 0, picture).Drawn.size();
}

} // namespace

bool ReadPrintPictureHeader(const QString& path, TPrintPicture& picture, QString* error) {
    TImageIO io;
    io.AdjustOrientation = true;
    if (!io.ReadParams(path, error)) return false;
    // Clearing the image keeps the pixels of an earlier picture from staying with the new size.
    picture.Image = QImage();
    picture.Size = UprightSize(io.Params, {});
    TakeResolution(io.Params, picture);
    if (!picture.Size.isEmpty()) return true;
    if (error) *error = QStringLiteral("\"%1\" has no picture size.").arg(path);
    return false;
}

// The decode is bounded to fit inside maxSize. Size still comes from the header, so the picture is
// placed as if it were whole.
bool LoadPrintPicture(const QString& path, QSize maxSize, TPrintPicture& picture, QString* error) {
    TImageIO io;
    io.AdjustOrientation = true;
    TIEBitmap bitmap;
    if (!io.LoadFromFile(path, bitmap, error, maxSize, TDecodeBound::FitInside)) return false;
    picture.Image = std::move(bitmap.Image());
    picture.Size = UprightSize(io.Params, picture.Image.size());
    TakeResolution(io.Params, picture);
    return true;
}

// Each slot of out is filled either straight from fEntries or by one work item.
std::vector<TSheetPictures::TCellPicture> TSheetPictures::Fetch(const QStringList& files, QSize cell) {
    std::vector<TCellPicture> out(size_t(files.size()));
    // What the threads do: resample a kept thumbnail, or decode the file at cell size.
    struct TWork {
        int Index;
        QImage Kept; // null: decode
        QSize Size;
    };
    std::vector<TWork> work;
    for (int i = 0; i < files.size(); ++i) {
        const auto it = fEntries.constFind(files[i]);
        if (it == fEntries.constEnd()) {
            work.push_back({i, {}, {}});
            continue;
        }
        TCellPicture& cellPicture = out[size_t(i)];
        cellPicture.Size = it->Size;
        cellPicture.Error = it->Error;
        // A file that failed before is not read again. Its cached error is returned.
        if (!it->Error.isEmpty()) continue;
        const QSize drawn = DrawnSize(cell, it->Size);
        if (drawn.isEmpty()) continue;
        // A kept thumbnail already at the drawn size is used as it is. One at least as large on
        // both sides, or one that is the whole picture, is resampled. A smaller one is decoded
        // again. For example, a 200 x 150 thumbnail of a 4000 x 3000 picture serves a 100 x 75
        // cell, but a 300 x 225 cell decodes the file again.
        if (it->Image.size() == drawn)
            cellPicture.Image = it->Image;
        else if ((it->Image.width() >= drawn.width() && it->Image.height() >= drawn.height()) ||
                 it->Image.size() == it->Size)
            work.push_back({i, it->Image, it->Size});
        else
            work.push_back({i, {}, {}}); // kept smaller than needed now
    }
    // Each band writes only its own slot of fresh and its own slot of out. fEntries is changed
    // only after RunBands returns, on this thread.
    std::vector<TEntry> fresh(work.size());
    RunBands(int(work.size()), [&](int band) {
        TWork& item = work[size_t(band)];
        TCellPicture& cellPicture = out[size_t(item.Index)];
        TIEBitmap picture(item.Kept);
        if (item.Kept.isNull()) {
            TImageIO io;
            io.AdjustOrientation = true;
            // The decode is bounded to the cell, not to the drawn size. The exact size comes from
            // the resample below.
            if (!io.LoadFromFile(files[item.Index], picture, &cellPicture.Error, cell,
                                 TDecodeBound::FitInside)) {
                // An empty error marks a readable picture, so a failure without a reason still
                // gets one here.
                if (cellPicture.Error.isEmpty()) cellPicture.Error = QStringLiteral("unreadable");
                // A failed decode is stored too, so the file is skipped on later fetches.
                fresh[size_t(band)].Error = cellPicture.Error;
                return;
            }
            item.Size = UprightSize(io.Params, picture.Image().size());
        }
        cellPicture.Size = item.Size;
        const QSize drawn = DrawnSize(cell, item.Size);
        // A picture too small to show in this cell gets neither an image nor an error.
        if (drawn.isEmpty()) return;
        TImageProc::Resample(picture, picture, drawn.width(), drawn.height(), rfTriangle);
        cellPicture.Image = std::move(picture.Image());
        // A decoded thumbnail is kept at this size; a resampled kept one stays as it was.
        if (item.Kept.isNull()) fresh[size_t(band)] = {cellPicture.Image, item.Size, {}};
    });
    // Only decoded items replace their entries, failures included. Resampled kept thumbnails leave
    // their entries unchanged.
    for (size_t k = 0; k < work.size(); ++k)
        if (work[k].Kept.isNull()) fEntries.insert(files[work[k].Index], fresh[k]);
    return out;
}

QImage ComposeContactSheet(QSize sheetSize, int across, int down, const QStringList& files,
                           TSheetPictures* pictures, QStringList* unreadable, QString* lastPlaced) {
    // lastPlaced is cleared first, so it is empty on every early return.
    if (lastPlaced) lastPlaced->clear();
    if (sheetSize.isEmpty()) return {};
    QImage sheet(sheetSize, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    across = ClampSheetCount(across);
    down = ClampSheetCount(down);
    const QSize cell = ContactSheetCellSize(sheetSize, across, down);
    // Cells under a pixel hold nothing.
    if (cell.width() < 1 || cell.height() < 1) return sheet;
    // Only the first across x down files are used. After clamping, that product is at most
    // 1,000,000.
    const QStringList part = files.mid(0, across * down);
    // Without a cache, thumbnails go into this local one, which is dropped on return.
    TSheetPictures once;
    const std::vector<TSheetPictures::TCellPicture> cells = (pictures ? *pictures : once).Fetch(part, cell);
    QPainter painter(&sheet);
    for (int i = 0; i < part.size(); ++i) {
        const TSheetPictures::TCellPicture& picture = cells[size_t(i)];
        if (!picture.Error.isEmpty()) {
            if (unreadable) *unreadable << part[i];
            continue;
        }
        // Cells fill row by row. With across = 3, i = 4 is column 1, row 1.
        const TSheetPlacement placement = ContactSheetPlacement(cell, i % across, i / across, picture.Size);
        // A cell without an image stays white. It counts neither as placed nor as unreadable.
        if (picture.Image.isNull() || placement.Drawn.isEmpty()) continue;
        painter.drawImage(placement.Drawn.topLeft(), picture.Image);
        if (lastPlaced) *lastPlaced = part[i];
    }
    return sheet;
}

int ContactSheetDpi(int dpi) {
    // For example, 600 gives 300, 150 gives 150, and 0 gives 300.
    return dpi > 0 ? std::min(dpi, 300) : 300;
}

TPrintOutcome PrintPictures(TPrinter& printer, const QString& title, const QStringList& files,
                            const TPrintLayout& layout, bool autoOrientation) {
    TPrintOutcome outcome;
    RunPrintJob(printer, title, layout, outcome, [&](const auto& printPage) {
        for (const QString& file : files) {
            TPrintPicture picture;
            QString error;
            if (!ReadPrintPictureHeader(file, picture, &error)) {
                outcome.Unreadable << file;
                continue;
            }
            // The orientation is set before printPage begins the page, so that page is started
            // turned. The page size read below already reflects the turn. Square pictures print
            // portrait.
            if (autoOrientation) {
                const TPageOrientation wanted = picture.Size.width() > picture.Size.height()
                                                    ? TPageOrientation::Landscape
                                                    : TPageOrientation::Portrait;
                if (printer.Orientation() != wanted) printer.SetOrientation(wanted);
            }
            // The picture is placed from its header first, so the file is decoded only as large as
            // it lands on the page.
            const QRect placed =
                PlacePicture(printer.PaperRectPx(), QRect(QPoint(0, 0), printer.PageSizePx()), printer.Dpi(),
                             layout, picture.Size, picture.DpiX, picture.DpiY);
            // Nothing of a picture placed outside the page is decoded; its page stays blank.
            if (!placed.isEmpty() && !LoadPrintPicture(file, placed.size(), picture, &error)) {
                outcome.Unreadable << file;
                continue;
            }
            // A failed page ends the loop. RunPrintJob then aborts the job.
            if (!printPage(picture)) return false;
            outcome.LastFile = file;
        }
        return true;
    });
    return outcome;
}

TPrintOutcome PrintContactSheets(TPrinter& printer, const QString& title, const QStringList& files,
                                 int across, int down, const TPrintLayout& layout) {
    TPrintOutcome outcome;
    // With no files, the outcome stays empty and no job is begun.
    if (files.isEmpty()) return outcome;
    across = ClampSheetCount(across);
    down = ClampSheetCount(down);
    const int perSheet = across * down;
    const int sheets = ContactSheetCount(int(files.size()), across, down);
    // The page size as the command starts; sheets keep it (and the orientation) throughout.
    const QSize page = printer.PageSizePx();
    // A resolution of 0 or less counts as 300, which also keeps the division below away from zero.
    const int dpi = printer.Dpi() > 0 ? printer.Dpi() : 300;
    const int sheetDpi = ContactSheetDpi(dpi);
    // The sheet covers the page's inches at sheetDpi. The 64-bit product keeps large pages from
    // overflowing. For example, 4960 x 7016 at 600 dpi gives 2480 x 3508 at 300.
    const QSize sheetSize(int(qint64(page.width()) * sheetDpi / dpi),
                          int(qint64(page.height()) * sheetDpi / dpi));
    RunPrintJob(printer, title, layout, outcome, [&](const auto& printPage) {
        for (int s = 0; s < sheets; ++s) {
            QString placed;
            // Each sheet takes the next perSheet files. The last sheet may hold fewer.
            const QImage sheet =
                ComposeContactSheet(sheetSize, across, down, files.mid(s * perSheet, perSheet), nullptr,
                                    &outcome.Unreadable, &placed);
            if (placed.isEmpty()) continue;
            // The sheet is handed over as a picture of sheetDpi, so the layout places it like any
            // picture. At Normal size, it spans the page's own inches.
            if (!printPage({sheet, sheetSize, sheetDpi, sheetDpi})) return false;
            outcome.LastFile = placed;
        }
        return true;
    });
    return outcome;
}
