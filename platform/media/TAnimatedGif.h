// The frames of an animated GIF or WebP as a player shows them in turn: each composed onto the picture's full
// area and flattened to RGB32, with the time it stays on screen.
#pragma once

#include "platform/image/TIEBitmap.h"

#include <QString>
#include <vector>

class TAnimatedGif {
public:
    // Decodes every frame; a delay under 20 ms counts as 100 ms. False with error set when the file cannot
    // be read or has no complete frame; the frames held before are dropped either way.
    bool Load(const QString& path, QString* error);
    void Clear();

    int FrameCount() const { return int(fFrames.size()); }
    const TIEBitmap& Frame(int index) const { return fFrames[size_t(index)]; }
    int DelayMs(int index) const { return fDelaysMs[size_t(index)]; }
    // One pass of the animation in milliseconds.
    qint64 DurationMs() const;

private:
    std::vector<TIEBitmap> fFrames;
    std::vector<int> fDelaysMs;
};
