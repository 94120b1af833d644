// The help pages beside the program and the one way they are opened.
#include "widgets/HelpPages.h"

#include <QDesktopServices>
#include <QFileInfo>

#include "platform/core/Paths.h"

namespace {
// The replacement lives in a function-local static, so it exists from first use; it stays empty
// until SetHelpBrowser fills it, and while empty OpenHelpTopic uses the desktop's URL handler.
std::function<bool(const QUrl&)>& Browser() {
    static std::function<bool(const QUrl&)> browser;
    return browser;
}
} // namespace

QString HelpFolder() {
    return Paths::ProgramFolder() + QStringLiteral("help/");
}

bool OpenHelpTopic(const QString& topic) {
    const QString page = HelpFolder() + topic;
    // A missing page returns false before any browser is asked.
    if (topic.isEmpty() || !QFileInfo(page).isFile()) return false;
    const QUrl url = QUrl::fromLocalFile(page);
    return Browser() ? Browser()(url) : QDesktopServices::openUrl(url);
}

void SetHelpBrowser(std::function<bool(const QUrl&)> browser) {
    Browser() = std::move(browser);
}
