// The one main window the other windows reach.
#include "show/MainWindowLink.h"

namespace {
TMainWindowLink* gLink = nullptr;
} // namespace

TMainWindowLink* MainWindowLink() {
    return gLink;
}

void SetMainWindowLink(TMainWindowLink* link) {
    gLink = link;
}

QString MainWindowTitle() {
    return gLink ? gLink->ProgramTitle() : QString();
}
