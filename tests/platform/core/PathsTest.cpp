// The program's folders: private temporary folder, XDG locations and path helpers.
#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(Paths, TempDir_PrivateCreatedOnceRemovedRecursively) {
    // Repeated calls return the same folder. RemoveTempDir deletes it together with nested
    // contents, and the next call then makes a different folder.
    const QString dir = Paths::TempDir();
    ASSERT_FALSE(dir.isEmpty());
    EXPECT_FALSE(dir.endsWith('/'));
    EXPECT_EQ(Paths::TempDir(), dir) << "made once";
    struct stat st {};
    ASSERT_EQ(stat(dir.toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The 07777 mask also covers the setuid, setgid and sticky bits, so the mode must be exactly
    // 0700: only the owner may read, write or enter.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    QDir().mkpath(dir + "/sub");
    QFile f(dir + "/sub/quorvane.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    Paths::RemoveTempDir();
    EXPECT_FALSE(QFileInfo::exists(dir));
    const QString next = Paths::TempDir();
    EXPECT_NE(next, dir);
    EXPECT_TRUE(QFileInfo(next).isDir());
    Paths::RemoveTempDir();
}

TEST(Paths, XdgFoldersAndProgramFolder) {
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // The expected paths are built from the environment values as read, so the test follows
    // whatever XDG_CONFIG_HOME and XDG_DATA_HOME hold. The data folders end in a slash.
    EXPECT_EQ(Paths::SettingsFile(), config + "/Veltrasoft/Quorvane.ini");
    EXPECT_EQ(Paths::DataFolder(), data + "/Quorvane/");
    EXPECT_EQ(Paths::AppDataFolder(), data + "/");
    EXPECT_TRUE(Paths::DocumentsFolder().endsWith('/'));
    // ProgramFolder joined with the file name must rebuild ProgramPath, so the folder is that
    // path's directory with a trailing slash.
    EXPECT_EQ(Paths::ProgramFolder() + QFileInfo(Paths::ProgramPath()).fileName(), Paths::ProgramPath());
    EXPECT_TRUE(QFileInfo(Paths::ProgramPath()).isExecutable());
    EXPECT_TRUE(Paths::ProgramFolder().endsWith('/'));
}

TEST(Paths, FileNameHelpers) {
    struct Case {
        const char* path;
        const char* ext;
        const char* folder;
        const char* name;
    } cases[] = {
        {"/a/b/Photo.JPG", ".jpg", "/a/b/", "Photo.JPG"},
        {"/a.dir/readme", "", "/a.dir/", "readme"},
        {"/a/archive.tar.GZ", ".gz", "/a/", "archive.tar.GZ"},
        {"name.Png", ".png", "", "name.Png"},
        {"/a/b/", "", "/a/b/", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        // LowerExt lower-cases only the last suffix, dot included: archive.tar.GZ gives .gz. A dot
        // in a folder name is no extension. A path ending in a slash has an empty name and is its
        // own folder; a bare name has an empty folder.
        EXPECT_EQ(Paths::LowerExt(c.path), c.ext) << c.path;
        EXPECT_EQ(Paths::ExtractFilePath(c.path), c.folder) << c.path;
        EXPECT_EQ(Paths::ExtractFileName(c.path), c.name) << c.path;
    }
}
