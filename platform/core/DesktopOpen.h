// Opening a file or folder with the desktop's own program (the shell's "open" verb), and handing files to
// the desktop's mail program, with word back when the desktop could not do it.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Runs "xdg-open path" from the search path, without a shell, and returns at once. onFailure hears why when
// xdg-open is missing, cannot start or ends with an error (called once, on the user-interface thread, at
// once or when the run ends); a success is silent.
void OpenWithDesktop(const QString& path, std::function<void(const QString& reason)> onFailure);

// Runs "xdg-email" from the search path with these arguments, without a shell, and returns at once; the
// user writes and sends the mail in the mail program's own window. onFailure as for OpenWithDesktop.
void MailWithDesktop(const QStringList& arguments, std::function<void(const QString& reason)> onFailure);
