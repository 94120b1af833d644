// The web gallery writer: pages from the built-in templates, pictures decoded once and resized into the
// image and thumbnail boxes on several cores, the buttons copied as they are built in.
#include "projects/WebGallery.h"

#include "platform/core/Colors.h"
#include "platform/core/FileOps.h"
#include "platform/core/Parallel.h"
#include "platform/core/SafeReplace.h"
#include "platform/image/TImageIO.h"
#include "platform/image/TImageProc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Stands in for an href on a navigation link that has nowhere to go (the first or last page), so
// the template's link is hidden.
const QString kHidden = QStringLiteral("style=\"DISPLAY: none\"");

// Raises each side to at least 1, so an empty or negative box never reaches the divisions in
// FitIntoBox.
QSize AtLeastOne(QSize size) {
    return QSize(std::max(1, size.width()), std::max(1, size.height()));
}

// Clamps each side into 1..GalleryMaxBoxSide; e.g. a custom box of 0 x 100 becomes 1 x 100.
QSize Bounded(QSize size) {
    size = AtLeastOne(size);
    return QSize(std::min(size.width(), GalleryMaxBoxSide), std::min(size.height(), GalleryMaxBoxSide));
}

QString FileNameOf(const QString& path) {
    return QFileInfo(path).fileName();
}

QStringList NamesOf(const QStringList& slides) {
    QStringList names;
    names.reserve(slides.size());
    for (const QString& s : slides) names << FileNameOf(s);
    return names;
}

// Halves the picture with a 2 x 2 box average while it stays at least twice the target each way, so the
// bilinear step that follows reads every source pixel instead of skipping most of them.
QImage HalveTowards(const QImage& source, QSize target) {
    // Nothing to halve unless both sides are at least twice the target; e.g. 1000 x 700 into 640 x
    // 480 fails on the height (700 < 960) and comes back unchanged.
    if (source.width() < target.width() * 2 || source.height() < target.height() * 2) return source;
    // Straight-alpha pixels are averaged premultiplied, so a transparent pixel's colour does not
    // bleed into its opaque neighbours; other formats are averaged as they are.
    const bool alpha = source.format() == QImage::Format_ARGB32;
    QImage in = alpha ? source.convertToFormat(QImage::Format_ARGB32_Premultiplied) : source;
    // Traced for 4000 x 3000 into 800 x 600: 2000 x 1500, then 1000 x 750, where 1000 < 1600 stops
    // the loop and the bilinear step goes the rest of the way.
    while (in.width() >= target.width() * 2 && in.height() >= target.height() * 2) {
        // Integer halving: an odd last column or row is dropped.
        const int w = in.width() / 2, h = in.height() / 2;
        QImage out(w, h, in.format());
        // When the smaller image cannot be allocated, the unreduced source is returned and the
        // resample does all the work.
        if (out.isNull()) return source;
        for (int y = 0; y < h; ++y) {
            const auto* r0 = reinterpret_cast<const uint32_t*>(in.constScanLine(2 * y));
            const auto* r1 = reinterpret_cast<const uint32_t*>(in.constScanLine(2 * y + 1));
            auto* d = reinterpret_cast<uint32_t*>(out.scanLine(y));
            for (int x = 0; x < w; ++x) {
                // The 2 x 2 block: a and b from the even row, c and e from the odd row below.
                const uint32_t a = r0[2 * x], b = r0[2 * x + 1], c = r1[2 * x], e = r1[2 * x + 1];
                // Two channels at a time in the 0x00ff00ff lanes; four 8-bit values sum to at most 10 bits.
                const uint32_t rb = ((a & 0x00ff00ff) + (b & 0x00ff00ff) + (c & 0x00ff00ff) +
                                     (e & 0x00ff00ff) + 0x00020002) >>
                                    2;
                // The same sum for the two channels above them, shifted down into the lanes first;
                // the added 2 in each lane rounds the quarter, e.g. 1 + 2 + 2 + 2 = 7, (7 + 2) >>
                // 2 = 2.
                const uint32_t ga = (((a >> 8) & 0x00ff00ff) + ((b >> 8) & 0x00ff00ff) +
                                     ((c >> 8) & 0x00ff00ff) + ((e >> 8) & 0x00ff00ff) + 0x00020002) >>
                                    2;
                // The masks drop the bits the shift carried from the upper lane into the lower one
                // before both halves are merged into one pixel.
                d[x] = (rb & 0x00ff00ff) | ((ga & 0x00ff00ff) << 8);
            }
        }
        in = std::move(out);
    }
    // Back to straight alpha only when the caller gave straight alpha.
    return alpha ? in.convertToFormat(QImage::Format_ARGB32) : in;
}

// An empty result means the resample could not produce a picture; StorePicture reports that as
// lack of memory.
TIEBitmap Resized(const TIEBitmap& picture, QSize size, bool smooth) {
    TIEBitmap out;
    if (smooth) {
        // Smooth: halved towards the box first, then the rfFastLinear filter. Otherwise the full
        // picture goes straight to the rfNone filter.
        const TIEBitmap reduced(HalveTowards(picture.Image(), size));
        TImageProc::Resample(reduced, out, size.width(), size.height(), rfFastLinear);
    } else {
        TImageProc::Resample(picture, out, size.width(), size.height(), rfNone);
    }
    return out;
}

// A folder and the folders above it; false with the system's reason when one cannot be made.
bool MakeFolder(const QString& path, QString& why) {
    // Cleaning removes trailing slashes and dot segments, so each parent step below is shorter and
    // the recursion ends at the root, whose parent is itself.
    const QString clean = QDir::cleanPath(path);
    if (QFileInfo(clean).isDir()) return true;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !MakeFolder(parent, why)) return false;
    // The 0777 mode is narrowed by the process umask.
    if (::mkdir(QFile::encodeName(clean).constData(), 0777) == 0) return true;
    const int err = errno;
    // EEXIST is accepted only when the path is now a folder, as when another thread made it
    // between the check above and this call; an existing plain file is an error.
    if (err == EEXIST && QFileInfo(clean).isDir()) return true;
    why = QStringLiteral("Cannot create the folder \"%1\": %2.").arg(clean, FileOps::ErrnoText(err));
    return false;
}

// What happened to one file of a slide.
enum class TFileOutcome { Written, SourceUnreadable, WriteFailed };

// The slide's file copied as it is, through the safe replace.
TFileOutcome CopyIntoPlace(const QString& from, const QString& to, QString& why) {
    // O_NONBLOCK keeps the open from waiting on a FIFO or device; the fstat check below then turns
    // away anything that is not a regular file.
    const int fd = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    // A failed open reports its errno; a failed fstat or a non-regular file is reported as EINVAL.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why =
            QStringLiteral("Cannot read \"%1\": %2.").arg(from, FileOps::ErrnoText(fd < 0 ? errno : EINVAL));
        if (fd >= 0) ::close(fd);
        return TFileOutcome::SourceUnreadable;
    }
    // Open, CopyFrom and Commit run in turn and stop at the first failure, which leaves its reason
    // in why; st_size bytes are copied from offset 0.
    TSafeReplace out(to);
    const bool ok = out.Open(&why) && out.CopyFrom(fd, 0, st.st_size, &why) && out.Commit(&why);
    ::close(fd);
    return ok ? TFileOutcome::Written : TFileOutcome::WriteFailed;
}

// One slide's pictures: what the images and thumbnails passes do for it.
struct TSlideWork {
    // The slide as given, used in every report about it.
    QString Path;
    // The slide's file name; the batching in WriteWebGallery keeps two slides of the same name out
    // of one batch.
    QString Name;
    QString Image; // the file its picture went to in Images (empty: none)
    QString Thumb; // the same in Thumbs
    bool Unreadable = false;
    QString Why;         // why it could not be read
    QStringList NotMade; // what of it could not be made, and why
    // Set by a failed file write; WriteWebGallery ends the whole run with it.
    QString WriteError;  // a file that could not be written: the run ends
    // Cleared once its batch has been shown, so the decoded pictures do not pile up over the run.
    QImage Shown;        // the last picture made, for the preview
};

// Encodes a picture made for the gallery and writes it; false when it was not written (NotMade or
// WriteError of work say why).
bool StorePicture(TSlideWork& work, const TIEBitmap& picture, const QString& path, TIOFileType type,
                  const QString& what) {
    QString why;
    QByteArray data;
    // An empty picture here comes from a resample that produced nothing.
    if (picture.IsEmpty()) {
        why = QStringLiteral("not enough memory");
    } else if (!TImageIO::EncodeToMemory(picture, type, data, &why)) {
        // The encoder's words are "Cannot encode the picture: ...".
        why.remove(QStringLiteral("Cannot encode the picture: "));
        // The reason ends up inside parentheses, so its final full stop is dropped.
        if (why.endsWith(u'.')) why.chop(1);
    } else if (!SafeReplaceFile(path, data, &why)) {
        // A write failure goes to WriteError rather than NotMade, because it ends the run rather
        // than skipping one picture.
        work.WriteError = why;
        return false;
    } else {
        return true;
    }
    // E.g. "/p/a.tif: the thumbnail could not be made (not enough memory)".
    work.NotMade << work.Path + QStringLiteral(": ") + what + QStringLiteral(" (") + why + u')';
    return false;
}

// The forms every current browser shows.
bool IsBrowserType(TIOFileType type) {
    return type == ioJPEG || type == ioPNG || type == ioGIF || type == ioWEBP;
}

// The name an original is copied under: its own when that names a form browsers show, else with the extension
// of the form its bytes are in added.
QString BrowserCopyName(const QString& name, TIOFileType content) {
    // A name with a browser extension is kept even when the bytes are in another browser form;
    // e.g. "a.dat" holding PNG bytes is copied as "a.dat.png".
    if (IsBrowserType(TImageIO::FileTypeFromExtension(name))) return name;
    switch (content) {
    case ioPNG:
        return name + QStringLiteral(".png");
    case ioGIF:
        return name + QStringLiteral(".gif");
    case ioWEBP:
        return name + QStringLiteral(".webp");
    // Only browser forms reach here, so this case is the JPEG one.
    default:
        return name + QStringLiteral(".jpg");
    }
}

// Runs on worker threads, one slide each; it writes only into its own work and into the files
// named after its slide.
void MakeSlidePictures(TSlideWork& work, const QString& folder, const TWebGalleryOptions& options) {
    // Only the table style has thumbnail pages.
    const bool table = options.Style == TWebGalleryStyle::Table;
    const QSize imageBox = Bounded(options.ImageBox), thumbBox = Bounded(options.ThumbBox);
    const QString images = folder + QStringLiteral("Images/");
    // Resizing off: an original in a form browsers show is copied as it is (by its bytes, whatever its name
    // says); any other is converted at its full size.
    bool convertOriginal = false;
    // The first 64 bytes decide the form by content, since the extension may not match the bytes.
    if (!options.ImageResize) {
        QString why;
        QByteArray head;
        if (!TImageIO::ReadFileStart(work.Path, 64, head, &why)) {
            work.Unreadable = true;
            work.Why = why;
            return;
        }
        const TIOFileType content = TImageIO::FileTypeFromContent(head);
        if (IsBrowserType(content)) {
            const QString copyName = BrowserCopyName(work.Name, content);
            const TFileOutcome copied = CopyIntoPlace(work.Path, images + copyName, why);
            if (copied == TFileOutcome::WriteFailed) {
                work.WriteError = why;
                return;
            }
            if (copied == TFileOutcome::SourceUnreadable) {
                work.Unreadable = true;
                work.Why = why;
                return;
            }
            work.Image = copyName;
            // Without the table style a copied original needs no decode; with it, the decode below
            // still makes the thumbnail.
            if (!table) return;
        } else {
            convertOriginal = true;
        }
    }
    // One decode serves both pictures: reduced only as far as the larger of the boxes they need allows (not
    // at all for an original that is converted).
    QSize bound = options.ImageResize ? imageBox : thumbBox;
    // E.g. an image box of 640 x 480 and a thumbnail box of 700 x 100 give a bound of 700 x 480,
    // so neither picture is resized up from a smaller decode.
    if (options.ImageResize && table) bound = bound.expandedTo(thumbBox);
    if (convertOriginal) bound = QSize();
    TImageIO io;
    io.AdjustOrientation = options.AdjustOrientation;
    TIEBitmap picture;
    // On failure the loader's reason is already in work.Why.
    if (!io.LoadFromFile(work.Path, picture, &work.Why, bound, TDecodeBound::FitInside)) {
        work.Unreadable = true;
        return;
    }
    // The fit is decided on the picture as the file holds it, not on the reduced decode.
    int fullW = io.Params.OriginalWidth, fullH = io.Params.OriginalHeight;
    // EXIF orientations 5 to 8 include a quarter turn, so the stored width and height swap places
    // when orientation is applied.
    if (io.AdjustOrientation && io.Params.EXIF_Orientation >= 5) std::swap(fullW, fullH);
    // Falls back to the decoded size when the loader reported no original size.
    if (fullW <= 0 || fullH <= 0) {
        fullW = picture.Width();
        fullH = picture.Height();
    }
    // Pictures browsers do not show are stored as JPEG, or PNG to keep their transparency.
    const QString stored = GalleryStoredName(work.Name, picture.HasAlpha());
    const TIOFileType type = TImageIO::FileTypeFromExtension(stored);
    // A copied original already has its Image and skips this pass.
    if (options.ImageResize || convertOriginal) {
        const TIEBitmap image = options.ImageResize
                                    ? Resized(picture, FitIntoBox(fullW, fullH, imageBox), options.AntiAlias)
                                    : TIEBitmap();
        // Converting stores the decoded picture at its full size; resizing stores the resized one.
        const TIEBitmap& made = options.ImageResize ? image : picture;
        if (StorePicture(work, made, images + stored, type,
                         options.ImageResize ? QStringLiteral("the resized picture could not be made")
                                             : QStringLiteral("the converted picture could not be made"))) {
            work.Image = stored;
            work.Shown = made.Image();
        }
        // A write failure ends the slide here, before the thumbnail.
        if (!work.WriteError.isEmpty()) return;
    }
    // Thumbnails are always made with the smooth path, whatever AntiAlias says.
    if (table) {
        const TIEBitmap thumb = Resized(picture, FitIntoBox(fullW, fullH, thumbBox), true);
        if (StorePicture(work, thumb, folder + QStringLiteral("Thumbs/") + stored, type,
                         QStringLiteral("the thumbnail could not be made"))) {
            work.Thumb = stored;
            // The preview prefers the large picture and takes the thumbnail only when that was not
            // made.
            if (work.Shown.isNull()) work.Shown = thumb.Image();
        }
    }
}

// The file a slide's picture is known by in the pages.
QString StoredOr(const QStringList& stored, const QStringList& names, int i) {
    // value() gives an empty string past the end; empty means nothing was stored for the slide,
    // and the page then names the slide's own file name.
    const QString file = stored.value(i);
    return file.isEmpty() ? names[i] : file;
}

// The URL goes in unescaped; the callers pass percent-encoded names or fixed index names.
QString Href(const QString& url) {
    return QStringLiteral("href=\"") + url + QLatin1Char('"');
}

// Fills #COLORS1# to #COLORS5# with the style lines in order, or with empty text when custom
// colours are off, and FillTemplate then drops any line left empty.
TPlaceholders ColorPlaceholders(const TWebGalleryOptions& options) {
    const QStringList lines = options.CustomColors ? GalleryStyleLines(options) : QStringList();
    TPlaceholders list;
    for (int i = 0; i < 5; ++i)
        list.emplace_back(QStringLiteral("#COLORS%1#").arg(i + 1),
                          options.CustomColors ? lines[i] : QString());
    return list;
}

// Rows and columns count as at least 1 each, so the divisions by this value never see zero.
int CellsPerPage(const TWebGalleryOptions& options) {
    return std::max(1, options.Rows) * std::max(1, options.Columns);
}

} // namespace

// Items 0 to 2 are fixed sizes; any other item takes the custom box, clamped.
QSize ImageBoxForItem(int item, QSize custom) {
    switch (item) {
    case 0:
        return QSize(320, 200);
    case 1:
        return QSize(640, 480);
    case 2:
        return QSize(800, 600);
    default:
        return Bounded(custom);
    }
}

QSize ThumbBoxForItem(int item, QSize custom) {
    switch (item) {
    case 0:
        return QSize(50, 50);
    case 1:
        return QSize(75, 75);
    case 2:
        return QSize(100, 100);
    default:
        return Bounded(custom);
    }
}

// The wider-than-box case fits the width, else the height; the other side is rounded down but kept
// at least 1. E.g. 1000 x 2000 into 100 x 100: 0.5 < 1, so 1000 * 100 / 2000 = 50 gives 50 x 100.
QSize FitIntoBox(int w, int h, QSize box) {
    box = AtLeastOne(box);
    w = std::max(1, w);
    h = std::max(1, h);
    if (float(w) / float(h) >= float(box.width()) / float(box.height()))
        return QSize(box.width(), int(std::max<qint64>(1, qint64(h) * box.width() / w)));
    return QSize(int(std::max<qint64>(1, qint64(w) * box.height() / h)), box.height());
}

// Only the last extension is cut: "a.b.jpg" gives "a.b"; a name without a dot is kept whole.
QString GalleryStem(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

QString GalleryPageName(const QString& fileName) {
    return GalleryStem(fileName) + QStringLiteral(".htm");
}

// E.g. "x.jpg" is kept when JPEG can be encoded, and "x.tif" becomes "x.tif.jpg", or "x.tif.png"
// when the picture has alpha.
QString GalleryStoredName(const QString& fileName, bool hasAlpha) {
    const TIOFileType type = TImageIO::FileTypeFromExtension(fileName);
    if (IsBrowserType(type) && TImageIO::CanEncode(type)) return fileName;
    return fileName + (hasAlpha ? QStringLiteral(".png") : QStringLiteral(".jpg"));
}

// Works on the UTF-8 bytes and keeps only letters, digits and -._~; e.g. "my pic.jpg" becomes
// "my%20pic.jpg". A slash is encoded too, so only a single path segment should be passed.
QString PercentEncodeSegment(const QString& segment) {
    static const char kHex[] = "0123456789ABCDEF";
    QString out;
    for (const char c : segment.toUtf8()) {
        const auto b = uint8_t(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
            b == '.' || b == '_' || b == '~') {
            out += QLatin1Char(char(b));
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(kHex[b >> 4]);
            out += QLatin1Char(kHex[b & 15]);
        }
    }
    return out;
}

// Escapes both quote kinds as well, so the text can go into an attribute as well as into element
// content.
QString HtmlEscape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '"':
            out += QStringLiteral("&quot;");
            break;
        case '\'':
            out += QStringLiteral("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// E.g. red 255, green 128, blue 0 gives "#FF8000"; each channel is padded to two digits.
QString HtmlColor(int color) {
    const QColor c = ColorToQColor(color);
    return QStringLiteral("#%1%2%3")
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QStringList GalleryStyleLines(const TWebGalleryOptions& o) {
    return {QStringLiteral(".MainClass {COLOR: %1; BACKGROUND-COLOR: %2}")
                .arg(HtmlColor(o.ColorText), HtmlColor(o.ColorBack)),
            QStringLiteral("A {COLOR: %1}").arg(HtmlColor(o.ColorLink)),
            QStringLiteral("A:active {COLOR: %1}").arg(HtmlColor(o.ColorALink)),
            QStringLiteral("A:visited {COLOR: %1}").arg(HtmlColor(o.ColorVLink)),
            QStringLiteral(".HeadlineClass {BACKGROUND-COLOR: %1}").arg(HtmlColor(o.ColorHeadline))};
}

// A key is tried only where a '#' starts, without regard to case, with the first matching key in
// list order winning; a replaced value is not scanned again.
QStringList FillTemplate(const QStringList& lines, const TPlaceholders& placeholders,
                         const QString& insertAfter, const QStringList& inserted) {
    QStringList out;
    for (const QString& line : lines) {
        QString filled;
        bool heldInsertPoint = false;
        qsizetype i = 0;
        while (i < line.size()) {
            bool replaced = false;
            if (line[i] == QLatin1Char('#')) {
                for (const auto& [key, value] : placeholders) {
                    if (QStringView(line).mid(i, key.size()).compare(key, Qt::CaseInsensitive) == 0) {
                        filled += value;
                        i += key.size();
                        replaced = true;
                        break;
                    }
                }
                // The insert point is removed from the line, and the inserted lines follow that
                // line.
                if (!replaced && !insertAfter.isEmpty() &&
                    QStringView(line).mid(i, insertAfter.size()).compare(insertAfter, Qt::CaseInsensitive) ==
                        0) {
                    i += insertAfter.size();
                    heldInsertPoint = replaced = true;
                }
            }
            // Anything else, an unmatched '#' included, is copied as it is.
            if (!replaced) filled += line[i++];
        }
        // A line that is empty after filling is dropped, as when its only content was a
        // placeholder with an empty value.
        if (!filled.isEmpty()) out << filled;
        if (heldInsertPoint) out << inserted;
    }
    return out;
}

QStringList GalleryTemplate(const QString& name) {
    QFile file(QStringLiteral(":/gallery/") + name + QStringLiteral(".htm"));
    // A missing template gives no lines, and the page is written empty.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray data = file.readAll();
    // The text ends at the first NUL byte.
    const qsizetype nul = data.indexOf('\0');
    if (nul >= 0) data.truncate(nul);
    QString text = QString::fromUtf8(data);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Without this, the split would add an empty last line.
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    return text.split(QLatin1Char('\n'));
}

QByteArray GalleryButton(const QString& fileName) {
    QFile file(QStringLiteral(":/gallery/") + fileName);
    // A missing button resource gives empty data, which is written as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList GalleryButtonNames(TWebGalleryStyle style) {
    QStringList names{QStringLiteral("Next.gif"), QStringLiteral("Prev.gif"), QStringLiteral("Thumb.gif")};
    // Three buttons are always written; the automatic slide show adds six more for its selected
    // and play/pause states.
    if (style == TWebGalleryStyle::AutoSlideShow)
        names << QStringLiteral("NextSel.gif") << QStringLiteral("PrevSel.gif") << QStringLiteral("Play.gif")
              << QStringLiteral("PlaySel.gif") << QStringLiteral("Pause.gif")
              << QStringLiteral("PauseSel.gif");
    return names;
}

QString GalleryIndexFileName(int u) {
    // Page 0 is index.htm and page u is index(u+1).htm, e.g. page 1 is index2.htm.
    return u == 0 ? QStringLiteral("index.htm") : QStringLiteral("index%1.htm").arg(u + 1);
}

QStringList GalleryImagePage(const QStringList& names, int k, const TWebGalleryOptions& options,
                             const QStringList& images) {
    const int n = int(names.size());
    // The index page holding this slide: with 3 x 4 = 12 cells, slide 25 is on page 2, linked as
    // "../index3.htm".
    const int p = k / CellsPerPage(options);
    TPlaceholders list{{QStringLiteral("#TITLE#"), HtmlEscape(options.Title)}};
    for (auto& c : ColorPlaceholders(options)) list.push_back(c);
    // Neighbours are linked by the page named after their file name; the first slide hides the
    // previous link and the last hides the next one.
    list.emplace_back(QStringLiteral("#HrefPrevPage#"),
                      k == 0 ? kHidden : Href(PercentEncodeSegment(GalleryPageName(names[k - 1]))));
    list.emplace_back(QStringLiteral("#HrefThumbnails#"),
                      Href(QStringLiteral("../") + GalleryIndexFileName(p)));
    list.emplace_back(QStringLiteral("#HrefNextPage#"),
                      k == n - 1 ? kHidden : Href(PercentEncodeSegment(GalleryPageName(names[k + 1]))));
    list.emplace_back(QStringLiteral("#ImageSrc#"), QStringLiteral("src=\"../Images/") +
                                                        PercentEncodeSegment(StoredOr(images, names, k)) +
                                                        QLatin1Char('"'));
    return FillTemplate(GalleryTemplate(QStringLiteral("TABLE1")), list);
}

int GalleryIndexPageCount(int slides, const TWebGalleryOptions& options) {
    const int cells = CellsPerPage(options);
    // Rounds up: 25 slides in 12 cells give 3 pages; no slides give 0, and then no index page is
    // written.
    return slides / cells + (slides % cells != 0 ? 1 : 0);
}

QStringList GalleryIndexPage(const QStringList& names, int u, const TWebGalleryOptions& options,
                             const QStringList& thumbs) {
    const int n = int(names.size());
    const int pages = GalleryIndexPageCount(n, options);
    const int rows = std::max(1, options.Rows), columns = std::max(1, options.Columns);
    TPlaceholders list{{QStringLiteral("#TITLE#"), HtmlEscape(options.Title)},
                       {QStringLiteral("#AUTHOR#"), HtmlEscape(options.Author)},
                       {QStringLiteral("#CONTACT#"), HtmlEscape(options.Contact)},
                       {QStringLiteral("#DATE#"), HtmlEscape(options.Date)}};
    for (auto& c : ColorPlaceholders(options)) list.push_back(c);
    list.emplace_back(QStringLiteral("#HREFPREVPAGE1#"),
                      u == 0 ? kHidden : Href(GalleryIndexFileName(u - 1)));
    list.emplace_back(QStringLiteral("#HREFNEXTPAGE1#"),
                      u < pages - 1 ? Href(GalleryIndexFileName(u + 1)) : kHidden);
    list.emplace_back(QStringLiteral("#PAGE#"),
                      QStringLiteral("Page <SPAN ID=\"ThumbnailPageNumber\">%1</SPAN>&nbsp;of&nbsp;"
                                     "<SPAN ID=\"ThumbnailPageCount\">%2</SPAN>")
                          .arg(u + 1)
                          .arg(pages));
    QStringList grid;
    // The first slide on page u; cells past the last slide are written as empty cells so the grid
    // keeps its shape.
    int i = u * rows * columns;
    for (int r = 0; r < rows; ++r) {
        grid << QStringLiteral("<tr>");
        for (int c = 0; c < columns; ++c, ++i) {
            grid << QStringLiteral("<td>")
                 << QStringLiteral("<table class=\"ThumbnailCellClass\" align=\"center\">")
                 << QStringLiteral("<tbody>") << QStringLiteral("<tr>");
            const bool slide = i < n;
            QString link;
            if (slide) {
                link = QStringLiteral("<a id=\"ThumbnailImageId\" href=\"Pages/") +
                       PercentEncodeSegment(GalleryPageName(names[i])) + QStringLiteral("\">");
                grid << QStringLiteral("<td>") + link +
                            QStringLiteral("<img id=\"ThumbnailImage\" src=\"Thumbs/") +
                            PercentEncodeSegment(StoredOr(thumbs, names, i)) + QStringLiteral("\"></a></td>");
            }
            grid << QStringLiteral("</tr>");
            // The caption reuses the picture's link and shows the name with or without its
            // extension.
            if (slide && options.FileName) {
                const QString shown = options.FileExt ? names[i] : GalleryStem(names[i]);
                grid << QStringLiteral("<tr>")
                     << QStringLiteral("<td>") + link + HtmlEscape(shown) + QStringLiteral("</a></td>")
                     << QStringLiteral("</tr>");
            }
            grid << QStringLiteral("</tbody>") << QStringLiteral("</table>") << QStringLiteral("</td>");
        }
        grid << QStringLiteral("</tr>");
    }
    // The grid lines go in after the template line holding #TABLE#.
    return FillTemplate(GalleryTemplate(QStringLiteral("TABLE2")), list, QStringLiteral("#TABLE#"), grid);
}

QStringList GallerySlideShowPage(const QStringList& names, const TWebGalleryOptions& options,
                                 const QStringList& images) {
    QString slides;
    // Each slide becomes one SLIDE element with a backslash path into Images and an empty caption.
    for (int i = 0; i < names.size(); ++i)
        slides += QStringLiteral("<SLIDE FileName=\"Images\\") +
                  PercentEncodeSegment(StoredOr(images, names, i)) + QStringLiteral("\" Caption=\"\"/>");
    TPlaceholders list = ColorPlaceholders(options);
    list.emplace_back(QStringLiteral("#TITLE#"), HtmlEscape(options.Title));
    list.emplace_back(QStringLiteral("#SLIDES#"), slides);
    list.emplace_back(QStringLiteral("#SLIDEINTERVAL#"), QString::number(options.SlideIntervalMs));
    return FillTemplate(GalleryTemplate(QStringLiteral("SLIDESHOW1")), list);
}

// UTF-8 with CRLF after every line, the last one included.
bool WriteGalleryText(const QString& path, const QStringList& lines, QString* error) {
    QByteArray data;
    for (const QString& line : lines) {
        data += line.toUtf8();
        data += "\r\n";
    }
    return SafeReplaceFile(path, data, error);
}

// Works in this order: folders, pictures, image pages, buttons, index pages. The first failure
// returns with Ok false, and the files already written stay.
TWebGalleryResult WriteWebGallery(const QStringList& slides, const QString& folderIn,
                                  const TWebGalleryOptions& options, const TWebGalleryHooks& hooks) {
    TWebGalleryResult result;
    auto fail = [&](const QString& why) {
        result.Ok = false;
        result.Error = why;
        return result;
    };
    // A trailing slash is ensured so subfolder names can be appended directly.
    const QString folder = folderIn.endsWith(QLatin1Char('/')) ? folderIn : folderIn + QLatin1Char('/');
    const bool table = options.Style == TWebGalleryStyle::Table;
    QStringList subfolders{QStringLiteral("Images"), QStringLiteral("WebImages")};
    if (table) subfolders << QStringLiteral("Thumbs") << QStringLiteral("Pages");
    QString why;
    for (const QString& sub : subfolders)
        if (!MakeFolder(folder + sub, why)) return fail(why);
    auto processMessages = [&] {
        if (hooks.ProcessMessages) hooks.ProcessMessages();
    };

    // Images and thumbnails. Slides run in batches on several cores; a batch never holds two slides of the
    // same name, so the later of them is written last, as when they run one after the other.
    const QStringList names = NamesOf(slides);
    // Indexed by slide position; a slide that is skipped or has no picture keeps an empty entry,
    // and its pages name its own file.
    QStringList images(names.size()), thumbs(names.size());
    std::vector<TSlideWork> work;
    std::vector<int> slideOf;
    // Slides of an unknown format, or that are not files, get no work and no report, but still
    // have pages.
    for (int i = 0; i < slides.size(); ++i)
        if (TImageIO::IsKnownReadFormat(slides[i]) && QFileInfo(slides[i]).isFile()) {
            TSlideWork w;
            w.Path = slides[i];
            w.Name = names[i];
            work.push_back(std::move(w));
            slideOf.push_back(i);
        }
    const int batchLimit = std::max(1, ParallelBands());
    for (size_t start = 0; start < work.size();) {
        processMessages();
        size_t end = start;
        std::set<QString> batchNames;
        // A batch ends at the first repeated name; e.g. a, b, a, c with a limit of 4 runs as [a,
        // b] and then [a, c].
        while (end < work.size() && int(end - start) < batchLimit && batchNames.insert(work[end].Name).second)
            ++end;
        // Band i works on work[start + i]; the results are read only after RunBands returns.
        RunBands(int(end - start),
                 [&](int i) { MakeSlidePictures(work[start + size_t(i)], folder, options); });
        for (size_t i = start; i < end; ++i) {
            const TSlideWork& w = work[i];
            // A write error in any slide of the batch ends the run before the later slides of that
            // batch are recorded.
            if (!w.WriteError.isEmpty()) return fail(w.WriteError);
            if (w.Unreadable) result.Unreadable << w.Path + QStringLiteral(" (") + w.Why + u')';
            result.NotMade << w.NotMade;
            // Where one of a slide's pictures could not be made, its page names the file it would have had.
            images[slideOf[i]] = w.Image.isEmpty() ? w.Thumb : w.Image;
            thumbs[slideOf[i]] = w.Thumb.isEmpty() ? w.Image : w.Thumb;
        }
        // The preview shows the last slide of the batch that has a picture, found by walking
        // backwards.
        if (hooks.Preview)
            for (size_t i = end; i-- > start;)
                if (!work[i].Shown.isNull()) {
                    hooks.Preview(work[i].Shown);
                    break;
                }
        for (size_t i = start; i < end; ++i) work[i].Shown = QImage();
        start = end;
    }

    if (table)
        for (int k = 0; k < names.size(); ++k) {
            // Pending events are processed between pages, as between batches above.
            processMessages();
            if (!WriteGalleryText(folder + QStringLiteral("Pages/") + GalleryPageName(names[k]),
                                  GalleryImagePage(names, k, options, images), &why))
                return fail(why);
        }
    for (const QString& button : GalleryButtonNames(options.Style))
        if (!SafeReplaceFile(folder + QStringLiteral("WebImages/") + button, GalleryButton(button), &why))
            return fail(why);
    if (table) {
        const int pages = GalleryIndexPageCount(int(names.size()), options);
        for (int u = 0; u < pages; ++u)
            if (!WriteGalleryText(folder + GalleryIndexFileName(u),
                                  GalleryIndexPage(names, u, options, thumbs), &why))
                return fail(why);
    } else {
        // The slide show styles write a single index.htm that lists every slide.
        processMessages();
        if (!WriteGalleryText(folder + QStringLiteral("index.htm"),
                              GallerySlideShowPage(names, options, images), &why))
            return fail(why);
    }
    return result;
}
