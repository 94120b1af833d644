// A bounded store of earlier pictures for undo: the preview's and the red-eye dialog's, five steps each.
#pragma once

#include <deque>

#include "platform/image/TIEBitmap.h"

class TUndoStore {
public:
    explicit TUndoStore(int limit) : fLimit(limit) {}

    // Keeps a copy of picture (the pixels are shared until either side writes); the oldest step goes when
    // the store is full.
    void Push(const TIEBitmap& picture) {
        TIEBitmap copy;
        copy.Assign(picture);
        fSteps.push_back(std::move(copy));
        while (int(fSteps.size()) > fLimit) fSteps.pop_front();
    }
    // Puts the last step back into picture and drops it; false, picture unchanged, when there is none.
    bool Pop(TIEBitmap& picture) {
        if (fSteps.empty()) return false;
        picture = std::move(fSteps.back());
        fSteps.pop_back();
        return true;
    }
    int Count() const { return int(fSteps.size()); }
    bool IsEmpty() const { return fSteps.empty(); }
    void Clear() { fSteps.clear(); }
    int Limit() const { return fLimit; }

private:
    int fLimit;
    std::deque<TIEBitmap> fSteps;
};
