// libtiff opened with per-file error handlers.
#include "platform/image/TiffClient.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Only the first error is kept, cut to 511 characters and prefixed with its module. Returning 1
// marks the message as handled, so libtiff's global handler does not also print it.
int TiffError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* firstError = static_cast<QString*>(user);
    if (firstError->isEmpty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, fmt, ap);
        *firstError = QString::fromLocal8Bit(text);
        if (module && *module) *firstError = QString::fromLocal8Bit(module) + ": " + *firstError;
    }
    return 1;
}

// Warnings are swallowed in the same way.
int TiffWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TOptionsFree {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

} // namespace

TTiffHandle OpenTiffClient(const char* mode, thandle_t handle, const TTiffProcs& procs, QString* firstError,
                           tmsize_t maxSingleAlloc) {
    // The options are freed by TOptionsFree when this function returns.
    std::unique_ptr<TIFFOpenOptions, TOptionsFree> options(TIFFOpenOptionsAlloc());
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), TiffError, firstError);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), TiffWarning, nullptr);
    // Zero or below leaves libtiff's own allocation limit in place.
    if (maxSingleAlloc > 0) TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), maxSingleAlloc);
    // The handle is null when the open fails, and the reason is then in *firstError.
    return TTiffHandle(TIFFClientOpenExt("picture", mode, handle, procs.read, procs.write, procs.seek,
                                         procs.close, procs.size, procs.map, procs.unmap, options.get()));
}
