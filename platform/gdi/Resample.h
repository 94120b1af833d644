// The fit-into-a-box resampling the offline transitions use.
#pragma once

#include <QColor>
#include <cstdint>

#include "platform/image/TIEBitmap.h"
#include "platform/image/TImageProc.h"

// Scales bitmap to fit into width x height with its aspect ratio kept (shrinkOnly: a smaller picture keeps
// its size), then sets its canvas to exactly width x height with the picture centred and the added area
// filled with background.
void ResampleIntoBox(TIEBitmap& bitmap, int width, int height, bool shrinkOnly, QColor background,
                     TResampleFilter filter);
