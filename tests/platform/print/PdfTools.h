// Reading printed PDF files back with poppler's tools: the document's title, its pages and their sizes, and
// a page rendered to pixels.
#pragma once

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

struct TPdfInfo {
    QString Title;
    int Pages = 0;
    QList<QSizeF> PageSizes; // in points
};

inline QString RunTool(const QString& tool, const QStringList& args) {
    const QString program = QStandardPaths::findExecutable(tool);
    EXPECT_FALSE(program.isEmpty()) << tool.toStdString() << " is missing (poppler-utils)";
    QProcess process;
    process.start(program, args);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline TPdfInfo ReadPdfInfo(const QString& path) {
    TPdfInfo info;
    const QString text = RunTool("pdfinfo", {"-f", "1", "-l", "1000", path});
    for (const QString& line : text.split('\n')) {
        if (line.startsWith("Title:")) info.Title = line.mid(6).trimmed();
        if (line.startsWith("Pages:")) info.Pages = line.mid(6).trimmed().toInt();
        static const QRegularExpression size(R"(^Page\s+\d+\s+size:\s+([\d.]+) x ([\d.]+) pts)");
        const QRegularExpressionMatch m = size.match(line);
        if (m.hasMatch()) info.PageSizes << QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return info;
}

// Page number (from 1) rendered at dpi.
inline QImage RenderPdfPage(const QString& path, int page, int dpi) {
    QTemporaryDir dir;
    RunTool("pdftoppm", {"-f", QString::number(page), "-l", QString::number(page), "-r", QString::number(dpi),
                         "-png", "-singlefile", path, dir.path() + "/page"});
    return QImage(dir.path() + "/page.png").convertToFormat(QImage::Format_RGB32);
}

// Close enough to a colour after the PDF's compression and the renderer's smoothing.
inline bool NearColor(QRgb a, QRgb b, int tolerance = 12) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}
