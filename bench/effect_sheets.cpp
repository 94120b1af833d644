// Contact sheets of every transition effect, for review by eye: each effect is rendered offline the way the
// video maker renders it (prepared once, frames at increasing percentages), and its frames at 0, 25, 50, 75
// and 100 % are laid out in a row beside its number and name. One sheet holds a block of effects of one
// look; both looks are written.
//
//   effect_sheets [--out DIR] [--size WxH] [--effects 6,8,151] [--rows N]
//
// Beside the sheets it prints one line per effect and look: how many pixels of the last frame miss the
// target and of the first frame miss the source, and which frames between 10 % and 90 % show only the
// source or only the target (an idle stretch of the run).
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "transitions/TImageProcTransitions.h"

namespace {

// A daylight landscape: sky, sun, hills and a lake.
QImage SourcePhoto(int w, int h) {
    // Format_RGB32 stores each pixel as one 32-bit word, which MissFraction reads straight from
    // the scan lines. The sky fill below covers every pixel.
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(40, 110, 200));
    sky.setColorAt(0.6, QColor(170, 210, 240));
    p.fillRect(img.rect(), sky);
    QRadialGradient sun(w * 0.75, h * 0.25, h * 0.18);
    sun.setColorAt(0, QColor(255, 250, 200));
    sun.setColorAt(1, QColor(255, 200, 60));
    p.setBrush(sun);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(w * 0.75, h * 0.25), h * 0.12, h * 0.12);
    p.setBrush(QColor(60, 130, 50));
    // The left hill starts off the left edge so that only its curve shows. At 640x360 its box is
    // (-128, 180, 512, 288).
    p.drawEllipse(QRectF(-w * 0.2, h * 0.5, w * 0.8, h * 0.8));
    p.setBrush(QColor(40, 100, 40));
    p.drawEllipse(QRectF(w * 0.35, h * 0.55, w * 0.9, h * 0.7));
    p.setBrush(QColor(30, 80, 150));
    // The lake is the bottom 18 % of the image: at a height of 360 it runs from y = 295.2 to 360.
    p.drawRect(QRectF(0, h * 0.82, w, h * 0.18));
    return img;
}

// A city at dusk: a warm sky, dark buildings with lit windows, a big letter.
QImage TargetPhoto(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(90, 30, 110));
    sky.setColorAt(0.7, QColor(250, 140, 60));
    p.fillRect(img.rect(), sky);
    const int n = 9;
    for (int i = 0; i < n; ++i) {
        // The building width is whole pixels: at a width of 640 it is 71, so nine buildings cover
        // 639 columns and the last column stays sky.
        const int bw = w / n, bx = i * bw;
        // (i*37)%10 gives 0,7,4,1,8,5,2,9,6 for i = 0..8, so heights run from 0.35h to 0.71h. For
        // example, i = 1 at h = 360 gives int(0.63*360) = 226.
        const int bh = int(h * (0.35 + 0.4 * ((i * 37) % 10) / 10.0));
        p.fillRect(bx + 2, h - bh, bw - 4, bh, QColor(30 + 10 * (i % 3), 25, 40));
        // Windows are spaced 16 pixels down and 14 across inside an 8-pixel margin. The
        // (x*7+y*3+i)%5 < 3 test lights three of the five residues.
        for (int y = h - bh + 8; y < h - 8; y += 16)
            for (int x = bx + 8; x < bx + bw - 10; x += 14)
                if ((x * 7 + y * 3 + i) % 5 < 3) p.fillRect(x, y, 6, 8, QColor(255, 220, 120));
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    // The letter's size follows the image height: 120 pixels at a height of 360.
    font.setPixelSize(h / 3);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(255, 255, 255));
    p.drawText(QRect(0, 0, w, h / 2), Qt::AlignCenter, QStringLiteral("B"));
    return img;
}

// The result of rendering one effect in one look.
struct TResult {
    std::vector<QImage> Columns; // the frames at the sheet's percentages
    // Fractions from 0 to 1 of the pixels that differ: the first frame against the source and the
    // last frame against the target.
    double EndMiss = 0, StartMiss = 0;
    std::vector<int> Idle; // percentages in 10..90 whose frame is the source or the target
};

// Counts pixels whose red, green and blue bytes are not all equal, without any tolerance. The top
// byte is masked off. Images of different sizes count as a full miss (1). For example, 2304
// differing pixels out of 640x360 gives 0.01.
double MissFraction(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 1;
    long long miss = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const uint32_t*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const uint32_t*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) miss += ((ra[x] ^ rb[x]) & 0xFFFFFF) != 0;
    }
    return double(miss) / (double(a.width()) * a.height());
}

// Each column percentage is a multiple of 2.5, so Render meets it exactly at i = 0, 10, 20, 30 and
// 40.
const int kColumns[] = {0, 25, 50, 75, 100};

// Renders the effect as the video maker does: 2.5 % apart, in increasing order.
TResult Render(int effect, bool alternative, const QImage& src, const QImage& tgt) {
    TImageProcTransitions proc;
    TIETransitionParams params;
    params.AlternativeStyle = alternative;
    // The transition is prepared once, before any frame, with the source's size as the output
    // size. A frame of another size would count as fully missed by MissFraction.
    TIEBitmap a(src), b(tgt);
    proc.PrepareTransitionBitmaps(a, &b, TIETransitionType(effect), src.width(), src.height(),
                                  QColor(Qt::black), rfFastLinear, &params);
    TResult r;
    TIEBitmap frame;
    // 41 steps: percent 0, 2.5, 5, …, 100, always increasing. The same frame object is filled on
    // each step.
    for (int i = 0; i <= 40; ++i) {
        const double percent = i * 2.5;
        proc.CreateTransitionBitmap(float(percent), frame);
        const QImage& img = frame.Image();
        // StartMiss comes only from the 0 % frame and EndMiss only from the 100 % frame.
        if (i == 0) r.StartMiss = MissFraction(img, src);
        if (i == 40) r.EndMiss = MissFraction(img, tgt);
        // Only frames from 10 % to 90 % are checked, that is i = 4 to 36, or 33 frames. An exact
        // match of 0 means every pixel equals the source or the target. The percentage is stored
        // truncated, so 12.5 is listed as 12.
        if (percent >= 10 && percent <= 90 && (MissFraction(img, src) == 0 || MissFraction(img, tgt) == 0))
            r.Idle.push_back(int(percent));
        // Only exact whole percentages in kColumns are taken, which gives five columns in order.
        if (std::find(std::begin(kColumns), std::end(kColumns), int(percent)) != std::end(kColumns) &&
            percent == int(percent))
            r.Columns.push_back(img.copy());
    }
    return r;
}

void WriteSheet(const QString& path, const std::vector<std::pair<int, TResult>>& rows, bool alternative,
                QSize thumb) {
    // Layout in pixels: a 250-wide label column, a 6-pixel gap around each thumbnail and a
    // 28-pixel header line.
    const int label = 250, gap = 6, header = 28;
    const int cw = thumb.width() + gap, ch = thumb.height() + gap;
    // With 192x108 thumbnails and 16 rows, the sheet is 250+5*198+6 = 1246 wide and 28+16*114+6 =
    // 1858 high.
    QImage sheet(label + cw * int(std::size(kColumns)) + gap, header + ch * int(rows.size()) + gap,
                 QImage::Format_RGB32);
    sheet.fill(QColor(48, 48, 48));
    QPainter p(&sheet);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(gap, 0, label, header), Qt::AlignVCenter,
               alternative ? QStringLiteral("alternative look") : QStringLiteral("plain look"));
    for (size_t c = 0; c < std::size(kColumns); ++c)
        p.drawText(QRect(label + int(c) * cw, 0, thumb.width(), header), Qt::AlignCenter,
                   QStringLiteral("%1 %").arg(kColumns[c]));
    for (size_t i = 0; i < rows.size(); ++i) {
        const int y = header + int(i) * ch;
        const int effect = rows[i].first;
        const TResult& r = rows[i].second;
        p.setPen(Qt::white);
        p.drawText(
            QRect(gap, y, label - 2 * gap, thumb.height()), Qt::AlignVCenter | Qt::TextWordWrap,
            QStringLiteral("%1 %2").arg(effect).arg(QString::fromUtf8(IETransitionList[effect - 1].Name)));
        // If an effect yields fewer than five columns, the cells to its right stay background
        // grey.
        for (size_t c = 0; c < r.Columns.size(); ++c)
            p.drawImage(QRect(label + int(c) * cw, y, thumb.width(), thumb.height()),
                        r.Columns[c].scaled(thumb, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    // Painting is ended before the save so that the sheet is complete. The .png suffix of the path
    // picks the format.
    p.end();
    sheet.save(path);
}

} // namespace

int main(int argc, char** argv) {
    // Without a platform chosen by the user, Qt runs offscreen, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString out = QStringLiteral("effect_sheets");
    QSize size(640, 360);
    int perSheet = 16;
    std::vector<int> effects;
    // Each option takes the next argument as its value and skips it. A trailing option with no
    // value gets an empty string.
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const QString value = i + 1 < argc ? QString::fromLocal8Bit(argv[i + 1]) : QString();
        if (arg == QLatin1String("--out")) {
            out = value;
            ++i;
        } else if (arg == QLatin1String("--size")) {
            const QStringList wh = value.split(QLatin1Char('x'));
            // "800x450" gives 800 by 450. A wrong number of parts keeps the default size, and a
            // part that is not a number becomes 0, which the check below rejects.
            if (wh.size() == 2) size = QSize(wh[0].toInt(), wh[1].toInt());
            ++i;
        } else if (arg == QLatin1String("--effects")) {
            // Entries that are not numbers become 0 and are dropped by the range filter below.
            for (const QString& n : value.split(QLatin1Char(','))) effects.push_back(n.toInt());
            ++i;
        } else if (arg == QLatin1String("--rows")) {
            // A missing or non-numeric count becomes 0 and is raised to 1 row.
            perSheet = std::max(1, value.toInt());
            ++i;
        } else {
            std::fprintf(stderr,
                         "usage: effect_sheets [--out DIR] [--size WxH] [--effects 1,2] [--rows N]\n");
            return 2;
        }
    }
    if (size.width() < 16 || size.height() < 16) {
        std::fprintf(stderr, "effect_sheets: the size must be at least 16x16\n");
        return 2;
    }
    // With no list given, every effect from 1 to 249 is rendered.
    if (effects.empty())
        for (int t = 1; t <= 249; ++t) effects.push_back(t);
    // Effects out of range are dropped. Duplicates stay and are rendered again.
    effects.erase(std::remove_if(effects.begin(), effects.end(), [](int t) { return t < 1 || t > 249; }),
                  effects.end());
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "effect_sheets: cannot make %s\n", qPrintable(out));
        return 1;
    }
    const QImage src = SourcePhoto(size.width(), size.height());
    const QImage tgt = TargetPhoto(size.width(), size.height());
    // Thumbnails are 192 wide with the photo's aspect ratio: 640x360 gives 192x108. The floor of 1
    // handles very wide sizes.
    const QSize thumb(192, std::max(1, 192 * size.height() / size.width()));
    // Each look writes its own series of sheets.
    for (bool alternative : {false, true}) {
        std::vector<std::pair<int, TResult>> rows;
        int sheet = 0;
        auto flush = [&] {
            if (rows.empty()) return;
            // For example, "effect_sheets/plain-001-016.png": the first and last effect numbers on
            // the sheet, padded to three digits.
            const QString path = QStringLiteral("%1/%2-%3-%4.png")
                                     .arg(out, alternative ? QStringLiteral("alt") : QStringLiteral("plain"))
                                     .arg(rows.front().first, 3, 10, QLatin1Char('0'))
                                     .arg(rows.back().first, 3, 10, QLatin1Char('0'));
            WriteSheet(path, rows, alternative, thumb);
            std::printf("wrote %s\n", qPrintable(path));
            rows.clear();
            ++sheet;
        };
        for (int effect : effects) {
            TResult r = Render(effect, alternative, src, tgt);
            std::string idle;
            // The idle percentages are joined by commas, such as "10,12,15", or shown as "-" when
            // there are none.
            for (int pc : r.Idle) idle += (idle.empty() ? "" : ",") + std::to_string(pc);
            std::printf("%s effect %3d %-40s end miss %6.2f %% start miss %6.2f %% idle %s\n",
                        alternative ? "alt  " : "plain", effect, IETransitionList[effect - 1].Name,
                        r.EndMiss * 100, r.StartMiss * 100, idle.empty() ? "-" : idle.c_str());
            // Each line is flushed so that progress shows at once even when the output is piped.
            std::fflush(stdout);
            rows.emplace_back(effect, std::move(r));
            // A sheet is written as soon as it holds perSheet rows. The flush after the loop
            // writes the last, shorter sheet.
            if (int(rows.size()) == perSheet) flush();
        }
        flush();
    }
    return 0;
}
