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

TEST_F(ViewerShowTest, MonitoringWatchesSubfoldersMadeAfterTheStart) {
    StoreOption("FolderMonitor", "1");
    StoreOption("Include Subfolders", "1");
    Start({fDir.path()});
    ASSERT_EQ(SlideList.size(), 3);
    QSignalSpy changes(fMain->FolderMonitor1, &QFileSystemWatcher::directoryChanged);

    // A camera import: a dated folder, a folder of the batch in it, then the pictures. Each folder is made
    // once the one above has been reported, so only a watch on the new folder can report the next.
    const QString dated = fDir.path() + "/2024-05-01";
    ASSERT_TRUE(QDir().mkdir(dated));
    ASSERT_TRUE(WaitForEvent([&] { return changes.count() > 0; }));
    changes.clear();
    const QString batch = dated + "/batch";
    ASSERT_TRUE(QDir().mkdir(batch));
    ASSERT_TRUE(WaitForEvent([&] { return changes.count() > 0; }))
        << "a folder made after the start is not watched";
    const QString arrived = batch + "/shot.png";
    Picture(arrived, 70, 30, Qt::yellow);
    ASSERT_TRUE(WaitForEvent([&] { return SlideList.contains(arrived); }))
        << SlideList.join('\n').toStdString();

    // It is shown like any other.
    for (int i = 0; i < 4 && CurrentSlidePath != arrived; ++i) fMain->ButtonRightClick();
    EXPECT_EQ(CurrentSlidePath, arrived);
    EXPECT_EQ(fMain->ImageView1->IEBitmap().Width(), 70);
}

TEST_F(ViewerShowTest, MonitoringNeverReplacesAListFilesSlidesByItsFoldersFiles) {
    StoreOption("FolderMonitor", "1");
    QTemporaryDir lists;
    const QString list = lists.path() + "/show.txt";
    const QStringList slides = {fDir.path() + "/img3.png", fDir.path() + "/img1.png"};
    ASSERT_TRUE(WriteAll(list, (slides.join("\r\n") + "\r\n").toUtf8()));

    // Opened from the command line: a file written beside the list changes nothing.
    Start({list});
    ASSERT_EQ(SlideList, slides);
    ASSERT_TRUE(WriteAll(lists.path() + "/notes.txt", "written beside the list"));
    fMain->FolderMonitor1Notifications0Change(); // what the watcher would report
    EXPECT_EQ(SlideList.join('\n').toStdString(), slides.join('\n').toStdString());
    fMain->ButtonRightClick();
    EXPECT_EQ(CurrentSlidePath, slides[1]);
    fMain.reset();

    // Opened with Open while a folder was watched: a new picture of that folder does not join the list.
    Start({fDir.path()});
    SetModalDialogHook([&](QDialog& dialog) {
        static_cast<TFormBrowseFolder&>(dialog).JvDirectoryEdit1->setText(list);
        return true;
    });
    fMain->ButtonOpenClick();
    ASSERT_EQ(SlideList, slides);
    Picture(fDir.path() + "/new.png", 20, 20, Qt::red);
    fMain->FolderMonitor1Notifications0Change();
    EXPECT_EQ(SlideList.join('\n').toStdString(), slides.join('\n').toStdString());
}

TEST_F(ViewerShowTest, PreviousPassesBackOverAPictureThatCannotBeRead) {
    StoreOption("Enable Transition", "0");
    QTemporaryDir folder;
    Picture(folder.path() + "/1.png", 30, 20, Qt::red);
    ASSERT_TRUE(WriteAll(folder.path() + "/2.jpg", QByteArray("\xFF\xD8\xFF\xE0 not really a picture")));
    Picture(folder.path() + "/3.png", 50, 20, Qt::blue);
    Start({folder.path()});
    ASSERT_EQ(CurrentSlidePath, folder.path() + "/1.png");

    // Each move lands on the damaged picture, which is passed over the way the move went.
    const struct {
        std::function<void()> move;
        const char* shown;
        int width;
    } moves[] = {
        {[&] { fMain->ButtonRightClick(); }, "/3.png", 50},
        {[&] { fMain->ButtonLeft->trigger(); }, "/1.png", 30},
        {[&] { PressKey(Qt::Key_Left); }, "/3.png", 50}, // "Repeat" is on: round to the last
        {[&] { PressKey(Qt::Key_Left); }, "/1.png", 30},
        {[&] { PressKey(Qt::Key_Right); }, "/3.png", 50},
    };
    for (const auto& m : moves) {
        m.move();
        ASSERT_TRUE(WaitForEvent([] { return CurrentSlideIndex != 1; }));
        EXPECT_EQ(CurrentSlidePath.toStdString(), (folder.path() + m.shown).toStdString());
        EXPECT_EQ(fMain->ImageView1->IEBitmap().Width(), m.width) << m.shown;
    }
}

TEST_F(ViewerShowTest, DeletingTheEndSlideThenMovingShowsWhatTheListNowHolds) {
    StoreOption("Repeat", "0");
    StoreOption("Show Caption", "1");
    Start({fDir.path()});
    fMain->QuestionHook = [](const QString&) { return true; };
    const QString title = "Quorvane " + VersionString;

    // The last slide deleted, Next shows the new last one.
    fMain->ButtonRightClick();
    fMain->ButtonRightClick();
    ASSERT_EQ(CurrentSlidePath, fDir.path() + "/img3.png");
    PressKey(Qt::Key_Delete);
    ASSERT_FALSE(QFile::exists(fDir.path() + "/img3.png"));
    PressKey(Qt::Key_Right);
    EXPECT_EQ(CurrentSlidePath.toStdString(), (fDir.path() + "/img2.png").toStdString());
    EXPECT_EQ(fMain->ImageView1->IEBitmap().Width(), 50);
    EXPECT_EQ(fMain->windowTitle().toStdString(),
              (title + " [2/2] " + fDir.path() + "/img2.png").toStdString());
    EXPECT_EQ(fMain->LabelCaption->text().toStdString(), "img2.png");

    // The first slide deleted, Previous shows the new first one.
    PressKey(Qt::Key_Left);
    ASSERT_EQ(CurrentSlidePath, fDir.path() + "/img1.png");
    PressKey(Qt::Key_Delete);
    PressKey(Qt::Key_Left);
    EXPECT_EQ(CurrentSlidePath.toStdString(), (fDir.path() + "/img2.png").toStdString());
    EXPECT_EQ(fMain->ImageView1->IEBitmap().Width(), 50);

    // The only slide deleted, Next shows the empty view and names no file.
    PressKey(Qt::Key_Delete);
    ASSERT_TRUE(SlideList.isEmpty());
    PressKey(Qt::Key_Right);
    EXPECT_TRUE(fMain->ImageView1->IEBitmap().IsEmpty());
    EXPECT_EQ(fMain->windowTitle().toStdString(), (title + " [0/0] " + fDir.path()).toStdString());
    EXPECT_TRUE(fMain->LabelCaption->text().isEmpty());
    EXPECT_TRUE(fMessages.isEmpty()) << fMessages.join('\n').toStdString();
}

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
