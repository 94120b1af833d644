// Natural file-name comparison as the shell orders names: symbols, then numbers by value, then letters
// without regard to case. Works on the strings in place: sorting large folders must not allocate.
#include "platform/core/NaturalCompare.h"

namespace {
enum CharClass { kSymbol = 0, kDigit = 1, kLetter = 2 };

inline bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

inline CharClass ClassOf(char16_t c) {
    if (IsDigit(c)) return kDigit;
    if (c < 0x80) return ((c | 0x20) >= u'a' && (c | 0x20) <= u'z') ? kLetter : kSymbol;
    return QChar(c).isLetterOrNumber() ? kLetter : kSymbol;
}

inline char32_t Fold(char16_t c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? char32_t(c + 32) : char32_t(c);
    return QChar::toCaseFolded(char32_t(c));
}
} // namespace

int NaturalCompare(QStringView a, QStringView b) {
    const char16_t* pa = a.utf16();
    const char16_t* pb = b.utf16();
    const qsizetype na = a.size(), nb = b.size();
    qsizetype i = 0, j = 0;
    // Names equal but for leading zeros ("img01" and "img1") are told apart afterwards: fewer zeros first.
    int zeroTieBreak = 0;
    while (i < na && j < nb) {
        const char16_t ca = pa[i], cb = pb[j];
        const CharClass ka = ClassOf(ca), kb = ClassOf(cb);
        if (ka != kb) return ka < kb ? -1 : 1;
        if (ka == kDigit) {
            qsizetype za = i, zb = j;
            while (za < na && pa[za] == u'0') ++za;
            while (zb < nb && pb[zb] == u'0') ++zb;
            qsizetype ea = za, eb = zb;
            while (ea < na && IsDigit(pa[ea])) ++ea;
            while (eb < nb && IsDigit(pb[eb])) ++eb;
            const qsizetype lenA = ea - za, lenB = eb - zb;
            if (lenA != lenB) return lenA < lenB ? -1 : 1;
            for (qsizetype k = 0; k < lenA; ++k)
                if (pa[za + k] != pb[zb + k]) return pa[za + k] < pb[zb + k] ? -1 : 1;
            if (zeroTieBreak == 0 && (za - i) != (zb - j)) zeroTieBreak = (za - i) < (zb - j) ? -1 : 1;
            i = ea;
            j = eb;
            continue;
        }
        const char32_t fa = Fold(ca), fb = Fold(cb);
        if (fa != fb) return fa < fb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < na) return 1;
    if (j < nb) return -1;
    return zeroTieBreak;
}
