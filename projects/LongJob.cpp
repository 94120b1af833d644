// The long jobs of the project manager: abort flag, status texts and the guard.
#include "projects/LongJob.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>

#include "platform/core/Errors.h"
#include "platform/core/Paths.h"
#include "platform/media/TMediaPlayer.h"
#include "projects/UnitProject1.h"
#include "show/SettingsStore.h"

bool AbortFlag = false;
QString PressEscText = QStringLiteral("Press ESC to abort");
QString CompletedText = QStringLiteral("Completed");

namespace {
// True from the start of the one guard that started until its destructor; a second guard sees it
// and does nothing.
bool gJobRunning = false;
// Events are processed at most this often; a job over many small items would otherwise spend its time there.
constexpr qint64 kPollIntervalMs = 15;

// Buttons, combo boxes, item views and spin boxes count as commands; other widgets stay enabled
// during a job.
bool IsCommand(QWidget* w) {
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
           qobject_cast<QAbstractItemView*>(w) || qobject_cast<QAbstractSpinBox*>(w);
}
} // namespace

// The player belongs to owner and deletes itself on its notification, or at once when Open or Play
// throws EQuorvaneError; with no owner nothing plays.
void PlayCompletionSound(QWidget* owner, const QString& path) {
    if (!owner) return;
    auto* player = new TMediaPlayer(owner);
    player->hide();
    player->SetFileName(path);
    player->SetNotify(true);
    QObject::connect(player, &TMediaPlayer::OnNotify, player, &QObject::deleteLater);
    try {
        player->Open();
        player->Play();
    } catch (const EQuorvaneError&) {
        // A sound that cannot be played is no reason to hold up the command.
        player->deleteLater();
    }
}

void PlayCompletionSound(QWidget* owner) {
    const QString sound = Paths::ProgramFolder() + Settings.ProcessCompletedSound;
    if (!Settings.ProcessCompletedSound.isEmpty() && QFileInfo(sound).isFile())
        PlayCompletionSound(owner, sound);
}

bool TLongJobGuard::Running() {
    return gJobRunning;
}

// Only widgets in the form's own window that are commands and not already disabled on their own
// are disabled and remembered, so the destructor re-enables exactly those; when nothing started,
// fStarted stays false and the destructor does nothing.
TLongJobGuard::TLongJobGuard(TFormProjectNew* form) : fForm(form) {
    if (gJobRunning || !form) return;
    gJobRunning = true;
    fStarted = true;
    AbortFlag = false;
    fRows = form->Rows();
    form->HideEditors();
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (w->window() != form || !IsCommand(w) || w->testAttribute(Qt::WA_ForceDisabled)) continue;
        fDisabled.emplace_back(w);
        w->setEnabled(false);
    }
    fStatusBefore = form->StatusText();
    form->SetStatusText(PressEscText);
    form->JvProgressBar1->setEnabled(true);
    form->JvProgressBar1->setVisible(true);
}

TLongJobGuard::~TLongJobGuard() {
    if (!fStarted) return;
    // The form is held by QPointer: if it is gone the controls are skipped, but the flags are
    // still cleared.
    if (fForm) {
        for (const QPointer<QWidget>& w : fDisabled)
            if (w) w->setEnabled(true);
        fForm->JvProgressBar1->setVisible(false);
        fForm->JvProgressBar1->setEnabled(false);
        fForm->SetStatusText(fCompleted ? CompletedText : fStatusBefore);
    }
    AbortFlag = false;
    gJobRunning = false;
}

void TLongJobGuard::ProcessMessages() {
    if (BeforeMessages) BeforeMessages();
    QCoreApplication::processEvents();
    fSincePoll.start();
}

bool TLongJobGuard::Poll() {
    // The first call processes at once, since the timer is not yet started; after that at most
    // once per 15 ms, and an Esc handled inside processEvents is seen in the same call.
    if (!fSincePoll.isValid() || fSincePoll.elapsed() >= kPollIntervalMs) ProcessMessages();
    return !AbortFlag;
}
