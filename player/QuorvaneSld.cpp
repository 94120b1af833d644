// The player's entry: the screen-saver argument test, then the three forms that live for the whole run and
// the message loop.
#include <QStringList>
#include <cstdio>

#include "platform/core/Application.h"
#include "platform/core/Errors.h"
#include "platform/core/MemoryBudget.h"
#include "platform/core/Paths.h"
#include "platform/core/ShutdownSignals.h"
#include "player/Unit1.h"
#include "show/SettingsStore.h"
#include "show/SlideLoader.h"
#include "show/UnitSound.h"
#include "show/UnitTransitionList.h"

int main(int argc, char** argv) {
    TMemoryBudget::KeepFreedMemory();
    TApplication app(argc, argv);
    // A signal closes the player as its window's close does.
    QWidget* mainWindow = nullptr;
    TShutdownSignals shutdown([&mainWindow] { CloseForShutdown(mainWindow); });
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    const QString programPath = Paths::ProgramPath();
    // A ".scr" copy asked for its preview or configuration ends before any form is built.
    if (IsScreenSaverExitRequest(programPath, args)) return 0;

    QApplication::setApplicationName(QStringLiteral("Quorvane "));
    int result = 0;
    try {
        TempDir = Paths::TempDir();
        TFormMain main(programPath);
        TFormTransitionList transitions(&main);
        FormTransitionList = &transitions;
        TFormSound sound(&main);
        FormSound = &sound;
        mainWindow = &main;
        main.show();
        app.ExecShowingExceptions();
        mainWindow = nullptr;
        FormSound = nullptr;
        FormTransitionList = nullptr;
    } catch (const EQuorvaneError& e) {
        // A show that cannot start is told on the terminal too, for whoever started it from one.
        std::fprintf(stderr, "%s\n", e.Message().toLocal8Bit().constData());
        TApplication::ShowException(e.Message());
        result = 1;
    }
    Paths::RemoveTempDir();
    EndWithoutWaitingForDecodes(result);
    return result;
}
