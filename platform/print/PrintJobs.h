// The print commands' jobs: pictures one per page, or contact sheets of thumbnails, each command one job.
// Pictures are read from their files here (upright, decoded no larger than the page needs); a picture that
// cannot be read is left out and named in the outcome. A job is always ended, or aborted at the first page
// that fails.
#pragma once

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include "platform/print/PageLayout.h"
#include "platform/print/PrintImage.h"
#include "platform/print/TPrinter.h"

// The size and resolution of a picture file as it prints (upright), from its header alone.
bool ReadPrintPictureHeader(const QString& path, TPrintPicture& picture, QString* error);
// The picture of a file, upright, decoded no smaller than it is when fitted into maxSize (the whole picture
// when maxSize is empty), with its full size and resolution.
bool LoadPrintPicture(const QString& path, QSize maxSize, TPrintPicture& picture, QString* error);

// What a print command did.
struct TPrintOutcome {
    int Pages = 0;          // pages handed to the printer in a job that ended
    QStringList Unreadable; // files that could not be read: left out, or a white cell
    QString Error;          // why the job was not started, or was aborted; empty when it ended well
    QString LastFile;       // the last file printed or placed on a sheet
};

// The contact sheet's thumbnails, fitted to their cells, kept per file for a preview that is composed again
// and again; pictures are decoded at cell size, on several threads at once.
class TSheetPictures {
public:
    // The picture of a file resampled to the size it is drawn at in a cell, with the picture's full upright
    // size; a null image with an error for a file that cannot be read.
    struct TCellPicture {
        QImage Image;
        QSize Size;
        QString Error;
    };
    std::vector<TCellPicture> Fetch(const QStringList& files, QSize cell);
    void Clear() { fEntries.clear(); }

private:
    struct TEntry {
        QImage Image; // at least as large as the last cell asked for, or the whole picture
        QSize Size;
        QString Error;
    };
    QHash<QString, TEntry> fEntries;
};

// One contact sheet of sheetSize pixels: white, with the first across x down files placed row by row.
// Files that cannot be read leave their cells white and are added to unreadable; lastPlaced gets the last
// file placed (empty when none was). With pictures, thumbnails are kept there for the next sheet composed;
// without, they are decoded for this sheet alone.
QImage ComposeContactSheet(QSize sheetSize, int across, int down, const QStringList& files,
                           TSheetPictures* pictures, QStringList* unreadable, QString* lastPlaced = nullptr);
// The resolution sheets are composed at for a printer of dpi: the printer's, at most 300.
int ContactSheetDpi(int dpi);

// One job of one page per picture, in the order given. With autoOrientation each page is turned before it
// starts: landscape for pictures wider than high, else portrait (only when that changes the orientation).
// The job begins at the first picture that can be read; no readable picture, no job.
TPrintOutcome PrintPictures(TPrinter& printer, const QString& title, const QStringList& files,
                            const TPrintLayout& layout, bool autoOrientation);
// One job of contact sheets, across x down pictures each, in the orientation the printer has now; every
// sheet is a page, composed at ContactSheetDpi and printed by the layout. A sheet none of whose pictures can
// be read is left out; no files, no job.
TPrintOutcome PrintContactSheets(TPrinter& printer, const QString& title, const QStringList& files,
                                 int across, int down, const TPrintLayout& layout);
