// The viewer's show as a user meets it: folder monitoring follows sub-folders made after the start and never
// re-lists a list file's folder, Previous passes back over a picture that cannot be read, Delete of the last
// slide leaves what the list holds on screen, and wrapped overlay text keeps its first letters in every
// column.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "EventWait.h"
#include "TestFiles.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "show/SettingsStore.h"
#include "show/SlideLine.h"
#include "viewer/MainWindowFixture.h"
#include "viewer/UnitBrowseFolder.h"

namespace {

class ViewerShowTest : public MainWindowFixture {
protected:
    static void Picture(const QString& path, int w, int h, QColor color) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(color);
        ASSERT_TRUE(img.save(path, "PNG")) << path.toStdString();
    }
    void PressKey(Qt::Key key) {
        fMain->TimerKeyTimer(); // the 100 ms guard has passed
        QTest::keyClick(fMain.get(), key);
    }
};

TEST_F(ViewerShowTest, WrappedOverlayTextKeepsItsFirstLettersInEveryColumn) {
    // One letter a word: every wrapped line nearly fills the picture's width.
    QTemporaryDir folder;
    Picture(folder.path() + "/p.png", 300, 120, Qt::white);
    QString text;
    for (int i = 0; i < 60; ++i) text += QChar(u'a' + i % 26) + QStringLiteral(" ");
    TIniFile ini(Paths::SettingsFile());
    ini.WriteString("Watermark", "Enable", "1");
    ini.WriteString("Text", "txt_str", text.trimmed());
    ini.WriteString("Text", "txt_dynfont", "0");
    ini.WriteString("Text", "txt_fsize", "14");
    ini.UpdateFile();

    // The block is as wide as the picture: in each row the centre and right columns show exactly what the
    // left one does, whose lines start at the picture's left edge.
    QImage shown[9];
    for (int position = 0; position < 9; ++position) {
        StoreOption("Reduce", "0"); // the picture at its own size in any window
        TIniFile text(Paths::SettingsFile());
        text.WriteString("Text", "txt_pos", QString::number(position));
        text.UpdateFile();
        Start({folder.path()});
        shown[position] = fMain->ImageView1->IEBitmap().Image().copy();
        fMain.reset();
        ASSERT_EQ(shown[position].size(), QSize(300, 120));
        const int left = position - position % 3;
        if (position != left) {
            EXPECT_TRUE(shown[position] == shown[left]) << "position " << position;
        }
    }
    int dark = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 300; ++x) dark += qGray(shown[0].pixel(x, y)) < 128;
    EXPECT_GT(dark, 300);
}

} // namespace
