// Small pictures and file helpers shared by the image layer's tests.
#pragma once

#include "TestFiles.h"
#include "platform/image/TIEBitmap.h"
#include "platform/image/TImageIO.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace ImageTest {

// Fixture folder: QV_TEST_DATA when the test runner sets it, else found from this header's place.
inline QString DataDir() {
    const QString fromEnv = qEnvironmentVariable("QV_TEST_DATA");
    if (!fromEnv.isEmpty()) return fromEnv + "/image/";
    return QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + "/../../data/image/";
}

// Every pixel tells where it came from, and its three channels all differ.
inline uint32_t CoordPixel(int x, int y) {
    return 0xff000000u | uint32_t((x * 7 + 1) & 0xff) << 16 | uint32_t((y * 11 + 3) & 0xff) << 8 |
           uint32_t((x * 3 + y * 5 + 2) & 0xff);
}

inline TIEBitmap CoordBitmap(int w, int h) {
    TIEBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.SetPixel(x, y, CoordPixel(x, y));
    return b;
}

using ::ReadAll;
using ::WriteAll;

// Channel distance between two 0xAARRGGBB values, the largest of red, green and blue.
inline int ColourDistance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift : {0, 8, 16})
        d = std::max(d, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return d;
}

// A test that writes picture files into a folder of its own and reads them back.
class TPictureFileTest : public ::testing::Test {
protected:
    QString Write(const QString& name, const QByteArray& data) {
        const QString path = fDir.path() + "/" + name;
        EXPECT_TRUE(WriteAll(path, data));
        return path;
    }
    QTemporaryDir fDir;
    TImageIO fIO;
};

} // namespace ImageTest
