// The preview's document: an upright picture noted as turned, a five-step undo store that belongs to the
// file, and the gate that every replacement of the picture passes.
#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "browser/PreviewDocument.h"

namespace {

QImage Solid(int w, int h, QRgb rgb) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(rgb);
    return img;
}

class PreviewDocumentTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return fDir.path() + "/" + name; }
    // The document holding a.png (red) with one edit recorded: the picture turned green.
    void LoadEdited() {
        ASSERT_TRUE(Solid(8, 6, qRgb(200, 0, 0)).save(Path("a.png")));
        ASSERT_TRUE(fDoc.Load(Path("a.png"), nullptr));
        fDoc.SaveUndo();
        fDoc.Picture().Fill(QColor(0, 200, 0));
    }
    QTemporaryDir fDir;
    TPreviewDocument fDoc;
    int fAsked = 0;
    std::function<TPreviewDocument::TAnswer(const QString&)> Answer(TPreviewDocument::TAnswer answer) {
        return [this, answer](const QString& file) {
            ++fAsked;
            EXPECT_EQ(file, Path("a.png"));
            return answer;
        };
    }
};

TEST_F(PreviewDocumentTest, UndoStoreKeepsFiveStepsAndBelongsToTheFile) {
    LoadEdited();
    for (int i = 0; i < 6; ++i) fDoc.SaveUndo();
    EXPECT_EQ(fDoc.UndoCount(), TPreviewDocument::UndoLimit);
    fDoc.Undo();
    EXPECT_EQ(fDoc.UndoCount(), 4);
    // Another file (or none) comes with an empty store.
    ASSERT_TRUE(Solid(4, 4, qRgb(1, 2, 3)).save(Path("b.png")));
    ASSERT_TRUE(fDoc.Load(Path("b.png"), nullptr));
    EXPECT_FALSE(fDoc.CanUndo());
    EXPECT_EQ(fDoc.FileName(), Path("b.png"));
    QString error;
    EXPECT_FALSE(fDoc.Load(Path("missing.png"), &error));
    EXPECT_TRUE(fDoc.IsEmpty());
    EXPECT_TRUE(fDoc.FileName().isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(PreviewDocumentTest, GateAsksOnlyAboutChanges_CancelKeepsAll_NoDiscards_YesSaves) {
    ASSERT_TRUE(Solid(8, 6, qRgb(200, 0, 0)).save(Path("a.png")));
    ASSERT_TRUE(fDoc.Load(Path("a.png"), nullptr));
    EXPECT_TRUE(fDoc.MayReplace(Answer(TPreviewDocument::TAnswer::Cancel), nullptr));
    EXPECT_EQ(fAsked, 0);

    LoadEdited();
    EXPECT_FALSE(fDoc.MayReplace(Answer(TPreviewDocument::TAnswer::Cancel), nullptr));
    EXPECT_EQ(fAsked, 1);
    EXPECT_EQ(fDoc.UndoCount(), 1);
    EXPECT_EQ(fDoc.FileName(), Path("a.png"));
    EXPECT_EQ(fDoc.Picture().Pixel(0, 0), qRgb(0, 200, 0));

    EXPECT_TRUE(fDoc.MayReplace(Answer(TPreviewDocument::TAnswer::No), nullptr));
    EXPECT_FALSE(fDoc.CanUndo());
    EXPECT_EQ(QImage(Path("a.png")).pixel(0, 0), qRgb(200, 0, 0));

    LoadEdited();
    EXPECT_TRUE(fDoc.MayReplace(Answer(TPreviewDocument::TAnswer::Yes), nullptr));
    EXPECT_FALSE(fDoc.CanUndo());
    EXPECT_EQ(QImage(Path("a.png")).pixel(0, 0), qRgb(0, 200, 0));
}

TEST_F(PreviewDocumentTest, AFailedSaveStopsTheReplacementAndKeepsTheStore) {
    // WebP pictures are read but not written: a ".webp" cannot be saved, so Yes must not lose the edit.
    ASSERT_TRUE(Solid(8, 6, qRgb(200, 0, 0)).save(Path("a.webp"), "png"));
    ASSERT_TRUE(fDoc.Load(Path("a.webp"), nullptr));
    fDoc.SaveUndo();
    QString error;
    EXPECT_FALSE(fDoc.MayReplace([](const QString&) { return TPreviewDocument::TAnswer::Yes; }, &error));
    EXPECT_TRUE(error.contains("cannot be written")) << error.toStdString();
    EXPECT_TRUE(fDoc.CanUndo());
}

TEST_F(PreviewDocumentTest, TurnedPicturesLoadUprightAndSaySo) {
    // A JPEG with an Exif block saying "turn a quarter clockwise".
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(Solid(30, 20, qRgb(10, 20, 30)).save(&buffer, "jpg"));
    }
    const QByteArray tiff("II\x2a\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26);
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(0)).append(char(body.size() + 2));
    ASSERT_TRUE(WriteAll(Path("turned.jpg"), jpeg.left(2) + segment + body + jpeg.mid(2)));
    ASSERT_TRUE(fDoc.Load(Path("turned.jpg"), nullptr));
    EXPECT_TRUE(fDoc.TurnedOnLoad());
    EXPECT_EQ(fDoc.Picture().Width(), 20);
    EXPECT_EQ(fDoc.Picture().Height(), 30);
}

} // namespace
