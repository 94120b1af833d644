// The program-wide pseudo-random generator and number texts.
#include "platform/core/Numeric.h"

#include <QString>
#include <chrono>

// Built on first call and shared by every caller, it keeps the engine's fixed default seed until
// Seed or SeedFromClock is called.
TRandom& TRandom::Global() {
    static TRandom instance;
    return instance;
}

void TRandom::SeedFromClock() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    // Whole seconds, cut to 32 bits, so two seedings within one second give the same sequence.
    Seed(uint32_t(std::chrono::duration_cast<std::chrono::seconds>(now).count()));
}

bool IsWholeNumber(const QString& text, int& value) {
    if (text.isEmpty() || text.size() > 10) return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    bool ok = false;
    // Ten digits may still exceed an int ("9999999999"): toInt then fails and value is left
    // unchanged.
    const int v = text.toInt(&ok);
    if (ok) value = v;
    return ok;
}
