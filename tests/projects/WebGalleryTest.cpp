// The web gallery: names and URLs, the fit rule, template filling, the pages against golden files, the
// writer on real pictures (sizes, copy mode, both styles, damaged files), and the dialog driven from the
// project manager.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>

#include "FileSizeLimit.h"
#include "TestFiles.h"
#include "platform/core/Application.h"
#include "platform/core/Paths.h"
#include "platform/core/SafeReplace.h"
#include "platform/image/FormatWriters.h"
#include "platform/image/TImageIO.h"
#include "projects/UnitProject1.h"
#include "projects/UnitWebGallery.h"
#include "projects/WebGallery.h"
#include "show/SettingsStore.h"

namespace {

// Joins lines with CR LF and adds one more at the end, the form page files have. For example,
// {"a","b"} gives "a\r\nb\r\n", and an empty list gives a lone CR LF.
QString Text(const QStringList& lines) {
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Slide paths named slide01.jpg .. slideNN.jpg in a folder that need not exist.
QStringList NumberedSlides(int n) {
    QStringList names;
    // Zero-pads to two digits, so 1 gives slide01.jpg and 13 gives slide13.jpg. The width is a
    // minimum, so 100 gives slide100.jpg.
    for (int i = 1; i <= n; ++i) names << QStringLiteral("slide%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
    return names;
}

// Three rows by four columns make 12 cells per index page. The title holds <, & and a placeholder
// name, so escaping and one-pass filling both show in the output.
TWebGalleryOptions GoldenOptions() {
    TWebGalleryOptions o;
    o.Rows = 3;
    o.Columns = 4;
    o.Title = QStringLiteral("Summer <2024> & #AUTHOR#");
    o.Author = QStringLiteral("Ann");
    o.Contact = QStringLiteral("Ann <ann@example.org>");
    o.Date = QStringLiteral("17/05/2024");
    o.SlideIntervalMs = 2500;
    return o;
}

// Compares a page with its golden file; QV_WRITE_GALLERY_GOLDENS=1 writes the goldens instead.
void ExpectGolden(const QStringList& page, const QString& name) {
    // QV_TEST_DATA_DIR is a string literal macro, joined at compile time with the folder name.
    const QString path = QStringLiteral(QV_TEST_DATA_DIR "/gallery/") + name;
    const QByteArray actual = Text(page).toUtf8();
    // In write mode the golden is written first and then compared, so the comparison that follows
    // passes.
    if (qEnvironmentVariableIsSet("QV_WRITE_GALLERY_GOLDENS")) {
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(WriteAll(path, actual));
    }
    // The texts are compared as std::string so gtest prints both of them on a mismatch.
    EXPECT_EQ(actual.toStdString(), ReadAll(path).toStdString()) << name.toStdString();
}

int Count(const QString& text, const QString& what) {
    return int(text.count(what));
}

// Makes the parent folder first. Its ASSERT ends only this helper, not the calling test, so
// callers carry on after a failed save.
void SaveJpeg(const QString& path, int w, int h, QColor color) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(TImageIO().SaveToFile(path, TIEBitmap(image), nullptr));
}

QSize SizeOf(const QString& path) {
    TImageIO io;
    TIEBitmap b;
    // Returns an invalid QSize for a missing or unreadable file, and that equals no expected size.
    return io.LoadFromFile(path, b, nullptr) ? QSize(b.Width(), b.Height()) : QSize();
}

} // namespace

TEST(WebGalleryNames, UrlsAndShownNames) {
    struct TCase {
        const char* name;
        const char* pageUrl;
        const char* imageUrl;
        const char* shownStem;
        const char* shownWithExt;
    };
    // Page URLs swap the extension for .htm, or add it when there is none. They percent-encode
    // space, &, #, %, ", < and backslash, keep - _ ~ and . as they are, and write letters beyond
    // ASCII as UTF-8 bytes. Shown names escape only &, " and < and keep the extension's case.
    const TCase cases[] = {
        {"Tom & Jerry #1 100%.jpg", "Tom%20%26%20Jerry%20%231%20100%25.htm",
         "Tom%20%26%20Jerry%20%231%20100%25.jpg", "Tom &amp; Jerry #1 100%", "Tom &amp; Jerry #1 100%.jpg"},
        {"a\"b<c.jpg", "a%22b%3Cc.htm", "a%22b%3Cc.jpg", "a&quot;b&lt;c", "a&quot;b&lt;c.jpg"},
        {"Beach.JPG", "Beach.htm", "Beach.JPG", "Beach", "Beach.JPG"},
        {"\u00C6r\u00F8.jpg", "%C3%86r%C3%B8.htm", "%C3%86r%C3%B8.jpg", "\u00C6r\u00F8", "\u00C6r\u00F8.jpg"},
        {"a b#1.jpg", "a%20b%231.htm", "a%20b%231.jpg", "a b#1", "a b#1.jpg"},
        {"back\\slash.png", "back%5Cslash.htm", "back%5Cslash.png", "back\\slash", "back\\slash.png"},
        {"no-ext_~x", "no-ext_~x.htm", "no-ext_~x", "no-ext_~x", "no-ext_~x"},
    };
    // Each case checks four things: the page URL, the image URL, the shown stem and the shown full
    // name.
    for (const TCase& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(PercentEncodeSegment(GalleryPageName(name)), QString::fromUtf8(c.pageUrl)) << c.name;
        EXPECT_EQ(PercentEncodeSegment(name), QString::fromUtf8(c.imageUrl)) << c.name;
        EXPECT_EQ(HtmlEscape(GalleryStem(name)), QString::fromUtf8(c.shownStem)) << c.name;
        EXPECT_EQ(HtmlEscape(name), QString::fromUtf8(c.shownWithExt)) << c.name;
    }
    // In an index page the link and the shown name come out as above.
    TWebGalleryOptions o;
    // Uses default options and page 0; the link goes through the Pages folder.
    const QString page = Text(GalleryIndexPage({QStringLiteral("Tom & Jerry #1 100%.jpg")}, 0, o));
    EXPECT_TRUE(page.contains(QStringLiteral("href=\"Pages/Tom%20%26%20Jerry%20%231%20100%25.htm\"")));
    EXPECT_TRUE(page.contains(QStringLiteral(">Tom &amp; Jerry #1 100%</a>")));
}

TEST(WebGalleryFit, WidthOrHeightOfTheBox) {
    struct TCase {
        int w, h, boxW, boxH, outW, outH;
    };
    // Each picture scales by the smaller of the two box ratios, upward too: 1000 x 500 into 640 x
    // 480 scales by 0.64 to 640 x 320, and 320 x 240 grows to 800 x 600. Each side is kept at
    // least 1, so 4000 x 3000 into 75 gives 75 x 56, 10000 x 10 gives 75 x 1, and an empty box
    // gives 1 x 1.
    const TCase cases[] = {{1000, 500, 640, 480, 640, 320}, {500, 1000, 640, 480, 240, 480},
                           {320, 240, 800, 600, 800, 600},  {4000, 3000, 75, 75, 75, 56},
                           {3000, 4000, 75, 75, 56, 75},    {10000, 10, 75, 75, 75, 1},
                           {10, 10000, 75, 75, 1, 75},      {640, 480, 0, 0, 1, 1}};
    for (const TCase& c : cases)
        EXPECT_EQ(FitIntoBox(c.w, c.h, QSize(c.boxW, c.boxH)), QSize(c.outW, c.outH))
            << c.w << "x" << c.h << " in " << c.boxW << "x" << c.boxH;
}

TEST(WebGalleryTemplates, OnePassCaseBlindAndEmptyLinesDropped) {
    const QStringList lines{QStringLiteral("<title>#TITLE#</title>"),
                            QStringLiteral(""),
                            QStringLiteral("#colors1#"),
                            QStringLiteral("by #Author# #unknown# #AUTHOR#"),
                            QStringLiteral("#TABLE#"),
                            QStringLiteral("end")};
    // Names match regardless of case, so #colors1# and #Author# are filled. Each line is filled
    // only once, so the #AUTHOR# brought in by the title stays, and unknown names stay too. Lines
    // that end up empty, including one empty from the start, are dropped, and the #TABLE# line is
    // replaced by the given lines.
    const TPlaceholders list{{QStringLiteral("#TITLE#"), QStringLiteral("#AUTHOR# & <b>")},
                             {QStringLiteral("#COLORS1#"), QString()},
                             {QStringLiteral("#AUTHOR#"), QStringLiteral("Ann")}};
    EXPECT_EQ(
        FillTemplate(lines, list, QStringLiteral("#TABLE#"),
                     {QStringLiteral("<tr>"), QStringLiteral("</tr>")}),
        (QStringList{QStringLiteral("<title>#AUTHOR# & <b></title>"), QStringLiteral("by Ann #unknown# Ann"),
                     QStringLiteral("<tr>"), QStringLiteral("</tr>"), QStringLiteral("end")}));
}

TEST(WebGalleryPages, ThirteenSlidesInTwelveCells_GoldenTablePages) {
    const QStringList names = NumberedSlides(13);
    TWebGalleryOptions o = GoldenOptions();
    o.CustomColors = true; // the default colours
    // Thirteen slides in 12 cells need two index pages, index.htm and index2.htm.
    ASSERT_EQ(GalleryIndexPageCount(13, o), 2);
    const QStringList index1 = GalleryIndexPage(names, 0, o), index2 = GalleryIndexPage(names, 1, o);
    ExpectGolden(index1, QStringLiteral("table13/index.htm"));
    ExpectGolden(index2, QStringLiteral("table13/index2.htm"));
    ExpectGolden(GalleryImagePage(names, 0, o), QStringLiteral("table13/Pages/slide01.htm"));
    ExpectGolden(GalleryImagePage(names, 12, o), QStringLiteral("table13/Pages/slide13.htm"));

    // What the goldens must show, said once more so a regenerated golden cannot hide it.
    const QString a = Text(index1), b = Text(index2);
    EXPECT_EQ(Count(a, QStringLiteral("id=\"ThumbnailImage\"")), 12);
    EXPECT_EQ(Count(a, QStringLiteral("<table class=\"ThumbnailCellClass\"")), 12);
    // The first page hides its back link and points forward to index2.htm; the page number and
    // count are written into the spans.
    EXPECT_TRUE(a.contains(QStringLiteral("id=\"ThumbnailPrevPageId\" style=\"DISPLAY: none\"")));
    EXPECT_TRUE(a.contains(QStringLiteral("id=\"ThumbnailNextPageId\" href=\"index2.htm\"")));
    EXPECT_TRUE(a.contains(QStringLiteral("Page <SPAN ID=\"ThumbnailPageNumber\">1</SPAN>&nbsp;of&nbsp;<SPAN "
                                          "ID=\"ThumbnailPageCount\">2</SPAN>")));
    EXPECT_EQ(Count(b, QStringLiteral("id=\"ThumbnailImage\"")), 1);
    // The second page holds one thumbnail but still draws all 12 cells.
    EXPECT_EQ(Count(b, QStringLiteral("<table class=\"ThumbnailCellClass\"")), 12);
    EXPECT_TRUE(b.contains(QStringLiteral("id=\"ThumbnailPrevPageId\" href=\"index.htm\"")));
    EXPECT_TRUE(b.contains(QStringLiteral("id=\"ThumbnailNextPageId\" style=\"DISPLAY: none\"")));
    EXPECT_TRUE(b.contains(QStringLiteral(">2</SPAN>&nbsp;of&nbsp;")));
    // Every colour line appears in the page, and with CustomColors set they carry the default
    // colours listed here.
    for (const QString& line : GalleryStyleLines(o)) EXPECT_TRUE(a.contains(line)) << line.toStdString();
    EXPECT_EQ(GalleryStyleLines(o),
              (QStringList{QStringLiteral(".MainClass {COLOR: #000000; BACKGROUND-COLOR: #A6CAF0}"),
                           QStringLiteral("A {COLOR: #0000FF}"), QStringLiteral("A:active {COLOR: #FF0000}"),
                           QStringLiteral("A:visited {COLOR: #800080}"),
                           QStringLiteral(".HeadlineClass {BACKGROUND-COLOR: #FFFFFF}")}));
    // Title, author and contact are escaped as text, and never read again for placeholders.
    EXPECT_TRUE(a.contains(QStringLiteral("<title>Summer &lt;2024&gt; &amp; #AUTHOR#</title>")));
    EXPECT_TRUE(
        a.contains(QStringLiteral("<span id=\"HeadlineContactInfo\">Ann &lt;ann@example.org&gt;</span>")));
    // The same title escaping holds on image pages and on the slide show page.
    EXPECT_TRUE(Text(GalleryImagePage(names, 0, o))
                    .contains(QStringLiteral("<title>Summer &lt;2024&gt; &amp; #AUTHOR#</title>")));
    EXPECT_TRUE(Text(GallerySlideShowPage(names, o))
                    .contains(QStringLiteral("<title>Summer &lt;2024&gt; &amp; #AUTHOR#</title>")));

    // Image page k links back to the index page that holds it: k 0 to 11 go to index.htm, and k 12
    // goes to index2.htm. Only the first page hides its back link, and only the last hides its
    // forward link.
    for (int k = 0; k < 13; ++k) {
        const QString page = Text(GalleryImagePage(names, k, o));
        EXPECT_TRUE(page.contains(k == 12 ? QStringLiteral("href=\"../index2.htm\"")
                                          : QStringLiteral("href=\"../index.htm\"")))
            << k;
        EXPECT_EQ(page.contains(QStringLiteral("id=\"SlidePrevPage\" style=\"DISPLAY: none\"")), k == 0) << k;
        EXPECT_EQ(page.contains(QStringLiteral("id=\"SlideNextPage\" style=\"DISPLAY: none\"")), k == 12)
            << k;
        EXPECT_TRUE(page.contains(QStringLiteral("src=\"../Images/%1\"").arg(names[k])));
    }
}

TEST(WebGalleryPages, PageCountsAndLinksForTwelveAndTwentyFiveSlides) {
    TWebGalleryOptions o = GoldenOptions();
    const QStringList twelve = NumberedSlides(12);
    // Exactly 12 slides fill one page, and both of its page links are hidden.
    ASSERT_EQ(GalleryIndexPageCount(12, o), 1);
    const QString only = Text(GalleryIndexPage(twelve, 0, o));
    EXPECT_EQ(Count(only, QStringLiteral("style=\"DISPLAY: none\"")), 2);
    EXPECT_TRUE(Text(GalleryImagePage(twelve, 11, o)).contains(QStringLiteral("href=\"../index.htm\"")));

    const QStringList many = NumberedSlides(25);
    // Twenty-five slides need 12 + 12 + 1, so three pages. The third page goes back to index2.htm,
    // and slide 25 returns to index3.htm.
    ASSERT_EQ(GalleryIndexPageCount(25, o), 3);
    const QString third = Text(GalleryIndexPage(many, 2, o));
    EXPECT_TRUE(third.contains(QStringLiteral("id=\"ThumbnailPrevPageId\" href=\"index2.htm\"")));
    EXPECT_TRUE(third.contains(QStringLiteral("id=\"ThumbnailNextPageId\" style=\"DISPLAY: none\"")));
    EXPECT_TRUE(Text(GalleryImagePage(many, 24, o)).contains(QStringLiteral("href=\"../index3.htm\"")));

    // A single slide hides both links of its page.
    const QString single = Text(GalleryImagePage({QStringLiteral("one.jpg")}, 0, o));
    EXPECT_EQ(Count(single, QStringLiteral("style=\"DISPLAY: none\"")), 2);
}

TEST(WebGalleryPages, ColoursOffLeaveNoColourOrEmptyLines_GoldenSlideShow) {
    TWebGalleryOptions o = GoldenOptions();
    // With colours off, every colour placeholder fills empty and its line is dropped. No line is
    // then empty, holds a colour declaration or keeps a COLORS placeholder.
    o.CustomColors = false;
    const QStringList names{QStringLiteral("Tom & Jerry #1 100%.jpg"), QStringLiteral("\u00C6r\u00F8.gif")};
    const QStringList show = GallerySlideShowPage(names, o);
    ExpectGolden(show, QStringLiteral("auto/index.htm"));
    // Checks the index, image and slide show pages alike.
    for (const QStringList& page : {GalleryIndexPage(names, 0, o), GalleryImagePage(names, 0, o), show}) {
        for (const QString& line : page) {
            EXPECT_FALSE(line.isEmpty());
            EXPECT_FALSE(line.contains(QStringLiteral("COLOR: #"))) << line.toStdString();
            EXPECT_FALSE(line.contains(QLatin1Char('#')) && line.contains(QStringLiteral("COLORS")));
        }
    }
    const QString text = Text(show);
    // The slide list names each picture under Images with a backslash, its name percent-encoded
    // and an empty caption. The interval comes from the options.
    EXPECT_TRUE(text.contains(
        QStringLiteral("<SLIDE FileName=\"Images\\Tom%20%26%20Jerry%20%231%20100%25.jpg\" "
                       "Caption=\"\"/><SLIDE FileName=\"Images\\%C3%86r%C3%B8.gif\" Caption=\"\"/>")));
    EXPECT_TRUE(text.contains(QStringLiteral("slideinterval=\"2500\"")));
    EXPECT_TRUE(text.startsWith(QStringLiteral("<!DOCTYPE html>\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("document.all")));
    EXPECT_FALSE(text.contains(QStringLiteral("DXImageTransform")));
    EXPECT_TRUE(text.contains(QStringLiteral("Math.round(54 * Math.random())")));
}

class WebGalleryRunTest : public ::testing::Test {
protected:
    // Out() ends with a slash, so the gallery folder is passed with one. The temporary folder is
    // removed after each test.
    QString Path(const QString& rel) const { return fDir.path() + "/" + rel; }
    QString Out(const QString& rel = {}) const { return fDir.path() + "/out/" + rel; }
    QTemporaryDir fDir;
};

TEST_F(WebGalleryRunTest, TableResized_SizesFromTheFullPictureAndPagesForEverySlide) {
    SaveJpeg(Path("src/wide.jpg"), 1000, 500, QColor(200, 40, 10));
    SaveJpeg(Path("src/big.jpg"), 4000, 3000, QColor(10, 200, 40));
    SaveJpeg(Path("src/tall.png"), 500, 1000, QColor(10, 40, 200));
    // The file starts like a JPEG but holds no picture.
    ASSERT_TRUE(WriteAll(Path("src/broken.jpg"), QByteArray("\xFF\xD8\xFF\xE0 not really a JPEG")));
    // Of the six slides, missing.jpg and notes.txt are never created.
    const QStringList slides{Path("src/wide.jpg"), Path("src/big.jpg"),    Path("src/missing.jpg"),
                             Path("src/tall.png"), Path("src/broken.jpg"), Path("src/notes.txt")};
    TWebGalleryOptions o;
    QImage previewed;
    TWebGalleryHooks hooks;
    // A non-null image afterwards shows that Preview was called at least once.
    hooks.Preview = [&](const QImage& image) { previewed = image; };
    const TWebGalleryResult r = WriteWebGallery(slides, Out(), o, hooks);
    // Missing, damaged and unknown slides do not make the run fail.
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_FALSE(previewed.isNull());

    // Default options give a 640 x 480 picture box and a 75 x 75 thumbnail box. So 1000 x 500
    // becomes 640 x 320, with a 75 x 37 thumbnail where 37.5 is cut down, and the 500 x 1000 PNG
    // becomes 240 x 480.
    EXPECT_EQ(SizeOf(Out("Images/wide.jpg")), QSize(640, 320));
    EXPECT_EQ(SizeOf(Out("Thumbs/wide.jpg")), QSize(75, 37));
    EXPECT_EQ(SizeOf(Out("Images/big.jpg")), QSize(640, 480));
    EXPECT_EQ(SizeOf(Out("Thumbs/big.jpg")), QSize(75, 56));
    EXPECT_EQ(SizeOf(Out("Images/tall.png")), QSize(240, 480));
    // The PNG source keeps PNG for its thumbnail, judged by its first 16 bytes.
    EXPECT_EQ(TImageIO::FileTypeFromContent(ReadAll(Out("Thumbs/tall.png")).left(16)), ioPNG);
    // Missing, damaged and unknown files have no pictures but a page each; only the damaged one is named.
    for (const char* none :
         {"Images/missing.jpg", "Images/broken.jpg", "Thumbs/broken.jpg", "Images/notes.txt"})
        EXPECT_FALSE(QFile::exists(Out(none))) << none;
    for (const char* page : {"Pages/wide.htm", "Pages/missing.htm", "Pages/broken.htm", "Pages/notes.htm"})
        EXPECT_TRUE(QFile::exists(Out(page))) << page;
    // Only the damaged file is listed, and its entry starts with the source path.
    ASSERT_EQ(r.Unreadable.size(), 1);
    EXPECT_TRUE(r.Unreadable[0].startsWith(Path("src/broken.jpg"))) << r.Unreadable[0].toStdString();
    const QString index = QString::fromUtf8(ReadAll(Out("index.htm")));
    // Every slide gets a cell whether or not it has pictures, so there are six thumbnails.
    EXPECT_EQ(Count(index, QStringLiteral("id=\"ThumbnailImage\"")), 6);
    // Each Table button is written byte for byte as GalleryButton gives it, and Play.gif is not
    // written for this style.
    for (const QString& button : GalleryButtonNames(TWebGalleryStyle::Table))
        EXPECT_EQ(ReadAll(Out("WebImages/") + button), GalleryButton(button)) << button.toStdString();
    EXPECT_FALSE(QFile::exists(Out("WebImages/Play.gif")));

    // Pages are UTF-8 without a byte-order mark, CR LF throughout.
    const QByteArray raw = ReadAll(Out("index.htm"));
    EXPECT_TRUE(raw.startsWith("<!DOCTYPE html>\r\n"));
    // Equal counts mean every line feed belongs to a CR LF pair.
    EXPECT_EQ(raw.count("\r\n"), raw.count('\n'));
    // The table index page holds no backslash at all, unlike the slide show's list.
    EXPECT_FALSE(raw.contains('\\'));
}

TEST_F(WebGalleryRunTest, TurnedJpegFitsUprightAndIsWrittenWithOrientationOne) {
    // A 400 x 200 picture stored with orientation 6 shows 200 x 400.
    SaveJpeg(Path("src/turned.jpg"), 400, 200, QColor(90, 120, 150));
    QByteArray data = ReadAll(Path("src/turned.jpg"));
    const QByteArray tiff("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26);
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    // The two-byte big-endian length counts itself and the body but not the marker: 32 + 2 = 34,
    // written as 0x00 0x22.
    segment.append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xFF)).append(body);
    // Offset 2 is just after the JPEG start-of-image marker, where this APP1 segment goes.
    data.insert(2, segment);
    ASSERT_TRUE(WriteAll(Path("src/turned.jpg"), data));
    ASSERT_EQ(TImageIO::ReadExifOrientation(Path("src/turned.jpg")), 6);
    TWebGalleryOptions o;
    o.AdjustOrientation = true;
    ASSERT_TRUE(WriteWebGallery({Path("src/turned.jpg")}, Out(), o).Ok);
    // Upright the picture is 200 x 400, so 480 / 400 = 1.2 gives 240 x 480. For the thumbnail, 200
    // x 75 / 400 = 37.5 gives 37 x 75.
    EXPECT_EQ(SizeOf(Out("Images/turned.jpg")), QSize(240, 480));
    EXPECT_EQ(SizeOf(Out("Thumbs/turned.jpg")), QSize(37, 75));
    // Orientation 1 is written so that a viewer does not turn the already upright pixels a second
    // time.
    EXPECT_EQ(TImageIO::ReadExifOrientation(Out("Images/turned.jpg")), 1);
}

TEST_F(WebGalleryRunTest, CopyModeAndAutoStyle) {
    SaveJpeg(Path("src/a.jpg"), 300, 200, QColor(1, 2, 3));
    SaveJpeg(Path("src/b.jpg"), 120, 90, QColor(4, 5, 6));
    // Resizing off: byte copies, and the Table style still gets thumbnails.
    TWebGalleryOptions o;
    o.ImageResize = false;
    ASSERT_TRUE(WriteWebGallery({Path("src/a.jpg"), Path("src/b.jpg")}, Out("t"), o).Ok);
    // Copy mode keeps the source bytes, yet the thumbnail is still scaled: 300 x 200 gives 75 x
    // 50.
    EXPECT_EQ(ReadAll(Out("t/Images/a.jpg")), ReadAll(Path("src/a.jpg")));
    EXPECT_EQ(SizeOf(Out("t/Thumbs/a.jpg")), QSize(75, 50));

    // The Auto Slide Show style: one page, Thumb.gif among the buttons, no Thumbs or Pages.
    o.Style = TWebGalleryStyle::AutoSlideShow;
    ASSERT_TRUE(WriteWebGallery({Path("src/a.jpg"), Path("src/b.jpg")}, Out("s"), o).Ok);
    // Copy mode holds in the slide show style as well.
    EXPECT_EQ(ReadAll(Out("s/Images/b.jpg")), ReadAll(Path("src/b.jpg")));
    EXPECT_FALSE(QFileInfo::exists(Out("s/Thumbs")));
    EXPECT_FALSE(QFileInfo::exists(Out("s/Pages")));
    EXPECT_EQ(QDir(Out("s/WebImages")).entryList(QDir::Files).size(), 9);
    EXPECT_TRUE(QFile::exists(Out("s/WebImages/Thumb.gif")));
    const QByteArray page = ReadAll(Out("s/index.htm"));
    EXPECT_TRUE(page.contains("<SLIDE FileName=\"Images\\a.jpg\" Caption=\"\"/>"));
    // The only backslash is the one after Images in the slide list.
    EXPECT_EQ(page.count('\\'), page.count("Images\\"));
}

TEST_F(WebGalleryRunTest, SameNameFromTwoFolders_LaterSlideWins) {
    SaveJpeg(Path("one/x.png"), 100, 50, QColor(255, 0, 0));
    SaveJpeg(Path("two/x.png"), 50, 100, QColor(0, 0, 255));
    const QStringList slides{Path("one/x.png"), Path("two/x.png")};
    // Both sources land on Images/x.png and Pages/x.htm. The second one, 50 x 100, is written last
    // and becomes 240 x 480.
    ASSERT_TRUE(WriteWebGallery(slides, Out(), TWebGalleryOptions()).Ok);
    EXPECT_EQ(SizeOf(Out("Images/x.png")), QSize(240, 480));
    const QString index = QString::fromUtf8(ReadAll(Out("index.htm")));
    // Both cells point at the same page, so every link they hold, four in all, names x.htm.
    EXPECT_EQ(Count(index, QStringLiteral("href=\"Pages/x.htm\"")), 4);
}

TEST_F(WebGalleryRunTest, PageThatCannotBeWritten_EndsTheRunWithItsReason) {
    SaveJpeg(Path("src/a.jpg"), 30, 20, QColor(1, 2, 3));
    // A folder named index.htm makes the page write fail, and the error must name the file.
    QDir().mkpath(Out("index.htm")); // a folder where the page should go
    const TWebGalleryResult r = WriteWebGallery({Path("src/a.jpg")}, Out(), TWebGalleryOptions());
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.Error.contains(QStringLiteral("index.htm"))) << r.Error.toStdString();
}

// A file that cannot be written (a full disk) ends the run at once with its reason: every file written before
// it is whole, it and every later file keep what an earlier gallery had, and nothing is left empty.
TEST_F(WebGalleryRunTest, WriteFailureStopsTheRunAndKeepsEveryFileWhole) {
    TWebGalleryOptions o;
    o.Title = QStringLiteral("Old");
    SaveJpeg(Path("src/x.jpg"), 300, 200, QColor(200, 40, 10));
    ASSERT_TRUE(WriteWebGallery({Path("src/x.jpg")}, Out(), o).Ok);
    // The order the files are written in; the buttons are the same in every gallery.
    const QStringList files{"Images/x.jpg",       "Thumbs/x.jpg",        "Pages/x.htm", "WebImages/Next.gif",
                            "WebImages/Prev.gif", "WebImages/Thumb.gif", "index.htm"};
    // Keeps the bytes of the gallery titled Old, which are restored before every round.
    QMap<QString, QByteArray> old;
    for (const QString& f : files) old[f] = ReadAll(Out(f));
    o.Title = QStringLiteral("New");
    // Saving the picture again in another colour makes the new Images and Thumbs files differ from
    // the old ones.
    SaveJpeg(Path("src/x.jpg"), 300, 200, QColor(10, 40, 200));
    // A complete new gallery in a separate folder gives the bytes each file must have once
    // written.
    ASSERT_TRUE(WriteWebGallery({Path("src/x.jpg")}, Path("new"), o).Ok);
    QMap<QString, QByteArray> fresh;
    for (const QString& f : files) fresh[f] = ReadAll(Path("new/") + f);

    // Round k fails the k-th file. For example, k = 2 leaves Images/x.jpg and Thumbs/x.jpg new,
    // and Pages/x.htm onward old.
    for (int k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(files[k].toStdString());
        // Restores the old gallery, since the previous round left its first files new.
        for (const QString& f : files) ASSERT_TRUE(WriteAll(Out(f), old[f]));
        std::atomic<int> started{0};
        // Counts only the first Write step of each replace (call 0). It returns ENOSPC when the
        // count before incrementing equals k, and 0 for every other step.
        TSafeReplace::SetFaultHook([&](TSafeReplace::TStep step, int call, int) {
            return step == TSafeReplace::TStep::Write && call == 0 && started++ == k ? ENOSPC : 0;
        });
        const TWebGalleryResult r = WriteWebGallery({Path("src/x.jpg")}, Out(), o);
        // The hook is removed right after the run, so it affects that run alone.
        TSafeReplace::SetFaultHook(nullptr);
        EXPECT_FALSE(r.Ok);
        // The reason is the system's text for ENOSPC, and the failing file is named with it.
        EXPECT_TRUE(r.Error.contains(QStringLiteral("No space left on device"))) << r.Error.toStdString();
        EXPECT_TRUE(r.Error.contains(files[k])) << r.Error.toStdString();
        // A count of k + 1 starts means no write began after the failing one.
        EXPECT_EQ(started, k + 1) << "nothing is written after the failure";
        for (int i = 0; i < files.size(); ++i)
            EXPECT_TRUE(ReadAll(Out(files[i])) == (i < k ? fresh[files[i]] : old[files[i]]))
                << files[i].toStdString() << (i < k ? " is not the new one" : " is not the old one");
    }
}

// Pictures of types the image layer reads but cannot write are stored as JPEG, or PNG when they have
// transparency, under their own name with that extension added; their pages and shown names are still the
// source's.
TEST_F(WebGalleryRunTest, TypesThatCannotBeWrittenAreStoredAsJpegOrPng) {
    using namespace FormatWriters;
    // The opaque and the half-transparent fill decide between JPEG and PNG.
    QImage opaque(120, 80, QImage::Format_RGB32);
    opaque.fill(QColor(30, 140, 200));
    QImage clear(120, 80, QImage::Format_ARGB32);
    clear.fill(QColor(30, 140, 200, 100));
    struct TCase {
        QString name;
        QByteArray data;
        QString stored;
        TIOFileType type;
    };
    std::vector<TCase> cases = {
        {"photo.webp", WebpStill(opaque, false), "photo.webp.jpg", ioJPEG},
        {"logo.webp", WebpStill(clear, true), "logo.webp.png", ioPNG},
        {"drawing.emf",
         Emf(120, 80,
             EmfRecord(39, EmfParams({1, 0, 0xFF, 0})) + EmfRecord(37, EmfParams({1})) +
                 EmfRecord(43, EmfParams({10, 10, 60, 40}))),
         "drawing.emf.jpg", ioJPEG},
    };
    const QByteArray heic = Heic(opaque);
    // HEIF is tested only where this system can write it.
    if (!heic.isEmpty()) cases.push_back({"phone.HEIC", heic, "phone.HEIC.jpg", ioJPEG});
    QStringList slides;
    QDir().mkpath(Path("src"));
    for (const TCase& c : cases) {
        ASSERT_TRUE(WriteAll(Path("src/") + c.name, c.data));
        slides << Path("src/") + c.name;
    }
    TWebGalleryOptions o;
    o.FileExt = true;
    // The run succeeds with nothing unreadable, so the image layer reads each of these types.
    const TWebGalleryResult r = WriteWebGallery(slides, Out(), o);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_TRUE(r.Unreadable.isEmpty()) << r.Unreadable.join(u'\n').toStdString();

    const QString index = QString::fromUtf8(ReadAll(Out("index.htm")));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        for (const QString& folder : {QStringLiteral("Images/"), QStringLiteral("Thumbs/")}) {
            // Both folders hold the picture under its stored name, in the form the alpha channel
            // picks, and nothing under the source name.
            EXPECT_EQ(TImageIO::FileTypeFromContent(ReadAll(Out(folder + c.stored)).left(16)), c.type);
            EXPECT_FALSE(QFileInfo::exists(Out(folder + c.name)));
        }
        // 120 x 80 into 640 x 480 scales by 16/3: 80 x 16/3 = 426.67, cut to 426.
        EXPECT_EQ(SizeOf(Out("Images/") + c.stored), QSize(640, 426));
        // The page name comes from the source name, not from the stored one.
        const QString page = QString::fromUtf8(ReadAll(Out("Pages/") + GalleryPageName(c.name)));
        EXPECT_TRUE(page.contains(QStringLiteral("src=\"../Images/") + c.stored + u'"'));
        EXPECT_TRUE(index.contains(QStringLiteral("src=\"Thumbs/") + c.stored + u'"'));
        // The index shows the source name, not the stored one.
        EXPECT_TRUE(index.contains(u'>' + c.name + QStringLiteral("</a>")));
    }
    // The slide show names the stored pictures too.
    o.Style = TWebGalleryStyle::AutoSlideShow;
    ASSERT_TRUE(WriteWebGallery(slides, Out("auto"), o).Ok);
    EXPECT_TRUE(ReadAll(Out("auto/index.htm")).contains("<SLIDE FileName=\"Images\\photo.webp.jpg\""));
    EXPECT_TRUE(QFileInfo::exists(Out("auto/Images/photo.webp.jpg")));
}

// Every picture a gallery shows is in a form browsers show, judged by its bytes, whether resized or original:
// a TIFF, a BMP and a HEIF photo are converted (with transparency to PNG) at the size the mode asks for, an
// original JPEG, PNG or GIF is copied as it is, a JPEG under a TIFF name keeps its bytes under a name
// browsers know; the pages point at those files and still show the source's name.
TEST_F(WebGalleryRunTest, EveryPictureIsInAFormBrowsersShow_ResizedOrOriginal) {
    using namespace FormatWriters;
    QImage opaque(900, 600, QImage::Format_RGB32);
    opaque.fill(QColor(30, 140, 200));
    QImage clear(300, 200, QImage::Format_ARGB32);
    clear.fill(QColor(200, 40, 90, 100));
    // Encodes through the image layer. A failed encode is reported with its type, and whatever was
    // written is still returned.
    auto encode = [](const QImage& image, TIOFileType type) {
        QByteArray out;
        EXPECT_TRUE(TImageIO::EncodeToMemory(TIEBitmap(image), type, out, nullptr)) << type;
        return out;
    };
    struct TCase {
        QString name;
        QByteArray data;
        QSize size;
        QString resized, original; // the stored names
        bool copied;               // the original keeps its bytes
    };
    // named.tif holds JPEG bytes, so they are copied but stored as named.tif.jpg to match the
    // extension. layer.tiff has transparency and becomes PNG.
    std::vector<TCase> cases = {
        {"scan.tif", encode(opaque, ioTIFF), {900, 600}, "scan.tif.jpg", "scan.tif.jpg", false},
        {"layer.tiff", encode(clear, ioTIFF), {300, 200}, "layer.tiff.png", "layer.tiff.png", false},
        {"paint.bmp", encode(opaque, ioBMP), {900, 600}, "paint.bmp.jpg", "paint.bmp.jpg", false},
        {"photo.jpg", encode(opaque, ioJPEG), {900, 600}, "photo.jpg", "photo.jpg", true},
        {"named.tif", encode(opaque, ioJPEG), {900, 600}, "named.tif.jpg", "named.tif.jpg", true},
        {"shot.png", encode(opaque, ioPNG), {900, 600}, "shot.png", "shot.png", true},
    };
    const QByteArray heic = Heic(opaque);
    if (!heic.isEmpty())
        cases.push_back({"phone.heic", heic, {900, 600}, "phone.heic.jpg", "phone.heic.jpg", false});
    QStringList slides;
    QDir().mkpath(Path("src"));
    for (const TCase& c : cases) {
        ASSERT_TRUE(WriteAll(Path("src/") + c.name, c.data));
        slides << Path("src/") + c.name;
    }
    // Judges a stored file by its first 64 bytes, not its name; WebP also counts as a browser
    // form.
    auto browserForm = [](const QString& path) {
        const TIOFileType type = TImageIO::FileTypeFromContent(ReadAll(path).left(64));
        return type == ioJPEG || type == ioPNG || type == ioGIF || type == ioWEBP;
    };
    for (const bool resize : {true, false}) {
        SCOPED_TRACE(resize ? "resized" : "original");
        TWebGalleryOptions o;
        o.ImageResize = resize;
        o.FileExt = true;
        const QString out = Out(resize ? "resized/" : "original/");
        const TWebGalleryResult r = WriteWebGallery(slides, out, o);
        ASSERT_TRUE(r.Ok) << r.Error.toStdString();
        EXPECT_TRUE(r.Unreadable.isEmpty()) << r.Unreadable.join(u'\n').toStdString();
        EXPECT_TRUE(r.NotMade.isEmpty()) << r.NotMade.join(u'\n').toStdString();
        // Every file in both folders is checked, so an extra file in another form also fails.
        for (const QString& folder : {QStringLiteral("Images"), QStringLiteral("Thumbs")})
            for (const QString& file : QDir(out + folder).entryList(QDir::Files))
                EXPECT_TRUE(browserForm(out + folder + u'/' + file)) << (folder + u'/' + file).toStdString();
        const QString index = QString::fromUtf8(ReadAll(out + QStringLiteral("index.htm")));
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.name.toStdString());
            const QString stored = resize ? c.resized : c.original;
            const QString image = out + QStringLiteral("Images/") + stored;
            ASSERT_TRUE(QFileInfo::exists(image));
            EXPECT_TRUE(browserForm(image));
            // Resized pictures fit the options' box, with 900 x 600 giving 640 x 426. Originals
            // keep their size, even when converted.
            EXPECT_EQ(SizeOf(image),
                      resize ? FitIntoBox(c.size.width(), c.size.height(), o.ImageBox) : c.size);
            // Only sources already in a browser form keep their exact bytes.
            if (!resize && c.copied) {
                EXPECT_EQ(ReadAll(image), c.data);
            }
            // Thumbnails are always made and are named as in resize mode.
            EXPECT_TRUE(browserForm(out + QStringLiteral("Thumbs/") + c.resized));
            const QString page =
                QString::fromUtf8(ReadAll(out + QStringLiteral("Pages/") + GalleryPageName(c.name)));
            EXPECT_TRUE(page.contains(QStringLiteral("src=\"../Images/") + stored + u'"'))
                << page.toStdString();
            EXPECT_TRUE(index.contains(QStringLiteral("src=\"Thumbs/") + c.resized + u'"'));
            EXPECT_TRUE(index.contains(u'>' + c.name + QStringLiteral("</a>")));
        }
    }
}

class WebGalleryDialogTest : public ::testing::Test {
protected:
    // Settings is a global, so each test starts from defaults, with its gallery folder inside the
    // temporary folder.
    void SetUp() override {
        Settings = TSettings();
        Settings.WebGalleryFolder = fDir.path() + QStringLiteral("/base");
        // Records each message as caption|text. Questions are answered with fAnswer, which is Yes
        // unless a test changes it, and anything else with Ok.
        ProjectMessageHook = [this](TProjectMessageKind kind, const QString& caption, const QString& text) {
            fMessages << caption + u'|' + text;
            return kind == TProjectMessageKind::Question ? fAnswer : QMessageBox::Ok;
        };
        // Opening a gallery is recorded instead of being handed to a browser.
        WebGalleryOpenHook = [this](const QUrl& url) { fOpened << url.toLocalFile(); };
        TApplication::SetExceptionSink([this](const QString& m) { fErrors << m; });
    }
    // The hooks capture this, so they are cleared before the fixture goes away.
    void TearDown() override {
        ProjectMessageHook = nullptr;
        WebGalleryOpenHook = nullptr;
        TApplication::SetExceptionSink(nullptr);
    }
    QTemporaryDir fDir;
    QStringList fMessages, fOpened, fErrors;
    QMessageBox::StandardButton fAnswer = QMessageBox::Yes;
};

TEST_F(WebGalleryDialogTest, FormShow_FillsEnablesAndKeepsValuesInRange) {
    // These settings lie outside the dialog's ranges and are set before the dialog is made.
    Settings.WebGalleryCreateSubFolder = false;
    Settings.WebGalleryImageResize = false;
    Settings.WebGalleryNewThumbSize = 3;
    Settings.WebGalleryRow = 0;
    Settings.WebGalleryColumn = -4;
    Settings.WebGalleryFileName = false;
    Settings.WebGalleryColorHeadline = clBtnFace;
    TFormProjectNew project;
    TFormWebGallery dialog(&project);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create Web Gallery"));
    EXPECT_EQ(dialog.DateEdit1->date(), QDate::currentDate());
    EXPECT_EQ(dialog.EditPath->text(), Settings.WebGalleryFolder + u'/');
    // The folder edit is off because no subfolder is made, and the path is the base folder plus a
    // slash.
    EXPECT_FALSE(dialog.EditFolder->isEnabled());
    // With resizing off, the size group and anti-aliasing are disabled, while the thumbnail width
    // stays editable for thumbnail item 3.
    EXPECT_FALSE(dialog.NewImageSize.Box()->isEnabled());
    EXPECT_FALSE(dialog.CheckAntiAlias->isEnabled());
    EXPECT_TRUE(dialog.EditThumbW->isEnabled());
    EXPECT_FALSE(dialog.CheckBoxFileExt->isEnabled());
    EXPECT_FALSE(dialog.ColorBoxBack->isEnabled());
    EXPECT_FALSE(dialog.LabelBack->isEnabled());
    // Rows 0 and columns -4 are shown as 1.
    EXPECT_EQ(dialog.EditRow1->value(), 1);
    EXPECT_EQ(dialog.EditCol1->value(), 1);
    // A stored system colour shows as the colour the palette gives it.
    EXPECT_EQ(dialog.ColorBoxHeadline->Selected(), QColorToColor(ColorToQColor(clBtnFace)));

    // The enable rules follow the clicks; the path follows both folder edits.
    dialog.ImageResize1.Item(1)->click();
    EXPECT_TRUE(dialog.NewImageSize.Box()->isEnabled());
    EXPECT_FALSE(dialog.EditImageW->isEnabled());
    dialog.NewImageSize.Item(3)->click();
    EXPECT_TRUE(dialog.EditImageW->isEnabled());
    dialog.CheckBoxSubFolder->click();
    EXPECT_TRUE(dialog.EditFolder->isEnabled());
    // With a subfolder, the path adds the folder edit's default name, UNNAMED.
    EXPECT_EQ(dialog.EditPath->text(), Settings.WebGalleryFolder + QStringLiteral("/UNNAMED"));
    dialog.DirectoryEdit1->setText(QStringLiteral("/srv/web/"));
    dialog.EditFolder->setText(QStringLiteral("trip"));
    // The directory's trailing slash is not doubled: /srv/web/ and trip give /srv/web/trip.
    EXPECT_EQ(dialog.EditPath->text(), QStringLiteral("/srv/web/trip"));
    dialog.CheckCustomColor->click();
    EXPECT_TRUE(dialog.ColorBoxVLink->isEnabled());
    EXPECT_TRUE(dialog.LabelVLink->isEnabled());

    // Cancel takes nothing over.
    const TSettings before = Settings;
    // Cancel keeps every setting, including the subfolder choice clicked on above.
    dialog.BtnCancel->click();
    EXPECT_EQ(Settings.WebGalleryRow, before.WebGalleryRow);
    EXPECT_EQ(Settings.WebGalleryFolder, before.WebGalleryFolder);
    EXPECT_FALSE(Settings.WebGalleryCreateSubFolder);
}

// Settings edited by hand beyond what the dialog offers (a size item that does not exist, a box of 0 pixels,
// a style that does not exist) are read as the nearest valid choice: the dialog shows a choice in every
// group, and the pictures START makes follow what it shows, never 1 x 1 pixels.
TEST_F(WebGalleryDialogTest, EditedSettingsOutOfRange_ReadAsTheNearestChoice) {
    const QString base = fDir.path() + QStringLiteral("/edited");
    QDir().mkpath(QFileInfo(Paths::SettingsFile()).path());
    // Size item 9 does not exist, width 0 and style 5 are out of range, and thumbnail item -3 and
    // width -7 are negative.
    ASSERT_TRUE(WriteAll(Paths::SettingsFile(),
                         ("[WebGallery]\r\nFolder=" + base +
                          "\r\nNew Image Size=9\r\nImage Width=0\r\nImage Height=200\r\nStyle=5\r\n"
                          "New Thumb Size=-3\r\nThumb Width=-7\r\n")
                             .toUtf8()));
    LoadSettings();
    // The file is removed once read, so only the loaded Settings carry these values.
    QFile::remove(Paths::SettingsFile());
    SaveJpeg(fDir.path() + QStringLiteral("/src/x.jpg"), 400, 300, QColor(40, 90, 160));
    RegisterWebGalleryCommand();
    TFormProjectNew project;
    TProjectRow row;
    row.Path = fDir.path() + QStringLiteral("/src/x.jpg");
    project.SetRows({row});
    int imageItem = -1, thumbItem = -1, style = -1, width = 0, thumbWidth = 0;
    // Runs from the event loop entered while BitBtn1Click shows the dialog, so the dialog exists
    // when the lambda reads its fields and presses OK.
    QTimer::singleShot(0, [&] {
        ASSERT_NE(FormWebGallery, nullptr);
        TFormWebGallery& d = *FormWebGallery;
        imageItem = d.NewImageSize.ItemIndex();
        thumbItem = d.NewThumbSize.ItemIndex();
        style = d.ComboWebGalleryStyle->currentIndex();
        width = d.EditImageW->value();
        thumbWidth = d.EditThumbW->value();
        d.BtnOk->click();
    });
    project.BitBtn1Click();
    // The values are read as the last size item 3, thumbnail item 0 and style 1, with both widths
    // raised to 16.
    EXPECT_EQ(imageItem, 3);
    EXPECT_EQ(thumbItem, 0);
    EXPECT_EQ(style, 1);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(thumbWidth, 16);
    EXPECT_TRUE(fErrors.isEmpty()) << fErrors.join(u'\n').toStdString();
    const QString out = base + QStringLiteral("/UNNAMED/");
    // 400 x 300 into the 16 x 200 box scales by 0.04, giving 16 x 12 rather than 1 x 1.
    EXPECT_EQ(SizeOf(out + QStringLiteral("Images/x.jpg")), QSize(16, 12));
    // Style 1 is the slide show, so index.htm holds its data and no Thumbs folder is made.
    EXPECT_TRUE(ReadAll(out + QStringLiteral("index.htm")).contains("SlideShowData"));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("Thumbs")));
}

TEST_F(WebGalleryDialogTest, WebGalleryButton_StartWritesAsksAndOpens) {
    SaveJpeg(fDir.path() + QStringLiteral("/src/Tom & Jerry #1 100%.jpg"), 800, 600, QColor(200, 100, 50));
    // These 15 bytes are a PNG signature followed by text, so the file cannot be read as a
    // picture.
    ASSERT_TRUE(WriteAll(fDir.path() + QStringLiteral("/src/damaged.png"),
                         QByteArray("\x89PNG\r\n\x1A\n broken", 15)));
    RegisterWebGalleryCommand();
    TFormProjectNew project;
    TProjectRow row;
    row.Path = fDir.path() + QStringLiteral("/src/Tom & Jerry #1 100%.jpg");
    TProjectRow damaged;
    damaged.Path = fDir.path() + QStringLiteral("/src/damaged.png");
    project.SetRows({row, damaged});
    bool sawDialog = false, managerHeldStill = false;
    // Fills the dialog as a user would, then presses OK.
    QTimer::singleShot(0, [&] {
        ASSERT_NE(FormWebGallery, nullptr);
        TFormWebGallery& d = *FormWebGallery;
        sawDialog = d.isVisible();
        d.EditFolder->setText(QStringLiteral("trip"));
        d.EditTitle->setText(QStringLiteral("Trip & more"));
        // setChecked emits toggled but not clicked, so the click handler is called by hand to
        // apply the enable rules.
        d.CheckCustomColor->setChecked(false);
        d.CheckCustomColorClick();
        d.ColorBoxBack->SetSelected(0x00FF00); // stored although the box is disabled
        d.EditRow1->setValue(2);
        // Fires while the run processes pending events.
        QTimer::singleShot(0, [&] { managerHeldStill = !project.isEnabled() && !d.isVisible(); });
        d.BtnOk->click();
    });

    project.BitBtn1Click();
    EXPECT_TRUE(sawDialog);
    EXPECT_TRUE(managerHeldStill);
    EXPECT_TRUE(project.isEnabled());
    // The dialog is gone once the run returns, and the manager is enabled again.
    EXPECT_EQ(FormWebGallery, nullptr);
    EXPECT_TRUE(fErrors.isEmpty()) << fErrors.join(u'\n').toStdString();

    const QString out = fDir.path() + QStringLiteral("/base/trip/");
    // The output folder adds the typed subfolder, trip, and ends with a slash.
    EXPECT_EQ(WebGalleryOutFolder, out);
    EXPECT_EQ(Settings.WebGalleryTitle, QStringLiteral("Trip & more"));
    EXPECT_EQ(Settings.WebGalleryColorBack, 0x00FF00);
    EXPECT_EQ(Settings.WebGalleryRow, 2);
    // 800 x 600 into 640 x 480 scales by exactly 0.8.
    EXPECT_EQ(SizeOf(out + QStringLiteral("Images/Tom & Jerry #1 100%.jpg")), QSize(640, 480));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("Pages/damaged.htm")));
    const QString index = QString::fromUtf8(ReadAll(out + QStringLiteral("index.htm")));
    // The date edit starts at today, and the date is written in the locale's short form.
    EXPECT_TRUE(index.contains(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)));
    EXPECT_TRUE(index.contains(QStringLiteral("<title>Trip &amp; more</title>")));
    // The title appears only in escaped form.
    EXPECT_FALSE(index.contains(QStringLiteral("Trip & more")));
    // The damaged file is named once, before the question.
    ASSERT_EQ(fMessages.size(), 2);
    EXPECT_TRUE(fMessages[0].contains(QStringLiteral("damaged.png"))) << fMessages[0].toStdString();
    EXPECT_EQ(fMessages[1],
              QStringLiteral("Create Web Gallery|The web gallery has been saved to the following "
                             "folder:\n") +
                  out + QStringLiteral("\nWould you like to see it now?"));
    EXPECT_EQ(fOpened, QStringList{out + QStringLiteral("index.htm")});
    EXPECT_FALSE(project.ImageView1->IEBitmap().IsEmpty());
}

// A full disk: the reason is shown, the gallery written before keeps its pages, nothing is left empty, and
// no success is claimed.
TEST_F(WebGalleryDialogTest, FullDisk_SaysWhyKeepsTheOldGalleryAndClaimsNoSuccess) {
    SaveJpeg(fDir.path() + QStringLiteral("/src/a.jpg"), 400, 300, QColor(200, 100, 50));
    RegisterWebGalleryCommand();
    TFormProjectNew project;
    TProjectRow row;
    row.Path = fDir.path() + QStringLiteral("/src/a.jpg");
    project.SetRows({row});
    auto start = [&](const QString& title) {
        // The title is copied into the lambda, which runs later from the dialog's event loop.
        QTimer::singleShot(0, [&, title] {
            ASSERT_NE(FormWebGallery, nullptr);
            FormWebGallery->EditTitle->setText(title);
            FormWebGallery->BtnOk->click();
        });
        project.BitBtn1Click();
    };
    // The first run is answered No, so nothing is opened and only the question is recorded.
    fAnswer = QMessageBox::No;
    start(QStringLiteral("First"));
    ASSERT_EQ(fMessages.size(), 1);
    ASSERT_TRUE(fErrors.isEmpty());
    // The gallery goes to base/UNNAMED because no folder name is typed.
    const QString out = fDir.path() + QStringLiteral("/base/UNNAMED/");
    const QByteArray firstIndex = ReadAll(out + QStringLiteral("index.htm"));
    ASSERT_TRUE(firstIndex.contains("First"));

    fMessages.clear();
    {
        // Only the second run happens inside this 1000-byte limit, and the failure expected is the
        // system's File too large.
        const TFileSizeLimit full(1000);
        ASSERT_TRUE(full.Set());
        start(QStringLiteral("Second"));
    }
    // Exactly one error and no message means the success question is never asked.
    EXPECT_EQ(fErrors.size(), 1);
    EXPECT_TRUE(fErrors.value(0).contains(QStringLiteral("File too large")))
        << fErrors.join(u'\n').toStdString();
    EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join(u'\n').toStdString();
    EXPECT_TRUE(ReadAll(out + QStringLiteral("index.htm")) == firstIndex) << "the earlier index page is kept";
    // Hidden files are listed too, so a leftover dot-file or an empty file anywhere in the gallery
    // fails the test.
    QDirIterator it(out, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        EXPECT_GT(file.size(), 0) << file.filePath().toStdString();
        EXPECT_FALSE(file.fileName().startsWith(u'.')) << file.filePath().toStdString();
    }
    // The dialog is closed after the failure, just as after a success.
    EXPECT_EQ(FormWebGallery, nullptr);
}

// A picture that cannot be made (an original 70000 pixels wide, which JPEG cannot hold, converted at its full
// size) is named with what failed, and its thumbnail is made all the same; the custom boxes stop at sizes a
// browser shows.
TEST_F(WebGalleryDialogTest, PictureNotMade_SaysWhatAndKeepsTheThumbnail_BoxesBounded) {
    // A width of 70000 pixels is beyond the 65500 limit the message cites; the strip is only 4
    // pixels high.
    QImage strip(70000, 4, QImage::Format_RGB32);
    strip.fill(QColor(10, 20, 30));
    const QString wide = fDir.path() + QStringLiteral("/src/wide.bmp");
    QDir().mkpath(fDir.path() + QStringLiteral("/src"));
    ASSERT_TRUE(TImageIO().SaveToFile(wide, TIEBitmap(strip), nullptr));
    RegisterWebGalleryCommand();
    TFormProjectNew project;
    TProjectRow row;
    row.Path = wide;
    project.SetRows({row});
    int widest = 0, tallestThumb = 0;
    QTimer::singleShot(0, [&] {
        ASSERT_NE(FormWebGallery, nullptr);
        TFormWebGallery& d = *FormWebGallery;
        // Both edits stop at 16384, however large the value typed.
        d.EditImageW->setValue(100000);
        d.EditThumbH->setValue(100000);
        widest = d.EditImageW->value();
        tallestThumb = d.EditThumbH->value();
        // Item 0 keeps the original size, so the BMP is converted at 70000 x 4, which fails.
        d.ImageResize1.Item(0)->click();
        d.BtnOk->click();
    });
    project.BitBtn1Click();
    EXPECT_EQ(widest, 16384);
    EXPECT_EQ(tallestThumb, 16384);
    // The box functions clamp only the side that is over 16384.
    EXPECT_EQ(ImageBoxForItem(3, QSize(100000, 50)), QSize(16384, 50));
    EXPECT_EQ(ThumbBoxForItem(3, QSize(7, 99999)), QSize(7, 16384));

    EXPECT_TRUE(fErrors.isEmpty()) << fErrors.join(u'\n').toStdString();
    const QString out = fDir.path() + QStringLiteral("/base/UNNAMED/");
    // Neither a converted picture nor a copied one is written.
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("Images/wide.bmp.jpg")));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("Images/wide.bmp")));
    // The thumbnail is still made: 4 x 75 / 70000 is under 1, so it is raised to 1.
    EXPECT_EQ(SizeOf(out + QStringLiteral("Thumbs/wide.bmp.jpg")), QSize(75, 1));
    // There are two messages: the failure with its reason, then the saved question.
    ASSERT_EQ(fMessages.size(), 2);
    EXPECT_TRUE(fMessages[0].contains(wide + QStringLiteral(": the converted picture could not be made")))
        << fMessages[0].toStdString();
    EXPECT_TRUE(fMessages[0].contains(QStringLiteral("65500"))) << fMessages[0].toStdString();
    // The picture was read, so the failure lies in making the converted copy.
    EXPECT_FALSE(fMessages[0].contains(QStringLiteral("could not be read"))) << fMessages[0].toStdString();
    EXPECT_TRUE(fMessages[1].contains(QStringLiteral("has been saved")));
}
