// The preview's document: an upright picture noted as turned, a five-step undo store that belongs to the
// file, and the gate that every replacement of the picture passes.
#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QDir>
#include <sys/stat.h>

#include "TestFiles.h"
#include "browser/PreviewDocument.h"
#include "platform/core/SafeReplace.h"
#include "platform/image/ImageTestUtil.h"
#include "platform/image/MetadataFixtures.h"
#include "platform/image/TImageProc.h"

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
        // Saves a red 8 x 6 picture as a.png for the load to read.
        ASSERT_TRUE(Solid(8, 6, qRgb(200, 0, 0)).save(Path("a.png")));
        ASSERT_TRUE(fDoc.Load(Path("a.png"), nullptr));
        // The step is stored before the fill, so the document ends with one undo step and a green
        // picture while a.png on disk stays red.
        fDoc.SaveUndo();
        fDoc.Picture().Fill(QColor(0, 200, 0));
    }
    QTemporaryDir fDir;
    TPreviewDocument fDoc;
    int fAsked = 0;
    // Builds a question callback for MayReplace. It counts each call in fAsked, checks that the
    // file asked about is a.png, and always gives the chosen answer.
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
    // LoadEdited leaves one step, and six more would make seven, but the store stops at UndoLimit.
    // One Undo then leaves 4, so the limit is five.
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
    // A failed load still empties the document and its file name, and it reports the reason
    // through error.
    EXPECT_FALSE(fDoc.Load(Path("missing.png"), &error));
    EXPECT_TRUE(fDoc.IsEmpty());
    EXPECT_TRUE(fDoc.FileName().isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(PreviewDocumentTest, ChangedUntilEveryEditIsUndoneWhileTheStoreStillLeadsBackToTheFile) {
    ASSERT_TRUE(Solid(8, 6, qRgb(200, 0, 0)).save(Path("a.png")));
    // Each case applies Negative `edits` times and then undoes `undos` times. For {6, 5} the store
    // holds only the last five steps, so one negation stays and the picture is changed. {6, 6} is
    // the same, since the sixth Undo finds nothing. {9, 5} leaves four negations, so the pixels
    // equal the file's, yet it still counts as modified. Only {3, 3} and {5, 5}, where every edit
    // is still in the store and undone, come back unmodified.
    const struct {
        int edits, undos;
        bool modified;
    } cases[] = {{0, 0, false}, {3, 3, false}, {3, 2, true}, {5, 5, false},
                 {6, 5, true},  {6, 6, true},  {9, 5, true}};
    for (const auto& c : cases) {
        ASSERT_TRUE(fDoc.Load(Path("a.png"), nullptr));
        for (int i = 0; i < c.edits; ++i) fDoc.Edit([](TIEBitmap& b) { TImageProc::Negative(b); });
        for (int i = 0; i < c.undos; ++i) fDoc.Undo();
        EXPECT_EQ(fDoc.Modified(), c.modified) << c.edits << " edits, " << c.undos << " undos";
        // Saved, or answered No at the gate, the picture is the file's again.
        EXPECT_TRUE(fDoc.MayReplace([](const QString&) { return TPreviewDocument::TAnswer::No; }, nullptr));
        EXPECT_FALSE(fDoc.Modified());
    }
}

TEST_F(PreviewDocumentTest, GateAsksOnlyAboutChanges_CancelKeepsAll_NoDiscards_YesSaves) {
    ASSERT_TRUE(Solid(8, 6, qRgb(200, 0, 0)).save(Path("a.png")));
    ASSERT_TRUE(fDoc.Load(Path("a.png"), nullptr));
    // Nothing is changed yet, so the gate lets the replacement through without calling the
    // question at all, even though the answer would be Cancel.
    EXPECT_TRUE(fDoc.MayReplace(Answer(TPreviewDocument::TAnswer::Cancel), nullptr));
    EXPECT_EQ(fAsked, 0);

    LoadEdited();
    // Cancel refuses the replacement and keeps everything: the one step, the file name and the
    // green picture.
    EXPECT_FALSE(fDoc.MayReplace(Answer(TPreviewDocument::TAnswer::Cancel), nullptr));
    EXPECT_EQ(fAsked, 1);
    EXPECT_EQ(fDoc.UndoCount(), 1);
    EXPECT_EQ(fDoc.FileName(), Path("a.png"));
    EXPECT_EQ(fDoc.Picture().Pixel(0, 0), qRgb(0, 200, 0));

    // No allows the replacement and throws the store away without writing, so a.png still reads
    // red.
    EXPECT_TRUE(fDoc.MayReplace(Answer(TPreviewDocument::TAnswer::No), nullptr));
    EXPECT_FALSE(fDoc.CanUndo());
    EXPECT_EQ(QImage(Path("a.png")).pixel(0, 0), qRgb(200, 0, 0));

    LoadEdited();
    // Yes writes the green picture over a.png before allowing the replacement, and clears the
    // store.
    EXPECT_TRUE(fDoc.MayReplace(Answer(TPreviewDocument::TAnswer::Yes), nullptr));
    EXPECT_FALSE(fDoc.CanUndo());
    EXPECT_EQ(QImage(Path("a.png")).pixel(0, 0), qRgb(0, 200, 0));
}

TEST_F(PreviewDocumentTest, AFailedSaveStopsTheReplacementAndKeepsTheStore) {
    // WebP pictures are read but not written: a ".webp" cannot be saved, so Yes must not lose the edit.
    ASSERT_TRUE(Solid(8, 6, qRgb(200, 0, 0)).save(Path("a.webp"), "png"));
    ASSERT_TRUE(fDoc.Load(Path("a.webp"), nullptr));
    // A bare SaveUndo is enough to make the document count as changed, so the gate asks.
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
    // The Exif body is the 6-byte "Exif\0\0" header followed by these 26 TIFF bytes.
    const QByteArray tiff("II\x2a\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26);
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    // The APP1 length is two bytes, big-endian, and counts itself. Here that is 6 + 26 + 2 = 34,
    // which fits in the low byte.
    segment.append(char(0)).append(char(body.size() + 2));
    // The segment goes right after the two-byte SOI marker, ahead of the encoder's own segments.
    ASSERT_TRUE(WriteAll(Path("turned.jpg"), jpeg.left(2) + segment + body + jpeg.mid(2)));
    ASSERT_TRUE(fDoc.Load(Path("turned.jpg"), nullptr));
    EXPECT_TRUE(fDoc.TurnedOnLoad());
    // The stored 30 x 20 picture comes out 20 wide and 30 high after the quarter turn.
    EXPECT_EQ(fDoc.Picture().Width(), 20);
    EXPECT_EQ(fDoc.Picture().Height(), 30);
}

// Files of the folder besides those named: a temporary file left behind shows up here.
QStringList OtherFiles(const QString& folder, const QStringList& known) {
    // QDir::Hidden is included so that dot-named temporary files are counted too.
    QStringList rest = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& k : known) rest.removeAll(k);
    return rest;
}

TEST_F(PreviewDocumentTest, SaveWritesThePreviewOverTheFileWithItsMetadataAndMode) {
    TIEBitmap camera(64, 48);
    camera.Image().fill(qRgb(200, 30, 40));
    // A green block at the top left as stored: top right once upright.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) camera.SetPixel(x, y, qRgb(10, 240, 20));
    ASSERT_TRUE(WriteAll(Path("photo.jpg"), MetadataFixtures::CameraJpeg(camera)));
    // The mode is set to 0640 so that the check after the save can see it kept.
    ASSERT_EQ(chmod(QFile::encodeName(Path("photo.jpg")).constData(), 0640), 0);
    ASSERT_TRUE(fDoc.Load(Path("photo.jpg"), nullptr));
    // Loaded upright, the 64 x 48 camera picture is 48 wide and 64 high.
    ASSERT_EQ(fDoc.Picture().Image().size(), QSize(48, 64));
    // This turn makes it 64 x 48 again, the shape the file is then written in.
    fDoc.Edit([](TIEBitmap& b) { TImageProc::Rotate(b, 90); });
    const QImage shown = fDoc.Picture().Image();
    QString error;
    ASSERT_TRUE(fDoc.Save(&error)) << error.toStdString();
    EXPECT_FALSE(fDoc.CanUndo());
    // The file holds the picture as the preview shows it, marked upright, the rest of its metadata kept.
    TIEBitmap saved;
    ASSERT_TRUE(TImageIO().LoadFromFile(Path("photo.jpg"), saved, &error));
    ASSERT_EQ(saved.Image().size(), shown.size());
    // A tolerance of 12 absorbs JPEG loss; the same bound is used when comparing the file against
    // the preview.
    ASSERT_LE(ImageTest::ColourDistance(shown.pixel(2, 2), qRgb(10, 240, 20)), 12);
    for (QPoint p : {QPoint(2, 2), QPoint(61, 45), QPoint(2, 45)})
        EXPECT_LE(ImageTest::ColourDistance(saved.Pixel(p.x(), p.y()), shown.pixel(p)), 12)
            << p.x() << "," << p.y();
    const TMetadataSummary m = MetadataFixtures::SummarizeFile(Path("photo.jpg"));
    // The pixels are written upright, so the orientation tag reads 1. PixelX follows the new
    // 64-pixel width.
    EXPECT_EQ(m.Orientation, 1);
    EXPECT_EQ(m.DateTimeOriginal, "2021:06:05 14:03:02");
    EXPECT_EQ(m.Caption, "Lake at dawn");
    EXPECT_EQ(m.PixelX, 64);
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(Path("photo.jpg")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The replacement leaves no temporary file beside photo.jpg.
    EXPECT_TRUE(OtherFiles(fDir.path(), {"photo.jpg"}).isEmpty());
}

TEST_F(PreviewDocumentTest, AFailedEncodingOrRenameLeavesTheOriginalAndTheSteps) {
    // A cursor holds at most 256 x 256 pixels: enlarged past that it cannot be encoded.
    TIEBitmap small(16, 16);
    small.Image().fill(qRgb(1, 2, 3));
    QByteArray cur;
    // At 16 x 16 the cursor encodes without trouble.
    ASSERT_TRUE(TImageIO::EncodeToMemory(small, ioCUR, cur, nullptr));
    ASSERT_TRUE(WriteAll(Path("a.cur"), cur));
    ASSERT_TRUE(fDoc.Load(Path("a.cur"), nullptr));
    // Resampling to 300 x 300 goes past the 256 x 256 cursor limit, so the encode in Save fails.
    fDoc.Edit([](TIEBitmap& b) { TImageProc::Resample(b, b, 300, 300, rfFastLinear); });
    QString error;
    EXPECT_FALSE(fDoc.Save(&error));
    EXPECT_FALSE(error.isEmpty());
    // The original bytes are untouched and the one step remains.
    EXPECT_EQ(ReadAll(Path("a.cur")), cur);
    EXPECT_EQ(fDoc.UndoCount(), 1);

    // The new file is complete, but the rename that would put it in place fails.
    LoadEdited();
    const QByteArray before = ReadAll(Path("a.png"));
    // The hook returns EACCES only for the Rename step and 0 for every other step. It is cleared
    // right after Save so that no later save meets the fault.
    TSafeReplace::SetFaultHook(
        [](TSafeReplace::TStep step, int, int) { return step == TSafeReplace::TStep::Rename ? EACCES : 0; });
    error.clear();
    const bool saved = fDoc.Save(&error);
    TSafeReplace::SetFaultHook({});
    EXPECT_FALSE(saved);
    // The reported error carries the system's text for the errno.
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(strerror(EACCES)))) << error.toStdString();
    EXPECT_EQ(ReadAll(Path("a.png")), before);
    EXPECT_EQ(fDoc.UndoCount(), 1);
    EXPECT_EQ(fDoc.Picture().Pixel(0, 0), qRgb(0, 200, 0));
    // The finished temporary file is removed after the failed rename.
    EXPECT_TRUE(OtherFiles(fDir.path(), {"a.png", "a.cur"}).isEmpty());
}

TEST_F(PreviewDocumentTest, SavingOverAFileWithTransparencyOrDeepColourAsksFirst) {
    QImage alpha(8, 8, QImage::Format_ARGB32);
    alpha.fill(qRgba(200, 100, 50, 90));
    // RGBX64 stores 16 bits per channel.
    QImage deep(8, 8, QImage::Format_RGBX64);
    deep.fill(QColor(200, 100, 50));

    struct TCase {
        const char* file;
        std::function<void(TIEBitmap&)> edit;
        bool asks;
    };
    // Whether Save asks depends on the edit as well as the file. The same alpha.png asks after
    // ConvertTo24Bit and RemoveRedEyes, but not after Negative.
    const std::vector<TCase> cases = {
        {"alpha.png", [](TIEBitmap& b) { TImageProc::ConvertTo24Bit(b); }, true},
        {"alpha.png", [](TIEBitmap& b) { TImageProc::RemoveRedEyes(b, nullptr); }, true},
        {"alpha.png", [](TIEBitmap& b) { TImageProc::Negative(b); }, false},
        {"deep.png", [](TIEBitmap& b) { TImageProc::Negative(b); }, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case starts from the file as made: an accepted save below rewrites it.
        ASSERT_TRUE(alpha.save(Path("alpha.png")));
        ASSERT_TRUE(deep.save(Path("deep.png")));
        const QByteArray before = ReadAll(Path(c.file));
        ASSERT_TRUE(fDoc.Load(Path(c.file), nullptr));
        fDoc.Edit(c.edit);
        int asked = 0;
        // error starts out non-empty so the check below can see that a declined save clears it.
        QString error = "x";
        EXPECT_EQ(fDoc.Save(&error,
                            [&](const QString& loss) {
                                ++asked;
                                EXPECT_TRUE(loss.contains(Path(c.file)));
                                return false;
                            }),
                  !c.asks);
        EXPECT_EQ(asked, c.asks ? 1 : 0);
        if (c.asks) {
            // Declined: nothing written, nothing lost, no error to show.
            EXPECT_TRUE(error.isEmpty());
            EXPECT_EQ(ReadAll(Path(c.file)), before);
            EXPECT_EQ(fDoc.UndoCount(), 1);
            // Accepting the question lets the same save go ahead and rewrite the file.
            EXPECT_TRUE(fDoc.Save(&error, [](const QString&) { return true; }));
            EXPECT_NE(ReadAll(Path(c.file)), before);
        }
    }
}

TEST_F(PreviewDocumentTest, SaveAsWritesThePictureOnceAndTheDocumentFollowsTheNewFile) {
    LoadEdited();
    const QByteArray original = ReadAll(Path("a.png"));
    QString error;
    // Unlike Save, SaveAs keeps the undo store and moves the document to b.jpg.
    ASSERT_TRUE(fDoc.SaveAs(Path("b.jpg"), &error)) << error.toStdString();
    EXPECT_EQ(fDoc.FileName(), Path("b.jpg"));
    EXPECT_EQ(fDoc.UndoCount(), 1);
    EXPECT_EQ(ReadAll(Path("a.png")), original);
    // A tolerance of 4 covers JPEG loss on a solid colour.
    EXPECT_LE(ImageTest::ColourDistance(QImage(Path("b.jpg")).pixel(3, 3), qRgb(0, 200, 0)), 4);
    // The next edit and Save go to the new file.
    fDoc.Edit([](TIEBitmap& b) { b.Fill(QColor(0, 0, 200)); });
    // Save now writes to b.jpg, and a.png keeps its original bytes.
    ASSERT_TRUE(fDoc.Save(&error));
    EXPECT_LE(ImageTest::ColourDistance(QImage(Path("b.jpg")).pixel(3, 3), qRgb(0, 0, 200)), 4);
    EXPECT_EQ(ReadAll(Path("a.png")), original);
}

} // namespace
