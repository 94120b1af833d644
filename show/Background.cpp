// Background colours, gradient and wallpaper of the slide view and its bars.
#include "show/Background.h"

#include <QFileInfo>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QWidget>
#include <cmath>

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

namespace {
double RelativeLuminance(QColor c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QColor Mix(QColor a, QColor b, double shareOfB) {
    const double k = 1.0 - shareOfB;
    return QColor::fromRgbF(float(a.redF() * k + b.redF() * shareOfB),
                            float(a.greenF() * k + b.greenF() * shareOfB),
                            float(a.blueF() * k + b.blueF() * shareOfB));
}

// The bar's picture drawn over its colour at 40 %: still the picture, but calm enough that captions and
// glyphs in one colour stay readable on every part of it.
QImage VeiledPicture(const QImage& picture, QColor veil) {
    QImage veiled = picture.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&veiled);
    painter.setOpacity(0.6);
    painter.fillRect(veiled.rect(), veil);
    return veiled;
}

QColor AverageColour(const QImage& picture) {
    const QImage one = picture.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return one.isNull() ? QColor(Qt::gray) : QColor(one.pixel(0, 0));
}

// Captions and glyphs of a bar in the colour that stands out most from what lies behind them; disabled ones
// halfway to the background.
void SetBarText(QPalette& p, QColor behind) {
    const QColor text = ReadableTextColour(behind);
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        p.setColor(QPalette::Active, role, text);
        p.setColor(QPalette::Inactive, role, text);
        p.setColor(QPalette::Disabled, role, Mix(text, behind, 0.55));
    }
}
} // namespace

QColor ReadableTextColour(QColor background) {
    // Black and white give the same contrast at a relative luminance of about 0.18.
    return RelativeLuminance(background) > 0.179 ? QColor(Qt::black) : QColor(Qt::white);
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
    const QImage barPicture = picture.isNull() ? QImage() : VeiledPicture(picture, barColor);
    const QColor behindText = barPicture.isNull() ? barColor : AverageColour(barPicture);
    for (QWidget* bar : parts.Bars) {
        bar->setProperty("tag", TSkinData::DisableTag);
        QPalette p = bar->palette();
        p.setColor(QPalette::Window, barColor);
        p.setColor(QPalette::Button, barColor);
        SetBarText(p, behindText);
        // The picture fills the bar (a tool bar fills itself from the button role, other bars from the
        // window role). The window brush has no colour of its own, so a style that shades a tool bar from
        // the window colour paints nothing over the picture.
        if (!barPicture.isNull()) {
            const QPixmap pixmap = QPixmap::fromImage(barPicture);
            p.setBrush(QPalette::Window, QBrush(QColor(Qt::transparent), pixmap));
            p.setBrush(QPalette::Button, QBrush(barColor, pixmap));
        }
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
