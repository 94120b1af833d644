// The web gallery writer without its dialog: names and URLs of the written files, the fit rule, the colour
// style lines, template filling, the pages of both styles, and the run that decodes, resizes and saves every
// slide and writes the pages and buttons.
#pragma once

#include <QDate>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

enum class TWebGalleryStyle { Table = 0, AutoSlideShow = 1 };

// Everything the writer needs, taken from the settings and the dialog.
struct TWebGalleryOptions {
    TWebGalleryStyle Style = TWebGalleryStyle::Table;
    bool ImageResize = true;
    QSize ImageBox{640, 480};
    QSize ThumbBox{75, 75};
    bool AntiAlias = true;
    int Rows = 3;
    int Columns = 4;
    bool FileName = true;
    bool FileExt = false;
    QString Title;
    QString Author;
    QString Contact;
    QString Date; // as the index pages show it
    bool CustomColors = false;
    // Colour values 0x00BBGGRR.
    int ColorBack = 0xF0CAA6;
    int ColorHeadline = 0xFFFFFF;
    int ColorText = 0;
    int ColorALink = 0x0000FF;
    int ColorLink = 0xFF0000;
    int ColorVLink = 0x800080;
    int SlideIntervalMs = 3000;
    // Turn pictures upright by their EXIF orientation when loading them.
    bool AdjustOrientation = false;
};

// The largest side of a custom box: pictures larger than this are more than browsers show.
constexpr int GalleryMaxBoxSide = 16384;

// The image box of a "New Size" item (0 small, 1 medium, 2 large, 3 the custom size) and the thumbnail box
// of a "Thumbnail Size" item; each side from 1 to GalleryMaxBoxSide.
QSize ImageBoxForItem(int item, QSize custom);
QSize ThumbBoxForItem(int item, QSize custom);

// The size a w x h picture gets when fitted into a box: the width of the box when w/h is at least the box's
// ratio (compared in single precision), else its height; the other side in proportion, rounded down, and at
// least one pixel. Smaller pictures are enlarged.
QSize FitIntoBox(int w, int h, QSize box);

// The file name of a slide's image page: the name with its extension replaced by ".htm".
QString GalleryPageName(const QString& fileName);
// The name a slide's resized or converted picture and thumbnail are stored under: its own when it names a
// form every browser shows (JPEG, PNG, GIF, WebP) that the image layer writes, else the name with ".jpg"
// added
// (".png" for a picture with transparency).
QString GalleryStoredName(const QString& fileName, bool hasAlpha);
// The file name without its extension.
QString GalleryStem(const QString& fileName);
// One path segment for a URL: UTF-8, every byte but A-Z a-z 0-9 - . _ ~ written as %XX.
QString PercentEncodeSegment(const QString& segment);
// Text shown in a page: & < > " ' written as entities.
QString HtmlEscape(const QString& text);
// "#RRGGBB" of a colour value 0x00BBGGRR (a system colour gives its palette colour).
QString HtmlColor(int color);

// The five colour style lines: page text and background, links, active links, visited links, headline.
QStringList GalleryStyleLines(const TWebGalleryOptions& options);

// Fills a template: every line is read once from left to right and each placeholder found there (case-blind,
// the earlier in the list winning where two start at the same place) is replaced; inserted text is never
// read again. A line that is empty afterwards is left out. When a line held `insertAfter`, the lines of
// `inserted` follow it.
using TPlaceholders = std::vector<std::pair<QString, QString>>;
QStringList FillTemplate(const QStringList& lines, const TPlaceholders& placeholders,
                         const QString& insertAfter = {}, const QStringList& inserted = {});

// The three page templates and the button pictures, as built into the program.
QStringList GalleryTemplate(const QString& name);  // "TABLE1", "TABLE2", "SLIDESHOW1"
QByteArray GalleryButton(const QString& fileName); // "Next.gif" ...
// The buttons each style writes, in the order they are written.
QStringList GalleryButtonNames(TWebGalleryStyle style);

// The pages, from the slides' file names (with their extensions) in show order. Title, author, contact and
// date are written as text (escaped). images and thumbs name the files the pictures were stored under, where
// they differ from the slides' names (an empty list or entry: the slide's name).
QStringList GalleryImagePage(const QStringList& names, int k, const TWebGalleryOptions& options,
                             const QStringList& images = {});
int GalleryIndexPageCount(int slides, const TWebGalleryOptions& options);
QStringList GalleryIndexPage(const QStringList& names, int u, const TWebGalleryOptions& options,
                             const QStringList& thumbs = {});
QStringList GallerySlideShowPage(const QStringList& names, const TWebGalleryOptions& options,
                                 const QStringList& images = {});
// The file name of index page u: "index.htm", then "index2.htm" ...
QString GalleryIndexFileName(int u);

// What a run reports besides the pages it wrote.
struct TWebGalleryResult {
    bool Ok = true;         // false: a file or folder could not be written and the run ended there
    QString Error;          // why, when not Ok
    QStringList Unreadable; // slides that exist with a known extension but could not be read: "path (why)"
    QStringList NotMade; // pictures of readable slides that could not be made: "path: what could not be made
                         // (why)"; the slide's other picture is written all the same
};

// What the run asks of its caller; every member may be empty.
struct TWebGalleryHooks {
    // Called between slides so the windows keep repainting.
    std::function<void()> ProcessMessages;
    // The picture just made, to show in a preview.
    std::function<void(const QImage&)> Preview;
};

// Writes the gallery of the slides (full paths) into folder (created with its parents when missing). Every
// picture it writes is in a form every browser shows: with resizing off, an original in such a form (by its
// bytes) is copied as it is and any other is converted at its full size, as resized pictures and thumbnails
// are (GalleryStoredName). Slides that are missing or of an unknown type get no image or thumbnail; those
// that cannot be decoded neither and are listed in the result. Pictures are decoded once each, on several
// cores. Every file is written through the safe replace: the first that cannot be written (or a folder that
// cannot be made) ends the run with its reason, and an earlier file of that name stays as it was.
TWebGalleryResult WriteWebGallery(const QStringList& slides, const QString& folder,
                                  const TWebGalleryOptions& options, const TWebGalleryHooks& hooks = {});

// Writes lines, each ended by CR LF, as UTF-8 without a byte-order mark, replacing any earlier file safely.
bool WriteGalleryText(const QString& path, const QStringList& lines, QString* error);
