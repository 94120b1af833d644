// The long jobs of the project manager (adding folders, the package writer, the video maker): the abort flag
// that Esc sets, the status texts, and the guard that holds the dialog still while a job runs.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "projects/ProjectFile.h"

class TFormProjectNew;

// Set by Esc in the project manager; cleared by every job when it starts and when it ends.
extern bool AbortFlag;
// The translated "Press ESC to abort" and "Completed", set at every show of the project manager.
extern QString PressEscText;
extern QString CompletedText;

// Plays the completion sound named by the settings, when it is beside the program, asynchronously: it plays
// on while the job goes on to its question and goes with owner or at its end.
void PlayCompletionSound(QWidget* owner);
// The same for a given file.
void PlayCompletionSound(QWidget* owner, const QString& path);

// While a guard is active: the rows as they were at the start are available to the job, every command of the
// project manager is disabled except Esc, the dialog cannot be closed, "Press ESC to abort" is in status
// panel 0 and the marquee bar runs. A second guard while one is active does not start. The destructor
// restores the controls, the status text (or shows "Completed" after SetCompleted) and clears AbortFlag.
class TLongJobGuard {
public:
    explicit TLongJobGuard(TFormProjectNew* form);
    ~TLongJobGuard();
    TLongJobGuard(const TLongJobGuard&) = delete;
    TLongJobGuard& operator=(const TLongJobGuard&) = delete;

    // False when another job was running: the caller returns at once.
    bool Started() const { return fStarted; }
    // The project rows taken when the job started.
    const QList<TProjectRow>& Rows() const { return fRows; }
    // Processes pending events (at most every few milliseconds, so a job over many items stays fast) and
    // tells whether the job may go on (Esc not pressed).
    bool Poll();
    // Processes pending events now.
    void ProcessMessages();
    // The job ran to its end: status panel 0 shows "Completed" afterwards.
    void SetCompleted() { fCompleted = true; }
    // Called right before pending events are processed (to show what the job has done so far).
    std::function<void()> BeforeMessages;

    static bool Running();

private:
    QPointer<TFormProjectNew> fForm;
    bool fStarted = false;
    bool fCompleted = false;
    QList<TProjectRow> fRows;
    std::vector<QPointer<QWidget>> fDisabled;
    QString fStatusBefore;
    QElapsedTimer fSincePoll;
};
