// Inside the image layer: libtiff on a file reached through the caller's own procedures (bytes in memory, an
// open descriptor), with handlers of the file's own, so that one file's errors never reach another's.
#pragma once

#include <QString>
#include <memory>
#include <tiffio.h>

struct TTiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TTiffHandle = std::unique_ptr<TIFF, TTiffCloser>;

struct TTiffProcs {
    TIFFReadWriteProc read;
    TIFFReadWriteProc write;
    TIFFSeekProc seek;
    TIFFCloseProc close;
    TIFFSizeProc size;
    TIFFMapFileProc map;
    TIFFUnmapFileProc unmap;
};

// Opens the file behind handle in mode. Its first error, as text, goes to *firstError (which must live as
// long as the handle); warnings are dropped. maxSingleAlloc above 0 bounds every buffer libtiff takes.
TTiffHandle OpenTiffClient(const char* mode, thandle_t handle, const TTiffProcs& procs, QString* firstError,
                           tmsize_t maxSingleAlloc = 0);
