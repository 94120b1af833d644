// The browser's Print command: the print settings dialog, then the selected pictures, all pictures or
// contact sheets of them as one print job; into a PDF file when no printer is installed.
#pragma once

#include <QString>

class TFormBrowse;

// Runs the command. Returns the file the preview shows afterwards (the last one printed or placed), or an
// empty text when the preview stays as it is.
QString PrintFromBrowser(TFormBrowse& browser);
