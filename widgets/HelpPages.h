// The program's help: short HTML pages in the "help" folder beside the program, one per help topic, opened
// in the user's browser. Every Help command of the main program's windows goes through here.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

// The contents page, which F1 and "Content" open.
inline const QString HelpContentsTopic = QStringLiteral("index.htm");

// The folder of the help pages, with a trailing "/".
QString HelpFolder();

// Opens the page of a help topic ("quick_start.htm"). A page that is not installed, or a browser that
// cannot be started, opens nothing and says nothing, as a missing help file did; the result tells whether a
// page was handed to the browser.
bool OpenHelpTopic(const QString& topic);

// Replaces the browser (tests); an empty function restores it.
void SetHelpBrowser(std::function<bool(const QUrl&)> browser);
