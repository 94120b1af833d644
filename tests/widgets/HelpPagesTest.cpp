// The help shipped beside the program: a page for every help topic the program's windows open, and no link
// between the pages that leads nowhere.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "widgets/HelpPages.h"

TEST(HelpPages, EveryTopicHasItsPage) {
    // The topics of the Help commands, those built and those of windows still to come.
    for (const char* topic : {"index.htm", "quick_start.htm", "options_dialog_box.htm", "transitionlist.htm",
                              "projectmanagerdialogbox.htm", "print.htm", "DescriptionManagerdialogbox.htm",
                              "browsewindow.htm", "moveandcopy.htm", "rename.htm", "resize.htm", "crop.htm"})
        EXPECT_TRUE(QFileInfo(HelpFolder() + QLatin1String(topic)).isFile()) << topic;
    EXPECT_EQ(HelpContentsTopic, QStringLiteral("index.htm"));
}

TEST(HelpPages, LinksLeadToPagesThatExist) {
    const QStringList pages = QDir(HelpFolder()).entryList({QStringLiteral("*.htm")}, QDir::Files);
    ASSERT_FALSE(pages.isEmpty());
    const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"#:]+)\""));
    for (const QString& page : pages) {
        const QString text = QString::fromUtf8(ReadAll(HelpFolder() + page));
        EXPECT_TRUE(text.contains(QStringLiteral("<title>"))) << page.toStdString();
        for (const QRegularExpressionMatch& m : link.globalMatch(text))
            EXPECT_TRUE(QFileInfo(HelpFolder() + m.captured(1)).isFile())
                << page.toStdString() << " links to " << m.captured(1).toStdString();
    }
}

TEST(HelpPages, MissingPageOpensNothing) {
    bool browserStarted = false;
    SetHelpBrowser([&browserStarted](const QUrl&) { return browserStarted = true; });
    EXPECT_FALSE(OpenHelpTopic(QStringLiteral("no_such_topic.htm")));
    EXPECT_FALSE(OpenHelpTopic(QString()));
    SetHelpBrowser(nullptr);
    EXPECT_FALSE(browserStarted);
}
