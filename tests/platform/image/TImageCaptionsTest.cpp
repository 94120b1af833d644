// Caption readers: IPTC captions in JPEG (character sets, absence, damage), the XP title, TIFF descriptions,
// first GIF and PNM comments and TGA ids, and their agreement with what the loader reports.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/image/CaptionFixtures.h"
#include "platform/image/ImageTestUtil.h"
#include "platform/image/TImageCaptions.h"
#include "platform/image/TImageIO.h"

using namespace CaptionFixture;

namespace {

// The Windows-1252 bytes are not valid UTF-8 on their own, so that case shows the reader falls
// back to Windows-1252 rather than rejecting the caption.
TEST(TImageCaptions, IptcCaption_CharacterSets) {
    const QByteArray utf8 = QString::fromUtf8("Café à Zürich").toUtf8();
    const QByteArray ansi("Caf\xE9 \xE0 Z\xFCrich");
    struct {
        const char* name;
        QByteArray iptc;
        QString expected;
    } cases[] = {
        {"declared UTF-8", IptcRecord(1, 90, "\x1B%G") + IptcRecord(2, 120, utf8),
         QString::fromUtf8("Café à Zürich")},
        {"valid UTF-8, undeclared", IptcRecord(2, 120, utf8), QString::fromUtf8("Café à Zürich")},
        {"Windows-1252", IptcRecord(2, 5, "Title") + IptcRecord(2, 120, ansi),
         QString::fromUtf8("Café à Zürich")},
        {"no caption record", IptcRecord(2, 5, "Title only"), QString()},
        {"empty caption", IptcRecord(2, 120, ""), QString()},
        {"first caption wins", IptcRecord(2, 120, "One") + IptcRecord(2, 120, "Two"), QStringLiteral("One")},
        {"cut off record", IptcRecord(2, 120, "Whole").left(8), QString()},
    };
    // Each payload is wrapped in a JPEG before reading; the case name is printed with any failure.
    for (const auto& c : cases)
        EXPECT_EQ(TImageCaptions::IptcCaptionFromJpeg(JpegWithIptc(c.iptc)), c.expected) << c.name;
    // Neither a JPEG without IPTC nor bytes that are not a picture is an error: both just give no
    // caption.
    EXPECT_EQ(TImageCaptions::IptcCaptionFromJpeg(PlainJpeg()), QString());
    EXPECT_EQ(TImageCaptions::IptcCaptionFromJpeg(QByteArray("not a picture")), QString());
}

// Each reader must give an empty caption, not crash or read past the end, when a length or offset
// in the file points beyond its bytes.
TEST(TImageCaptions, DamagedBlocks_GiveEmptyCaptions) {
    QByteArray jpeg = JpegWithIptc(IptcRecord(2, 120, "Caption"));
    // The resource size claims far more bytes than the segment holds.
    const qsizetype at = jpeg.indexOf("8BIM");
    // With an empty resource name, the byte 8 after the signature is the top byte of the 4-byte
    // resource size, so 0x7F there makes the size above two billion.
    jpeg[at + 8] = char(0x7F);
    EXPECT_EQ(TImageCaptions::IptcCaptionFromJpeg(jpeg), QString());
    // A TIFF entry pointing past the end of the block.
    QByteArray tiff = TiffBlock({{270, QByteArray("A description\0", 14)}}, 2);
    // The 14-byte description is too long for the entry's inline value, so it sits at an offset;
    // removing the last six bytes leaves that offset pointing past the end.
    tiff.chop(6);
    EXPECT_EQ(TImageCaptions::TiffDescriptionFromBytes(tiff), QString());
    // Only the first 20 bytes of the GIF remain, before the comment can be reached.
    EXPECT_EQ(TImageCaptions::GifCommentFromBytes(GifWithComments({"comment"}).left(20)), QString());
    // Five bytes are shorter than the 18-byte TGA header, and the first byte claims an id of 5
    // bytes.
    EXPECT_EQ(TImageCaptions::TgaIdFromBytes(QByteArray(5, '\x05')), QString());
}

TEST(TImageCaptions, FormatFields_Table) {
    EXPECT_EQ(TImageCaptions::XPTitleFromBytes(JpegWithXPTitle(QString::fromUtf8("Sea at dawn ✓"))),
              QString::fromUtf8("Sea at dawn ✓"));
    EXPECT_EQ(TImageCaptions::XPTitleFromBytes(PlainJpeg()), QString());
    EXPECT_EQ(TImageCaptions::TiffDescriptionFromBytes(TiffBlock({{270, QByteArray("Harbour\0", 8)}}, 2)),
              QStringLiteral("Harbour"));
    EXPECT_EQ(TImageCaptions::TiffDescriptionFromBytes(TiffBlock({{270, QByteArray("Abc\0", 4)}}, 2)),
              QStringLiteral("Abc")); // short values sit inside the entry itself
    EXPECT_EQ(TImageCaptions::GifCommentFromBytes(GifWithComments({"first", "second"})),
              QStringLiteral("first"));
    EXPECT_EQ(TImageCaptions::GifCommentFromBytes(GifWithComments({})), QString());
    // The leading space of the first comment is dropped, and only the first comment is returned.
    EXPECT_EQ(TImageCaptions::PnmCommentFromBytes(PpmWithComments({" first", "second"})),
              QStringLiteral("first"));
    EXPECT_EQ(TImageCaptions::PnmCommentFromBytes(PpmWithComments({})), QString());
    EXPECT_EQ(TImageCaptions::TgaIdFromBytes(TgaWithId("Boat")), QStringLiteral("Boat"));
}

// The readers pick the field by extension, and for GIF, PNM and TGA find what the loader found.
TEST(TImageCaptions, ReadFileCaption_ByExtensionAndAgreesWithLoader) {
    // The extension decides which field is read, in either letter case: the JPEG bytes saved as
    // g.png give no caption.
    QTemporaryDir dir;
    struct {
        const char* name;
        QByteArray data;
        const char* expected;
        bool loadable;
    } files[] = {
        {"a.jpg", JpegWithIptc(IptcRecord(2, 120, "Jpeg caption")), "Jpeg caption", true},
        {"b.JPEG", JpegWithIptc(IptcRecord(2, 120, "Upper case")), "Upper case", true},
        {"c.tif", TiffBlock({{270, QByteArray("Tiff text\0", 10)}}, 2), "Tiff text", false},
        {"d.gif", GifWithComments({"Gif comment", "later"}), "Gif comment", true},
        {"e.ppm", PpmWithComments({"Pnm comment"}), "Pnm comment", true},
        {"f.tga", TgaWithId("Tga id"), "Tga id", true},
        {"g.png", JpegWithIptc(IptcRecord(2, 120, "Wrong extension")), "", false},
    };
    for (const auto& f : files) {
        const QString path = dir.filePath(QString::fromLatin1(f.name));
        ASSERT_TRUE(ImageTest::WriteAll(path, f.data));
        EXPECT_EQ(TImageCaptions::ReadFileCaption(path), QString::fromLatin1(f.expected)) << f.name;
        // The TIFF block carries only tags and the misnamed file is not loaded, so only the others
        // are compared with the loader.
        if (!f.loadable) continue;
        TImageIO io;
        TIEBitmap bitmap;
        QString error;
        ASSERT_TRUE(io.LoadFromFile(path, bitmap, &error)) << f.name << qPrintable(error);
        // Copied first so the test can show CaptionFromParams leaves the loader's ImageDescription
        // unchanged.
        const TIOParams before = io.Params;
        // The caption from the loader's parameters must equal the one read straight from the file.
        EXPECT_EQ(TImageCaptions::CaptionFromParams(path, io.Params), QString::fromLatin1(f.expected))
            << f.name;
        EXPECT_EQ(io.Params.ImageDescription, before.ImageDescription);
    }
    // A missing file gives an empty caption rather than an error.
    EXPECT_EQ(TImageCaptions::ReadFileCaption(dir.filePath("missing.jpg")), QString());
}

} // namespace
