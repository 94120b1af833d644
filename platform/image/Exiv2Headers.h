// exiv2's headers, included only through here: exiv2 0.27 still uses std::auto_ptr and does not build
// under our warnings as errors, so its headers are read as system headers.
#pragma once
#pragma GCC system_header

#include <exiv2/exiv2.hpp>

#include <mutex>

// exiv2 writes its warnings to the error stream, where no user sees them: every caller reports failures
// itself. Its XMP parser must be set up once before threads may use it.
inline void PrepareExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize();
    });
}
