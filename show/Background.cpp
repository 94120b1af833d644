// Background colours, gradient and wallpaper of the slide view and its bars.
#include "show/Background.h"

#include <QFileInfo>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include "platform/core/Colors.h"
#include "platform/image/TImageIO.h"
#include "platform/skins/TSkinData.h"
#include "show/SettingsStore.h"

TImageView::TWallpaperStyle WallpaperStyle(int backgroundImageMode) {
    switch (backgroundImageMode) {
    case 1:
        return TImageView::iewoStretch;
    case 2:
        return TImageView::iewoNormal;
    default:
        return TImageView::iewoTile;
    }
}

QImage WallpaperFromFile(const QString& path) {
    if (!QFileInfo(path).isFile()) return QImage();
    TIEBitmap picture;
    if (!TImageIO().LoadFromFile(path, picture, nullptr)) return QImage();
    return picture.Image();
}

void ApplyBackground(const TBackgroundParts& parts, const TSettings& settings,
                     const std::function<QImage()>& wallpaper) {
    TImageView* view = parts.View;
    view->SetBackground(ColorToQColor(settings.BackgroundColor));
    view->SetGradientEndColor(ColorToQColor(settings.BackgroundColor2));
    view->SetBackgroundStyle(settings.BackgroundColor == settings.BackgroundColor2
                                 ? TImageView::iebsSolid
                                 : TImageView::iebsGradient);
    // The bars are left out of the skin and take the background colour.
    QColor barColor = ColorToQColor(settings.BackgroundColor);
    QImage picture;
    if (settings.BackgroundImage) {
        barColor = ColorToQColor(clBtnFace);
        view->SetBackground(barColor);
        if (wallpaper) picture = wallpaper();
    }
    for (QWidget* bar : parts.Bars) {
        bar->setProperty("tag", TSkinData::DisableTag);
        QPalette p = bar->palette();
        p.setColor(QPalette::Window, barColor);
        p.setColor(QPalette::Button, barColor);
        if (!picture.isNull()) p.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(picture)));
        bar->setPalette(p);
        bar->setAutoFillBackground(true);
    }
    if (picture.isNull()) {
        view->SetWallpaper(QImage(), TImageView::iewoTile);
    } else {
        view->SetWallpaper(picture, WallpaperStyle(settings.BackgroundImageMode));
        view->SetBackgroundStyle(TImageView::iebsWallpaper);
    }
    if (settings.UseSkin && parts.Skin && parts.Window) parts.Skin->Apply(parts.Window);
}

void ApplySkinBackground(const TBackgroundParts& parts, const TSettings& settings) {
    for (QWidget* bar : parts.Bars) {
        bar->setProperty("tag", 0);
        bar->setPalette(QPalette());
        bar->setAutoFillBackground(false);
    }
    const bool skinned = settings.UseSkin && parts.Skin;
    parts.View->SetBackground(skinned ? parts.Skin->Skin().Color : ColorToQColor(clBtnFace));
    parts.View->SetBackgroundStyle(TImageView::iebsSolid);
    parts.View->SetWallpaper(QImage(), TImageView::iewoTile);
    if (parts.Skin && parts.Window) parts.Skin->Apply(parts.Window);
}
