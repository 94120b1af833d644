// The view's background and the bars beside it: the colours, gradient and wallpaper picture the settings
// ask for, or the skin's colour when the window uses no background of its own.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <functional>
#include <vector>

#include "widgets/TImageView.h"

class QWidget;
class TSkinData;
struct TSettings;

struct TBackgroundParts {
    TImageView* View = nullptr;
    std::vector<QWidget*> Bars; // the tool bar and the caption bar, kept out of the skin while coloured
    QWidget* Window = nullptr;  // repainted by the skin
    const TSkinData* Skin = nullptr;
};

// Black or white, whichever stands out more on the background.
QColor ReadableTextColour(QColor background);

// Settings.BackgroundImageMode: 1 stretched, 2 as it is, anything else tiled.
TImageView::TWallpaperStyle WallpaperStyle(int backgroundImageMode);
// The picture of a wallpaper file; an empty image when the file is missing or cannot be read.
QImage WallpaperFromFile(const QString& path);

// The background of Settings.BackgroundColor (a gradient to BackgroundColor2 when they differ) on the view
// and the bars; with Settings.BackgroundImage the button-face colour and the picture wallpaper gives (asked
// only then; an empty image: no wallpaper).
void ApplyBackground(const TBackgroundParts& parts, const TSettings& settings,
                     const std::function<QImage()>& wallpaper);
// Without a background of one's own: the bars back to the skin, the view in the skin's colour (the
// button-face colour without a skin), no wallpaper.
void ApplySkinBackground(const TBackgroundParts& parts, const TSettings& settings);
