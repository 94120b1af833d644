// exiv2's headers, included only through here: exiv2 0.27 still uses std::auto_ptr and does not build
// under our warnings as errors, so its headers are read as system headers.
#pragma once
#pragma GCC system_header

#include <exiv2/exiv2.hpp>
