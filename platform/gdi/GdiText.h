// Font styles of a logical font, as the word effects and the settings give them.
#pragma once

#include <cstdint>

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
// A set of TFontStyle flags.
using TFontStyles = uint8_t;
