// Outputs written into a folder that every user may write into (the temporary folder, a shared drop folder):
// a link that another user planted under the output's name is not followed, so the web gallery and the
// package writer never replace a file elsewhere through it; the user's own links work as everywhere.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestFiles.h"
#include "platform/core/Paths.h"
#include "platform/image/TImageIO.h"
#include "projects/PackageWriter.h"
#include "projects/WebGallery.h"
#include "show/SettingsStore.h"

namespace {

// Another user's id: the one of "nobody".
constexpr uid_t kOtherUser = 65534;

// Stats the path following any link and returns its permission bits including the setuid, setgid
// and sticky bits; a failed stat adds a test failure and returns 0 from the zeroed struct.
mode_t ModeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 07777;
}

class SharedFolderLinksTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (TempDir.isEmpty()) TempDir = Paths::TempDir();
        ASSERT_TRUE(QDir().mkpath(Shared()));
        // The mode is set after mkpath because mkpath's mode follows the umask; 01777 makes the
        // folder writable by all with the sticky bit, as the temporary folder is.
        ASSERT_EQ(::chmod(QFile::encodeName(Shared()).constData(), 01777), 0);
        ASSERT_TRUE(QDir().mkpath(fDir.filePath("elsewhere")));
        QImage picture(32, 24, QImage::Format_RGB32);
        picture.fill(QColor(40, 120, 200));
        // a.jpg is the one picture both the web gallery and the package job take as input.
        ASSERT_TRUE(TImageIO().SaveToFile(fDir.filePath("a.jpg"), TIEBitmap(picture), nullptr));
    }
    QString Shared() const { return fDir.filePath("shared"); }

    // A file of someone's elsewhere, readable by all, and a link to it in the shared folder owned by owner.
    // False (with why) when no link of another user can be made here.
    bool PlantLink(const QString& name, const QString& victim, uid_t owner, std::string& why) {
        EXPECT_TRUE(WriteAll(victim, "keep me"));
        ::chmod(QFile::encodeName(victim).constData(), 0644);
        const QByteArray link = QFile::encodeName(Shared() + u'/' + name);
        if (::symlink(QFile::encodeName(victim).constData(), link.constData()) != 0) {
            why = "cannot make a link";
            return false;
        }
        // lchown changes the link itself, not its target, and is tried only when the owner differs
        // from the effective user; without privilege it fails and the caller skips.
        if (owner != ::geteuid() && ::lchown(link.constData(), owner, owner) != 0) {
            why = "only root can give a link to another user";
            return false;
        }
        return true;
    }

    // The template begins with the ELF magic and a marker text, so the second test can tell from
    // the target's first bytes that the package was written through the link.
    TPackageJob Package(const QString& target) const {
        TPackageJob job;
        job.TargetPath = target;
        job.TemplatePath = fDir.filePath("player.sld");
        job.MainProgramPath = fDir.filePath("quorvane");
        EXPECT_TRUE(WriteAll(job.TemplatePath, QByteArray("\x7F"
                                                          "ELF player") +
                                                   QByteArray(200, 'p')));
        job.Rows.push_back({fDir.filePath("a.jpg"), QString(), QStringLiteral("0"), 2000});
        return job;
    }

    QTemporaryDir fDir;
};

TEST_F(SharedFolderLinksTest, AnotherUsersLinkIsRefusedAndNothingIsWrittenThroughIt) {
    const QString victim = fDir.filePath("elsewhere/victim.txt");
    std::string why;
    // Without root the link cannot belong to another user, so the test is skipped rather than
    // failed.
    if (!PlantLink(QStringLiteral("index.htm"), victim, kOtherUser, why)) GTEST_SKIP() << why;
    {
        SCOPED_TRACE("web gallery");
        const TWebGalleryResult r =
            WriteWebGallery({fDir.filePath("a.jpg")}, Shared() + u'/', TWebGalleryOptions());
        EXPECT_FALSE(r.Ok);
        EXPECT_TRUE(r.Error.contains(QStringLiteral("is a link that another user made")))
            << r.Error.toStdString();
        EXPECT_TRUE(r.Error.contains(Shared() + QStringLiteral("/index.htm"))) << r.Error.toStdString();
    }
    {
        SCOPED_TRACE("package");
        // A second link to the same victim, this time under the package's output name, given to
        // the same other user.
        ASSERT_TRUE(QFile::link(victim, Shared() + QStringLiteral("/show.exe")));
        ASSERT_EQ(::lchown(QFile::encodeName(Shared() + QStringLiteral("/show.exe")).constData(), kOtherUser,
                           kOtherUser),
                  0);
        const TPackageResult r = WriteSlidePackage(Package(Shared() + QStringLiteral("/show.exe")));
        EXPECT_FALSE(r.Ok);
        EXPECT_TRUE(r.Error.contains(QStringLiteral("is a link that another user made")))
            << r.Error.toStdString();
    }
    // After both refusals the victim keeps its text and mode, both links are still links rather
    // than files put in their place, and no file whose name contains ".qv" is left in the shared
    // folder.
    EXPECT_EQ(ReadAll(victim), QByteArray("keep me"));
    EXPECT_EQ(ModeOf(victim), mode_t(0644)) << "the victim was made executable";
    EXPECT_TRUE(QFileInfo(Shared() + QStringLiteral("/index.htm")).isSymLink());
    EXPECT_TRUE(QFileInfo(Shared() + QStringLiteral("/show.exe")).isSymLink());
    EXPECT_TRUE(QDir(Shared()).entryList(QDir::Files | QDir::Hidden, QDir::Name).filter(".qv").isEmpty());
}

TEST_F(SharedFolderLinksTest, LinksOfTheUserAndOfTheFoldersOwnerAreFollowed) {
    struct TCase {
        const char* name;
        uid_t linkOwner, folderOwner;
    };
    // The user's own link in the user's folder, and a link of the folder owner's in that owner's
    // folder.
    const TCase cases[] = {
        {"the user's own link", ::geteuid(), ::geteuid()},
        {"the folder owner's link", kOtherUser, kOtherUser},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is made again for each case: links left from the previous case would make
        // symlink fail and PlantLink report "cannot make a link".
        QDir(Shared()).removeRecursively();
        QDir().mkpath(Shared());
        ::chmod(QFile::encodeName(Shared()).constData(), 01777);
        // Giving the folder to another user needs root; GTEST_SKIP here returns from the test, so
        // any later case is skipped as well.
        if (c.folderOwner != ::geteuid() &&
            ::chown(QFile::encodeName(Shared()).constData(), c.folderOwner, c.folderOwner) != 0)
            GTEST_SKIP() << "only root can give a folder to another user";
        const QString page = fDir.filePath("elsewhere/page.htm"), show = fDir.filePath("elsewhere/show.exe");
        std::string why;
        if (!PlantLink(QStringLiteral("index.htm"), page, c.linkOwner, why) ||
            !PlantLink(QStringLiteral("show.exe"), show, c.linkOwner, why))
            GTEST_SKIP() << why;

        const TWebGalleryResult gallery =
            WriteWebGallery({fDir.filePath("a.jpg")}, Shared() + u'/', TWebGalleryOptions());
        EXPECT_TRUE(gallery.Ok) << gallery.Error.toStdString();
        // The gallery wrote its page through the link into page.htm, so the target now holds HTML,
        // whichever case the tag has.
        EXPECT_TRUE(ReadAll(page).contains("<HTML") || ReadAll(page).contains("<html"))
            << ReadAll(page).left(80).toStdString();
        const TPackageResult package = WriteSlidePackage(Package(Shared() + QStringLiteral("/show.exe")));
        EXPECT_TRUE(package.Ok) << package.Error.toStdString();
        EXPECT_TRUE(ReadAll(show).startsWith("\x7F"
                                             "ELF player"));
        // Writing through a link leaves the link in place rather than a regular file.
        EXPECT_TRUE(QFileInfo(Shared() + QStringLiteral("/index.htm")).isSymLink());
        EXPECT_TRUE(QFileInfo(Shared() + QStringLiteral("/show.exe")).isSymLink());
    }
}

} // namespace
