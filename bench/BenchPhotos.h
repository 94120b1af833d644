// Photo-like pictures for the benchmarks, made once and kept in a cache folder between runs.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/image/TIEBitmap.h"
#include "platform/image/TImageIO.h"

// The benchmarks' own folder under the user's cache folder.
inline QString BenchCacheRoot() {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty()) base = QDir::homePath() + "/.cache";
    return base + "/quorvane-bench";
}

// A picture with what makes photos cost to decode: smooth shading in every channel, edges, and fine grain
// that survives quality 90.
inline TIEBitmap PhotoLike(int seed, int w = 6000, int h = 4000) {
    TIEBitmap b(w, h);
    std::vector<int> cx(size_t(w) * 3), cy(size_t(h) * 3);
    for (int c = 0; c < 3; ++c) {
        const double fx = 0.0007 * (c + 1 + seed % 5), fy = 0.0011 * (3 - c + seed % 3), ph = seed * 0.7 + c;
        for (int x = 0; x < w; ++x)
            cx[size_t(x) * 3 + c] = int(60 * std::sin(x * fx + ph) + 20 * std::sin(x * 0.013 + c));
        for (int y = 0; y < h; ++y) cy[size_t(y) * 3 + c] = int(60 * std::cos(y * fy - ph) + 90);
    }
    uint32_t state = 0x9e3779b9u * uint32_t(seed + 1);
    for (int y = 0; y < h; ++y) {
        uint32_t* row = b.ScanLine(y);
        const bool band = (y / 350 + seed) % 4 == 0; // a hard edge every few hundred rows
        for (int x = 0; x < w; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int grain = int(state & 15) - 8;
            int v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = std::clamp(cx[size_t(x) * 3 + c] + cy[size_t(y) * 3 + c] + grain +
                                      (band && x > w / 3 ? 40 : 0),
                                  0, 255);
            row[x] = 0xff000000u | uint32_t(v[0]) << 16 | uint32_t(v[1]) << 8 | uint32_t(v[2]);
        }
    }
    return b;
}

// Writes photo-like JPEGs (quality 90) of the given size to the given paths, on four threads, unless an
// earlier run finished them: their folder then holds a file "complete".
inline void MakePhotosOnce(const QString& dir, const QStringList& paths, int w, int h) {
    QDir().mkpath(dir);
    if (QFile::exists(dir + "/complete")) return;
    std::fprintf(stderr, "Making %d photos in %s (once)...\n", int(paths.size()), qPrintable(dir));
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int i = next++; i < paths.size(); i = next++) {
                TImageIO io;
                io.SaveToFile(paths[i], PhotoLike(i, w, h), nullptr, 90);
            }
        });
    for (std::thread& t : workers) t.join();
    QFile(dir + "/complete").open(QIODevice::WriteOnly);
}
