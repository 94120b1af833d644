// The main program's entry: the screen-saver argument test, the single-instance rule, the three forms that
// live for the whole run, and the message loop.
#include <QMessageBox>
#include <QTimer>

#include "platform/core/Application.h"
#include "platform/core/MemoryBudget.h"
#include "platform/core/OwnedTemporaries.h"
#include "platform/core/Paths.h"
#include "platform/core/PlainText.h"
#include "platform/core/ShutdownSignals.h"
#include "platform/core/SingleInstance.h"
#include "platform/media/TVideoSlide.h"
#include "projects/PackageWriter.h"
#include "projects/UnitWebGallery.h"
#include "projects/VideoMaker.h"
#include "show/SettingsStore.h"
#include "show/SlideLoader.h"
#include "show/SlideShow.h"
#include "show/UnitSound.h"
#include "show/UnitTransitionList.h"
#include "viewer/Unit1.h"

namespace {
// The product name run together, a hyphen and a fixed twelve-digit hexadecimal suffix.
const char* const kMutexName = "Quorvane-5E3A9C17B2D4";
} // namespace

int main(int argc, char** argv) {
    TMemoryBudget::KeepFreedMemory();
    PrepareMediaBackend();
    TApplication app(argc, argv);
    // A signal closes the program as its window's close does; before the window exists it ends the loop.
    QWidget* mainWindow = nullptr;
    TShutdownSignals shutdown([&mainWindow] { CloseForShutdown(mainWindow); });
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();

    // A ".scr" copy asked for its preview or configuration ends before any form is built.
    if (IsScreenSaverExitRequest(Paths::ProgramPath(), args)) return 0;

    // The instance lock is taken whatever the setting; only with "one copy" on does a second start give way
    // to the first.
    const bool oneCopy = ReadOneCopyEarly();
    TSingleInstance instance(QString::fromLatin1(kMutexName));
    if (!instance.Acquired() && oneCopy) {
        ShowMessageBox(nullptr, QMessageBox::Information, QStringLiteral("Quorvane"),
                       QStringLiteral("This application is already running."));
        return 0;
    }

    // What runs that were killed left beside their outputs goes now, not only when something is next
    // written there.
    OwnedTemporaries::KeepFoldersIn(Paths::DataFolder() + QStringLiteral("outputfolders.txt"));

    // The three forms, in this order; they live until the program ends.
    SettingsMessageHook = [](const QString& text) {
        ShowMessageBox(QApplication::activeWindow(), QMessageBox::Warning, QStringLiteral("Quorvane"), text);
    };
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    RegisterMakeExeCommand();
    RegisterWebGalleryCommand();
    RegisterMakeVideoCommand();
    {
        TFormMain main(args);
        TFormSound sound(&main);
        FormSound = &sound;
        TFormTransitionList transitions(&main);
        FormTransitionList = &transitions;
        mainWindow = &main;
        main.show();
        // A shutdown signal taken while the window was being shown (during a message box of its start) has
        // closed it before the message loop ran, and that loop would wait for a close that has been.
        if (!ShutdownSignalReceived() || main.isVisible()) app.ExecShowingExceptions();
        mainWindow = nullptr;
        FormSound = nullptr;
        FormTransitionList = nullptr;
    }
    Paths::RemoveTempDir();
    EndWithoutWaitingForDecodes(0);
    // The lock is released with the instance object.
    return 0;
}
