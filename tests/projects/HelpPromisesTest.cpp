// The help pages of the project manager, the browser and printing promise what the program does: the video
// is an AVI with the options' transition effect and nothing of the slides' motions or captions, and the
// behaviours of the windows as they are built are described.
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "widgets/HelpPages.h"

namespace {

// A page as a reader sees it: the text without tags, blanks run together.
QString PageText(const char* page) {
    QString text = QString::fromUtf8(ReadAll(HelpFolder() + QLatin1String(page)));
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return text.simplified();
}

TEST(HelpPromises, PagesSayWhatTheWindowsDo) {
    const struct {
        const char* page;
        const char* says;  // a promise the program keeps
        const char* never; // a promise it does not keep, or nullptr
    } cases[] = {
        {"projectmanagerdialogbox.htm", "writes the slides into an AVI video file", "MKV"},
        {"projectmanagerdialogbox.htm", "the effect chosen under Transition Effects in the options",
         "with their transitions, motions and captions"},
        {"projectmanagerdialogbox.htm", "pan and zoom motions and captions are not part of the video",
         nullptr},
        {"projectmanagerdialogbox.htm", "A left click zooms in, a right click zooms out", nullptr},
        {"projectmanagerdialogbox.htm", "Closing the window with changes that were not saved asks first",
         nullptr},
        {"projectmanagerdialogbox.htm", "one that has moved or gone is left out and named in a message",
         nullptr},
        {"projectmanagerdialogbox.htm", "A picture that cannot be read is left out and named in a message",
         nullptr},
        {"projectmanagerdialogbox.htm", "a picture in a form browsers do not show", nullptr},
        {"browsewindow.htm", "takes the last five steps back one by one",
         "a selection is shown as a slide show"},
        {"print.htm", "measured from the edge of the paper", nullptr},
    };
    for (const auto& c : cases) {
        const QString text = PageText(c.page);
        ASSERT_FALSE(text.isEmpty()) << c.page;
        EXPECT_TRUE(text.contains(QLatin1String(c.says))) << c.page << ": " << c.says;
        if (c.never) {
            EXPECT_FALSE(text.contains(QLatin1String(c.never))) << c.page << ": " << c.never;
        }
    }
}

} // namespace
