// Vector objects drawn into real pixels: text stays inside its rectangle at every angle, boxes, bitmaps with
// transparency and border, soft shadows, and the add / copy / remove cycle.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "DarkPixels.h"
#include "widgets/TImageVect.h"

namespace {

// Each test draws on white, so any pixel that is no longer pure white was touched by a drawn
// object.
TIEBitmap White(int w, int h) {
    TIEBitmap b(w, h);
    b.Fill(QColor(255, 255, 255));
    return b;
}

// The expected sizes are the point size times 96/72, rounded: 14 gives 18.67, so 19, and 51 gives
// exactly 68. A size of zero still yields one pixel.
TEST(TImageVect, FontPixelSize_At96Dpi) {
    EXPECT_EQ(FontPixelSize(14), 19);
    EXPECT_EQ(FontPixelSize(12), 16);
    EXPECT_EQ(FontPixelSize(51), 68);
    EXPECT_EQ(FontPixelSize(0), 1);
}

TEST(TImageVect, Text_StaysInItsRectangleAtEveryAngle) {
    for (int angle : {0, 90, 180, 270}) {
        TIEBitmap back = White(300, 300);
        TBitmapSurface surface(back);
        TImageVect vect(surface);
        TIEVObject& t = vect.ObjTemplate();
        t.Kind = iekTEXT;
        t.Text = QStringLiteral("Hello");
        t.Font.Size = 20;
        t.Font.Color = QColor(20, 10, 40);
        t.Font.Angle = angle;
        const QSize e = surface.TextExtent(t.Font, t.Text);
        const bool across = angle == 90 || angle == 270;
        t.Left = 100;
        t.Top = 100;
        // At 90 and 270 degrees the text runs up or down, so the measured extent's width and
        // height trade places for the rectangle to fit the turned text.
        t.Width = across ? e.height() : e.width();
        t.Height = across ? e.width() : e.height();
        EXPECT_EQ(surface.RenderObject(t).size(), QSize(t.Width, t.Height)) << angle;
        // The object is copied onto the background and then removed. The count falls to zero while
        // its pixels stay on the bitmap for the checks below.
        vect.CopyObjectToBack(vect.AddNewObject());
        vect.RemoveObject(vect.ObjectsCount() - 1);
        EXPECT_EQ(vect.ObjectsCount(), 0);
        const QRect inside = t.Rect();
        EXPECT_GT(DarkPixels(back, inside), 20) << angle;
        // Equal dark counts for the whole bitmap and for the rectangle mean that no pixel of the
        // text fell outside it.
        EXPECT_EQ(DarkPixels(back, QRect(0, 0, 300, 300)), DarkPixels(back, inside)) << angle;
    }
}

TEST(TImageVect, Text_AlignmentAndBackgroundBrush) {
    TIEBitmap back = White(400, 60);
    TBitmapSurface surface(back);
    TImageVect vect(surface);
    TIEVObject& t = vect.ObjTemplate();
    t.Kind = iekTEXT;
    t.Text = QStringLiteral("ab");
    t.Font.Size = 20;
    t.Left = 0;
    t.Top = 0;
    t.Width = 400;
    t.Height = 40;
    t.TextAlign = iejRight;
    t.BrushStyle = bsSolid;
    t.BrushColor = QColor(30, 140, 220);
    vect.CopyObjectToBack(vect.AddNewObject());
    // 0x1E8CDC is the brush colour (30, 140, 220), and the mask drops the alpha byte. Row 50 lies
    // below the 40-row object and stays white.
    EXPECT_EQ(back.Pixel(5, 5) & 0xFFFFFF, 0x1E8CDCu); // the brush fills the whole object
    EXPECT_EQ(back.Pixel(5, 50) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(DarkPixels(back, QRect(0, 0, 300, 40)), 0); // right-aligned text sits at the right end
    EXPECT_GT(DarkPixels(back, QRect(300, 0, 100, 40)), 5);
}

TEST(TImageVect, BoxBitmapTransparencyBorderAndShadow) {
    TIEBitmap back = White(200, 200);
    TBitmapSurface surface(back);
    TImageVect vect(surface);
    TIEVObject& t = vect.ObjTemplate();
    t.Kind = iekBOX;
    t.Left = 10;
    t.Top = 10;
    t.Width = 50;
    t.Height = 30;
    t.PenColor = QColor(200, 30, 60);
    t.BrushStyle = bsClear;
    vect.CopyObjectToBack(vect.AddNewObject());
    // 0xC81E3C is the pen colour. The outline reaches 10 + 50 - 1 = 59 and 10 + 30 - 1 = 39, while
    // (60, 40) just past it stays white.
    EXPECT_EQ(back.Pixel(10, 20) & 0xFFFFFF, 0xC81E3Cu);
    EXPECT_EQ(back.Pixel(59, 39) & 0xFFFFFF, 0xC81E3Cu);
    EXPECT_EQ(back.Pixel(30, 25) & 0xFFFFFF, 0xFFFFFFu); // clear brush
    EXPECT_EQ(back.Pixel(60, 40) & 0xFFFFFF, 0xFFFFFFu);

    QTemporaryDir dir;
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(QColor(10, 200, 90));
    ASSERT_TRUE(logo.save(dir.filePath("logo.png")));
    // t still refers to the template, so the fields set after the reset and the bitmap load
    // together describe the bitmap object.
    vect.ResetTemplate();
    ASSERT_TRUE(vect.SetObjBitmapFromFile(dir.filePath("logo.png")));
    ASSERT_TRUE(vect.ObjTemplate().Bitmap);
    t.Kind = iekBITMAP;
    t.Left = 100;
    t.Top = 100;
    t.Width = 40;
    t.Height = 20;
    t.Transparency = 128;
    t.SoftShadow = true;
    t.BitmapBorder = true;
    t.PenColor = QColor(0, 0, 0);
    vect.CopyObjectToBack(vect.AddNewObject());
    // With transparency 128, red is about 10 * 128/255 + 255 * 127/255 = 5 + 127 = 132, and green
    // and blue work out likewise.
    const QColor mid = QColor::fromRgb(back.Pixel(120, 110));
    EXPECT_NEAR(mid.red(), 132, 3); // half of (10, 200, 90) over white
    EXPECT_NEAR(mid.green(), 227, 3);
    EXPECT_NEAR(mid.blue(), 172, 3);
    EXPECT_LT(qGray(back.Pixel(100, 110)), qGray(back.Pixel(101, 110))); // the border
    // The shadow falls below and to the right, outside the bitmap.
    EXPECT_LT(qGray(back.Pixel(120, 121)), 255);
    EXPECT_EQ(back.Pixel(120, 96) & 0xFFFFFF, 0xFFFFFFu);
    // A file that cannot be loaded returns false and also leaves the template with no bitmap,
    // dropping the one loaded before.
    EXPECT_FALSE(vect.SetObjBitmapFromFile(dir.filePath("missing.png")));
    EXPECT_FALSE(vect.ObjTemplate().Bitmap);
}

TEST(TImageVect, ObjectsOutsideThePicture_AreClipped) {
    TIEBitmap back = White(50, 50);
    TBitmapSurface surface(back);
    TImageVect vect(surface);
    TIEVObject& t = vect.ObjTemplate();
    t.Kind = iekBOX;
    t.BrushStyle = bsSolid;
    t.BrushColor = QColor(20, 40, 60);
    t.Left = -10;
    // The box starts ten columns left of the picture and runs past its bottom. Only the part
    // inside is painted, so the corner (0, 49) takes the brush colour.
    t.Top = 40;
    t.Width = 20;
    t.Height = 100;
    vect.CopyObjectToBack(vect.AddNewObject());
    EXPECT_EQ(back.Pixel(0, 49) & 0xFFFFFF, 0x14283Cu);
    t.Left = 500;
    t.Width = 0;
    vect.CopyObjectToBack(vect.AddNewObject());
    EXPECT_EQ(vect.ObjectsCount(), 2);
    vect.RemoveObject(5); // out of range: nothing happens
    EXPECT_EQ(vect.ObjectsCount(), 2);
    // A runaway size draws nothing rather than failing to allocate.
    t.Kind = iekTEXT;
    t.Text = QStringLiteral("x");
    t.SoftShadow = true;
    t.Left = 0;
    t.Width = 100000;
    t.Height = 100000;
    EXPECT_TRUE(surface.RenderObject(t).isNull());
    vect.CopyObjectToBack(vect.AddNewObject());
    EXPECT_EQ(back.Pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
}

} // namespace
