// Both gallery styles opened in a real browser: headless Chromium loads our check page, which walks every
// page and link of the galleries, plays the slide show, and writes what it found into the dumped page.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "platform/image/FormatWriters.h"
#include "platform/image/TImageIO.h"
#include "projects/WebGallery.h"

namespace {

// Thirteen small slides in three formats, named with blanks, #, %, &, ", a backslash and letters beyond
// ASCII, an enhanced metafile, a TIFF and, where this system writes HEIF, a HEIF photo: the last three in
// forms browsers do not show.
QStringList MakeSlides(const QString& folder) {
    // Each name holds characters that a link or a page must encode or escape. The escaped bytes
    // are read as UTF-8 when the path is built below, and the upper-case extension of the last
    // name is kept as it stands.
    const char* names[] = {"Tom & Jerry #1 100%.jpg",
                           "a\"b<c.png",
                           "\xC3\x86r\xC3\xB8.gif",
                           "a b#1.jpg",
                           "50% off.png",
                           "R&D.gif",
                           "quote\"d.jpg",
                           "caf\xC3\xA9 ol\xC3\xA9.png",
                           "\xE6\x97\xA5\xE6\x9C\xAC.jpg",
                           "plain.jpg",
                           "back\\slash.png",
                           "tab~dash-_.gif",
                           "last one.JPG"};
    // Creates the folder and any missing parents before the first picture is saved into it.
    QDir().mkpath(folder);
    QStringList paths;
    int i = 0;
    for (const char* name : names) {
        // Slide i gets its own size and hue, so no two pictures are alike. For example, i = 12
        // gives 144 x 76 pixels at hue 324, which is still inside the 0 to 359 range QColor takes.
        QImage image(60 + 7 * i, 40 + 3 * i, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 27, 200, 220));
        const QString path = folder + u'/' + QString::fromUtf8(name);
        // This is EXPECT rather than ASSERT because gtest's fatal assertions only work in
        // functions returning void. It also means one failed save does not hide the rest, and the
        // streamed name tells which one failed.
        EXPECT_TRUE(TImageIO().SaveToFile(path, TIEBitmap(image), nullptr)) << name;
        paths << path;
        ++i;
    }
    // A type the gallery stores as JPEG, which the browser must show all the same.
    using namespace FormatWriters;
    // The record numbers and parameters go to FormatWriters as they stand. The gallery runs later
    // check that the image layer reads the result.
    const QString emf = folder + QStringLiteral("/drawing.emf");
    EXPECT_TRUE(WriteAll(emf, Emf(90, 60,
                                  EmfRecord(39, EmfParams({1, 0, 0xFF, 0})) + EmfRecord(37, EmfParams({1})) +
                                      EmfRecord(43, EmfParams({10, 10, 60, 40})))));
    paths << emf;
    QImage scan(80, 50, QImage::Format_RGB32);
    scan.fill(QColor(40, 160, 90));
    const QString tiff = folder + QStringLiteral("/scan 1.tif");
    EXPECT_TRUE(TImageIO().SaveToFile(tiff, TIEBitmap(scan), nullptr));
    paths << tiff;
    // Heic gives an empty array where the system cannot write HEIF, and the slide is then left
    // out. The list therefore holds 15 or 16 paths, and the test counts them rather than assuming
    // a number.
    const QByteArray heic = Heic(scan);
    if (!heic.isEmpty()) {
        EXPECT_TRUE(WriteAll(folder + QStringLiteral("/phone.heic"), heic));
        paths << folder + QStringLiteral("/phone.heic");
    }
    return paths;
}

// Started stays false when no browser is found or it fails to start. Result stays empty when the
// dumped page has no result block.
struct TBrowserRun {
    bool Started = false;
    QString Result;      // the text of <pre id="result">
    QStringList Console; // console lines of gallery pages
    QString Stderr;
};

// Returns a default run with Started false when chromium is not on the PATH.
TBrowserRun RunChromium(const QString& root, const QStringList& starts) {
    TBrowserRun run;
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) return run;
    // Gives each run a fresh profile. It is declared before the process, so the QProcess
    // destructor, which kills a process still running, runs before this folder is removed.
    QTemporaryDir profile;
    QUrl url = QUrl::fromLocalFile(root + QStringLiteral("/check.htm"));
    QUrlQuery query;
    // All start pages go into one query item, for example start=table/index.htm,auto/index.htm,
    // passed to the check page.
    query.addQueryItem(QStringLiteral("start"), starts.join(u','));
    url.setQuery(query);
    QProcess process;
    process.start(
        chromium,
        {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
         QStringLiteral("--disable-quic"), QStringLiteral("--no-first-run"),
         QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
         QStringLiteral("--disable-sync"), QStringLiteral("--user-data-dir=") + profile.path(),
         QStringLiteral("--allow-file-access-from-files"), QStringLiteral("--enable-logging=stderr"),
         QStringLiteral("--v=0"), QStringLiteral("--virtual-time-budget=20000"), QStringLiteral("--dump-dom"),
         url.toString(QUrl::FullyEncoded)});
    // The result of the finish wait is not checked. After the 180 s limit, whatever output was
    // read is parsed, and the test's DONE check reports a run that did not complete.
    run.Started = process.waitForStarted(30000);
    if (!run.Started) return run;
    process.waitForFinished(180000);
    const QString dom = QString::fromUtf8(process.readAllStandardOutput());
    run.Stderr = QString::fromUtf8(process.readAllStandardError());
    // A lazy match with DotMatchesEverything takes the text across lines, up to the first closing
    // pre tag.
    const QRegularExpression pre(QStringLiteral("<pre id=\"result\">(.*?)</pre>"),
                                 QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = pre.match(dom);
    if (m.hasMatch()) {
        run.Result = m.captured(1);
        // Undoes the escaping of the serialized text. &amp; goes last so that a dumped &amp;lt;
        // becomes the literal &lt; rather than <.
        run.Result.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    }
    // Keeps the console lines of gallery pages only; lines naming the check page itself are
    // excluded.
    for (const QString& line : run.Stderr.split(u'\n'))
        if (line.contains(QStringLiteral(":CONSOLE")) && !line.contains(QStringLiteral("/check.htm")))
            run.Console << line;
    return run;
}

QStringList Lines(const QString& text, const QString& prefix) {
    QStringList out;
    for (const QString& line : text.split(u'\n'))
        if (line.startsWith(prefix)) out << line;
    return out;
}

} // namespace

TEST(WebGalleryBrowser, BothStylesOpenCleanlyInChromium) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        << "Debian's chromium is needed for this test (scripts/setup.sh installs it)";
    QTemporaryDir dir;
    const QString root = dir.path();
    const QStringList slides = MakeSlides(root + QStringLiteral("/src"));

    TWebGalleryOptions table;
    table.Title = QStringLiteral("Trip & <friends>");
    table.CustomColors = true;
    ASSERT_TRUE(WriteWebGallery(slides, root + QStringLiteral("/table"), table).Unreadable.isEmpty());
    // The slide show copies the table options, so both share the escaped title and the custom
    // colours. The 1000 ms interval lets slides change within the virtual time budget.
    TWebGalleryOptions autoShow = table;
    autoShow.Style = TWebGalleryStyle::AutoSlideShow;
    autoShow.SlideIntervalMs = 1000;
    ASSERT_TRUE(WriteWebGallery(slides, root + QStringLiteral("/auto"), autoShow).Unreadable.isEmpty());
    // "Original slide images": the pictures browsers show are copies, the others converted.
    TWebGalleryOptions original = table;
    original.ImageResize = false;
    ASSERT_TRUE(WriteWebGallery(slides, root + QStringLiteral("/orig"), original).Unreadable.isEmpty());
    TWebGalleryOptions originalShow = autoShow;
    originalShow.ImageResize = false;
    ASSERT_TRUE(
        WriteWebGallery(slides, root + QStringLiteral("/origauto"), originalShow).Unreadable.isEmpty());
    // The check itself must catch a name left unencoded: "a b#1.htm" is read as "a%20b" with a fragment.
    QDir().mkpath(root + QStringLiteral("/broken"));
    ASSERT_TRUE(WriteAll(root + QStringLiteral("/broken/a b#1.htm"), "<!DOCTYPE html><title>x</title>"));
    ASSERT_TRUE(
        WriteAll(root + QStringLiteral("/broken/index.htm"),
                 "<!DOCTYPE html><meta charset=\"utf-8\"><title>x</title><a href=\"a b#1.htm\">x</a>"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QV_TEST_DATA_DIR "/gallery/check.htm"),
                            root + QStringLiteral("/check.htm")));

    const TBrowserRun run =
        RunChromium(root, {QStringLiteral("table/index.htm"), QStringLiteral("auto/index.htm"),
                           QStringLiteral("orig/index.htm"), QStringLiteral("origauto/index.htm"),
                           QStringLiteral("broken/index.htm")});
    ASSERT_TRUE(run.Started);
    // A result ending in DONE shows the check page ran to its end. Otherwise the result and the
    // last 3000 characters of stderr are printed.
    ASSERT_TRUE(run.Result.endsWith(QStringLiteral("DONE"))) << run.Result.toStdString() << "\n"
                                                             << run.Stderr.right(3000).toStdString();
    EXPECT_TRUE(run.Console.isEmpty()) << run.Console.join(u'\n').toStdString();

    for (const char* gallery : {"table/", "auto/", "orig/", "origauto/"})
        EXPECT_TRUE(Lines(run.Result, QStringLiteral("FAIL ") + QLatin1String(gallery)).isEmpty())
            << run.Result.toStdString();
    // Two index pages and an image page per slide; the slide show is one page.
    const int n = int(slides.size());
    for (const char* gallery : {"table", "orig"})
        EXPECT_EQ(
            Lines(run.Result, QStringLiteral("PAGES %1/").arg(QLatin1String(gallery))),
            QStringList{QStringLiteral("PAGES %1/index.htm %2").arg(QLatin1String(gallery)).arg(n + 2)});
    // The slide show is a single page. The AUTO lines are the states the check page records for
    // load, play, back and key, in that order.
    for (const char* gallery : {"auto", "origauto"}) {
        const QString start = QStringLiteral("%1/index.htm").arg(QLatin1String(gallery));
        EXPECT_EQ(Lines(run.Result, QStringLiteral("PAGES %1/").arg(QLatin1String(gallery))),
                  QStringList{QStringLiteral("PAGES ") + start + QStringLiteral(" 1")});
        EXPECT_EQ(Lines(run.Result, QStringLiteral("AUTO ") + start),
                  (QStringList{QStringLiteral("AUTO %1 load Slide 1 of %2 | Paused").arg(start).arg(n),
                               QStringLiteral("AUTO %1 play Slide 2 of %2 | Playing").arg(start).arg(n),
                               QStringLiteral("AUTO %1 back Slide %2 of %2 | Paused").arg(start).arg(n),
                               QStringLiteral("AUTO %1 key Slide 1 of %2").arg(start).arg(n)}));
    }
    // Exactly one FAIL line is expected for the control: the raw link, followed by the page's file
    // URL in the fully encoded form QUrl gives here.
    EXPECT_EQ(
        Lines(run.Result, QStringLiteral("FAIL broken/")),
        QStringList{
            QStringLiteral("FAIL broken/index.htm link a b#1.htm in ") +
            QUrl::fromLocalFile(root + QStringLiteral("/broken/index.htm")).toString(QUrl::FullyEncoded)});
}
