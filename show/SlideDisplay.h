// The slide display's decisions that need no window: which effect a slide gets, the random effect, the pan
// and zoom directions, rectangles and start frames, and whether a file is still busy.
#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/image/TIEBitmap.h"
#include "platform/image/TImageIO.h"

class TImageView;
struct TSettings;
class TRandom;

// How large a slide's picture must be decoded: the box and bound of TImageIO's reduced decoding; an empty
// box asks for the whole picture.
struct TDecodeRequest {
    QSize box;
    TDecodeBound bound = TDecodeBound::EachSide;
    // Set for a picture shown fitted into the box: it is made at exactly that size with the view's filter
    // (TImageIO::FitFilter), so the view shows it as it is.
    std::optional<TResampleFilter> fitFilter = std::nullopt;
};
// What a view of the given size shows of a slide turned by its rotation code: the picture fitted into it
// (made at that size with the settings' zoom filter), fitted to its height in panorama mode, at its true size
// when reducing is off, and the pan or zoom motion's start and end rectangles filling it.
TDecodeRequest SlideDecodeRequest(QSize view, const QString& rotationCode, const TSettings& settings);
// A picture shown at zoom percent of its true size needs at least that share of its pixels.
TDecodeRequest ZoomDecodeRequest(QSize uprightOriginal, double zoomPercent);
// The size of the original picture once turned upright by its EXIF orientation (when that is applied).
QSize UprightOriginalSize(const TIOParams& params, bool adjustOrientation);
// Loads a slide's picture for the viewer: decoded only as large as the request needs, upright by its EXIF
// orientation when adjustOrientation. scale gets the picture's pixels per pixel of the upright original.
bool LoadSlideBitmap(const QString& path, const TDecodeRequest& request, bool adjustOrientation,
                     TIEBitmap& out, TIOParams& params, double& scale, QString* error);
// True when a picture decoded at the given size is smaller than the request needs (and than its original).
bool NeedsLargerDecode(QSize decoded, QSize uprightOriginal, const TDecodeRequest& request);

// A slide's picture as a worker read it for the window.
struct TSlidePicture {
    bool Busy = false; // the file is still being written: it was not read
    bool Ok = false;
    TIEBitmap Bitmap;
    TIOParams Params;
    double Scale = 1.0;
    QString Error;
};
// The busy test (with busyTest) and, unless the file is busy, the decode (with decode) of a slide's file;
// safe on any thread.
TSlidePicture ReadSlidePicture(const QString& path, const TDecodeRequest& request, bool adjustOrientation,
                               bool busyTest, bool decode);

// What a decode of a slide's file for request is kept ahead under (TSlideLoader::DecodeAhead): the path, the
// file as it is now (size, modification time, inode) and the request. Empty when the file cannot be read or
// was touched in the last two seconds (it may still be written; IsFileBusy looks at such a file when its
// turn comes). The same key later means the same file, settled, for the same request.
QString SlideDecodeKey(const QString& path, const TDecodeRequest& request, bool adjustOrientation);

// The effect text of a slide line against the settings. An empty text, or one that is not a whole number
// from 0 to 249, means the setting Effect (0 there: a random effect); "0" means a random effect.
uint8_t ChooseEffect(const QString& effectText, int settingsEffect, bool keepLoadedImage,
                     bool enableTransition, const std::function<int()>& randomEffect);
// A random effect 1..248 whose line is checked in the transition list; after 501 redraws the draw is taken.
int PickRandomEffect(const std::function<bool(int effect)>& isChecked, TRandom& random);

// 0: start at the left end and move right; 1: start at the right end. Both on: alternate by index.
int PanDirection(bool panToRight, bool panToLeft, int slideIndex);
// 0: zoom out (start at the centre); 1: zoom in. Both on: alternate by index.
int ZoomDirection(bool zoomIn, bool zoomOut, int slideIndex);

// The start frame of a panorama: the end of the picture that the pan starts from, as wide as the view's
// aspect ratio asks at the picture's height.
void MakePanStartFrame(TIEBitmap& bitmap, float viewAspectRatio, int panDirection);
// The start frame of a zoom out: the centred part the zoom starts from, scaled up to the size of the whole
// view's aspect at the picture's height, but never larger than maxSize (the view in pixels).
void MakeZoomStartFrame(TIEBitmap& bitmap, float viewAspectRatio, int zoomVal, QSize maxSize);
// Whether the settings pan or zoom over each slide after its transition.
bool SlidesPan(const TSettings& settings);
bool SlidesZoom(const TSettings& settings);
// Cuts a shown slide down to the first frame of its pan or zoom, as the settings ask for the slide at index;
// a picture the motion does not start from a part of is left whole.
void MakeMotionStartFrame(TIEBitmap& picture, const TSettings& settings, float viewAspectRatio,
                          int slideIndex, QSize viewSize);

struct TMotionRects {
    QRect start, end;
};
// Picture rectangles of the pan (view aspect a) and of the zoom.
TMotionRects PanRects(int w, int h, double a, int panDirection);
TMotionRects ZoomRects(int w, int h, int zoomVal, int zoomDirection);

// Starts the motion of the picture now in the view: the pan when panorama mode is on and the picture is wider
// than the view, else the zoom. Each flag is set before its run starts, since a run may end at once and its
// stop handler reads them.
void StartSlideMotion(TImageView& view, const TSettings& settings, int slideIndex, float viewAspectRatio,
                      int duration, bool& panStarted, bool& zoomStarted);

// A file is busy when it cannot be opened for reading, or it changed a moment ago and is still changing
// (being written or copied). The file is never opened for writing.
bool IsFileBusy(const QString& path);
