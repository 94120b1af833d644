// A packaged slide with a 2,000-character description: the player's caption bar cuts it with an ellipsis and
// the window never asks for more width for it.
#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "platform/core/PlainText.h"
#include "player/Unit1.h"

using namespace SlidePackage;

namespace {

class PlayerLongTextTest : public TPlayerTestBase {};

TEST_F(PlayerLongTextTest, LongDescriptionIsCutInTheCaptionBar) {
    QString description;
    while (description.size() < 2000) description += QStringLiteral("A long description of the beach. ");
    description.truncate(1999);
    description += QLatin1Char('.');
    TBuilder b;
    b.Ini("[Options]\nPanoramaMode=0\nEnable Transition=0\nShow Caption=1\nCaption Selection=1\n");
    TIEBitmap small(6, 4);
    small.Fill(QColor(0x20, 0x80, 0xC0));
    QByteArray picture;
    ASSERT_TRUE(TImageIO::EncodeToMemory(small, ioJPEG, picture, nullptr));
    const qint64 start = b.Pos();
    b.bytes += StreamHeaderBytes(ioJPEG, quint32(picture.size())) + picture;
    const qint64 end = b.Pos();
    TParamsBlock params;
    params.FileType = ioJPEG;
    params.FileName = QStringLiteral("/pictures/beach.jpg");
    params.IPTCCaption = description;
    b.bytes += EncodeParamsBlock(params);
    b.entries << FormatImageEntry(start, end, QString(), QStringLiteral("0"), 0);

    TFormMain form(Put(b.Finish()));
    form.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QLabel* bar = form.LabelCaption;
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(FullPlainText(bar), description);
    EXPECT_TRUE(bar->text().endsWith(QChar(0x2026))) << bar->text().size();
    EXPECT_LE(bar->fontMetrics().horizontalAdvance(bar->text()), bar->contentsRect().width());
    // The window asks for no more width than with a short caption.
    const int asked = form.minimumSizeHint().width();
    Settings.CaptionSelection = 0;
    SetCaptionText(&form, QStringLiteral("beach.jpg"));
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->text(), QStringLiteral("beach.jpg"));
    EXPECT_EQ(asked, form.minimumSizeHint().width());
}

} // namespace
