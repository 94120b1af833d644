// Opening a file or folder with the desktop's own program (the shell's "open" verb), with word back when
// the desktop could not do it.
#pragma once

#include <QString>
#include <functional>

// Runs "xdg-open path" from the search path, without a shell, and returns at once. onFailure hears why when
// xdg-open is missing, cannot start or ends with an error (called once, on the user-interface thread, at
// once or when the run ends); a success is silent.
void OpenWithDesktop(const QString& path, std::function<void(const QString& reason)> onFailure);
