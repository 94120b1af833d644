// The small pictures the options dialog and the transition list preview their effects and motions on, drawn
// here rather than shipped as files, and the preview step that swaps one for the other in a view.
#pragma once

#include <QImage>

#include "platform/image/TImageProc.h"

class TImageView;

enum class TPreviewPicture {
    Photo1, // 185 x 209
    Photo2, // 228 x 228
    Pan1,   // a panorama three times as wide as high
    Zoom1,  // a picture with a clear centre to zoom into
};

// The picture, drawn once and then kept.
const QImage& PreviewPicture(TPreviewPicture which);

// One preview step before an effect runs: snapshots what the view shows, then puts the other photo into it
// (phase 1 shows PHOTO_2 and becomes 2, phase 2 shows PHOTO_1 and becomes 1), resampled to the view's width
// with its height in proportion.
void ShowNextPreviewPhoto(TImageView& view, int& phase, TResampleFilter filter);

// Snapshots the view and puts a picture into it unscaled (the pan and zoom previews move over the whole
// picture).
void ShowPreviewPicture(TImageView& view, TPreviewPicture which);
