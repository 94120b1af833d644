// Makes the demo folder that scripts/run.sh opens when no path is given: a handful of pictures drawn here,
// in JPEG and PNG, of different sizes and orientations.
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cstdio>

namespace {
QImage Draw(int index, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor a = QColor::fromHsv((index * 47) % 360, 180, 230);
    const QColor b = QColor::fromHsv((index * 47 + 160) % 360, 200, 90);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.fillRect(img.rect(), g);
    for (int i = 0; i < 6; ++i) {
        QRadialGradient r(QPointF(w * (0.15 + 0.14 * i), h * (0.3 + 0.08 * ((i * 3 + index) % 5))), h * 0.18);
        r.setColorAt(0, QColor(255, 255, 255, 170));
        r.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(r);
        p.setPen(Qt::NoPen);
        p.drawEllipse(r.center(), h * 0.18, h * 0.18);
    }
    // The label takes a fifth of the height, or less where the picture is too narrow for it: it stays
    // inside the picture with a margin on each side.
    const QString label = QString("Quorvane %1").arg(index + 1);
    QFont f("Liberation Sans");
    f.setBold(true);
    f.setPixelSize(h / 5);
    const int room = w * 85 / 100;
    const int width = QFontMetrics(f).horizontalAdvance(label);
    if (width > room) f.setPixelSize(std::max(1, h / 5 * room / width));
    p.setFont(f);
    p.setPen(QColor(20, 20, 30));
    p.drawText(img.rect().translated(4, 4), Qt::AlignCenter, label);
    p.setPen(Qt::white);
    p.drawText(img.rect(), Qt::AlignCenter, label);
    return img;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: quorvane_demo <folder>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    struct Pic {
        int w, h;
        const char* ext;
    };
    const Pic pics[] = {{1600, 1000, "jpg"}, {1200, 1200, "png"}, {900, 1350, "jpg"}, {2400, 800, "jpg"},
                        {1280, 720, "png"},  {1000, 750, "jpg"},  {800, 1200, "png"}, {1920, 1080, "jpg"}};
    int index = 0;
    for (const Pic& pic : pics) {
        const QString name =
            QString("%1/demo_%2.%3").arg(folder).arg(index + 1, 2, 10, QChar('0')).arg(pic.ext);
        if (!QFile::exists(name) && !Draw(index, pic.w, pic.h).save(name, nullptr, 90)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            return 1;
        }
        ++index;
    }
    return 0;
}
