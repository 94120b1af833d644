// What the windows the main window opens (the browser, the project manager and the dialogs they open) use of
// it: the show's list and its current slide, starting a show or showing a slide again, the notice of a saved
// description, the program's title and version, and what the project manager's opening needs. The main window
// registers itself while it exists; the windows it opens reach it only through here.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;
class TLangChanger;

class TMainWindowLink {
public:
    virtual ~TMainWindowLink() = default;

    // The show's slide lines.
    virtual const QStringList& SlideLines() const = 0;
    // Replaces the show's slide lines; the random order starts afresh.
    virtual void SetSlideLines(const QStringList& lines) = 0;
    // Makes the slide at index the current one.
    virtual void SetCurrentSlide(int index) = 0;
    // The folder or file the show was opened from; empty when none.
    virtual QString LastOpenedPath() const = 0;
    // The folder the show's pictures come from, where the user is at work: the opened folder (the folder of
    // an opened file); empty when there is none.
    virtual QString ViewedFolder() const;
    // Shows the first slide of the list just handed over.
    virtual void StartFromList() = 0;
    // Shows the current slide again.
    virtual void ShowSlide() = 0;
    // An effect number drawn from the effects switched on.
    virtual int RandomEffect() = 0;
    // The description manager saved the description of the file at path.
    virtual void DescriptionSaved(const QString& path) = 0;
    // The title of the program's message boxes, and the program's version.
    virtual QString ProgramTitle() const = 0;
    virtual QString ProgramVersion() const = 0;

    // The main window itself, which owns the windows it opens, and its picture view.
    virtual QWidget* LinkWindow() = 0;
    virtual QWidget* LinkView() = 0;
    // The main window's translator, which the windows it opens are translated by.
    virtual TLangChanger& LinkTranslator() = 0;
    // Stops the slide timer while another window takes over.
    virtual void StopSlideTimer() = 0;
};

// The main window while it exists; null before and after.
TMainWindowLink* MainWindowLink();
void SetMainWindowLink(TMainWindowLink* link);

// The title of the program's message boxes; empty while no main window exists.
QString MainWindowTitle();

// Which of the user's own folders a file dialog falls back to.
enum class TDialogFiles { Pictures, Music };
// The folder a file dialog opens in: the folder last used for it (lastUsed, a folder or a file in it) while
// it exists, else the folder of the show in the main window, else the user's Pictures or Music folder.
QString FileDialogStartFolder(const QString& lastUsed, TDialogFiles files);
