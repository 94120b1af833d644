// The process's peak memory for the benchmarks that print it: read from and reset through /proc.
#pragma once

#include <QByteArray>
#include <QFile>

// The peak resident size since the start or the last ResetPeakRss, in kilobytes (VmHWM).
inline long PeakRssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// Sets the peak to what the process holds now.
inline void ResetPeakRss() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}
