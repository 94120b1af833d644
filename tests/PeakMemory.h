// The process's peak resident size, for tests that bound what a job may hold at once.
#pragma once

#include <QByteArray>
#include <QFile>

// The peak resident size in megabytes since the start or the last ResetPeakMemory.
inline long PeakMemoryMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong() / 1024;
    return 0;
}

// Makes the peak what the process holds now.
inline void ResetPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// AddressSanitizer keeps freed memory aside for a while (256 MB by default) before it reuses it.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kFreedButKeptMb = 256;
#else
constexpr long kFreedButKeptMb = 0;
#endif
