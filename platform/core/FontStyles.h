// Font style sets (bold, italic, underline, strikeout) as the settings and the text overlays hold them, and
// their application to Qt fonts.
#pragma once

#include <QFont>
#include <cstdint>
#include <initializer_list>

// Each enumerator is a bit position in TFontStyles::bits: fsBold is bit 0 and fsStrikeOut bit 3,
// so a set holding all four styles has bits 0x0F.
enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };

struct TFontStyles {
    uint8_t bits = 0;

    constexpr TFontStyles() = default;
    // Include only sets a bit, so a style named twice counts once: {fsBold, fsBold} equals
    // {fsBold}.
    constexpr TFontStyles(std::initializer_list<TFontStyle> styles) {
        for (TFontStyle s : styles) Include(s);
    }
    constexpr bool Contains(TFontStyle s) const { return (bits >> s) & 1u; }
    constexpr bool Empty() const { return bits == 0; }
    constexpr void Include(TFontStyle s) { bits = uint8_t(bits | (1u << s)); }
    constexpr void Exclude(TFontStyle s) { bits = uint8_t(bits & ~(1u << s)); }
    friend constexpr bool operator==(TFontStyles, TFontStyles) = default;
};

// All four attributes are set each time, so a style missing from styles is cleared on the font
// rather than left as it was.
inline void ApplyFontStyles(QFont& font, TFontStyles styles) {
    font.setBold(styles.Contains(fsBold));
    font.setItalic(styles.Contains(fsItalic));
    font.setUnderline(styles.Contains(fsUnderline));
    font.setStrikeOut(styles.Contains(fsStrikeOut));
}

inline TFontStyles FontStylesOf(const QFont& font) {
    TFontStyles styles;
    if (font.bold()) styles.Include(fsBold);
    if (font.italic()) styles.Include(fsItalic);
    if (font.underline()) styles.Include(fsUnderline);
    if (font.strikeOut()) styles.Include(fsStrikeOut);
    return styles;
}
