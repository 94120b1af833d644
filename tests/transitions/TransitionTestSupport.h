// Fixtures shared by the transition tests: pictures with distinct channels and a view stand-in.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/image/TIEBitmap.h"
#include "transitions/TIETransitionEffects.h"

// Every pixel differs in red, green and blue, and the two pictures never share a pixel value.
inline TIEBitmap CodedPicture(int w, int h, int salt) {
    TIEBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t r = uint32_t(x * 7 + salt * 101) & 0xFF;
            const uint32_t g = uint32_t(y * 13 + salt * 37 + 50) & 0xFF;
            const uint32_t bl = uint32_t((x + y) * 3 + salt * 59 + 11) & 0xFF;
            b.SetPixel(x, y, 0xFF000000u | r << 16 | g << 8 | bl | (salt & 1 ? 0x010101u : 0u));
        }
    return b;
}

// A source picture with odd channel values and a target with even ones, so no pixel can be both.
inline TIEBitmap SourcePicture(int w, int h) {
    TIEBitmap b = CodedPicture(w, h, 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixel(x, y, b.Pixel(x, y) | 0x010101u);
    return b;
}

inline TIEBitmap TargetPicture(int w, int h) {
    TIEBitmap b = CodedPicture(w, h, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixel(x, y, (b.Pixel(x, y) & ~0x010101u) | 0xFF000000u);
    return b;
}

inline bool SameImage(const TIEBitmap& a, const TIEBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if ((a.Pixel(x, y) & 0xFFFFFF) != (b.Pixel(x, y) & 0xFFFFFF)) return false;
    return true;
}

class FakeOwner : public TTransitionOwner {
public:
    void TransitionLockPaint() override {
        ++Locks;
        Locked = true;
    }
    void TransitionUnlockPaint() override {
        ++Unlocks;
        Locked = false;
    }
    void TransitionRepaint() override { ++Repaints; }
    void TransitionShowFrame(const TIEBitmap& frame) override {
        ++Frames;
        LastFrame = TIEBitmap(frame.Image().copy());
    }
    int Locks = 0, Unlocks = 0, Repaints = 0, Frames = 0;
    bool Locked = false;
    TIEBitmap LastFrame;
};
