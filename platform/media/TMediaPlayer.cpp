// The music player control.
#include "platform/media/TMediaPlayer.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "platform/core/Application.h"
#include "platform/media/MediaErrors.h"
#include "platform/media/MediaFiles.h"

namespace {
// How often a play is checked for its end.
constexpr int kPollMs = 40;
// A decoder that keeps sounding past the measured length (a synthesiser's release) is ended this much later.
constexpr qint64 kEndGraceMs = 150;

// Each Open and StartRecording takes the next number from this one counter, shared by every
// player; the first is 1, so a device id of 0 always means nothing is open.
int NextDeviceId() {
    static int next = 0;
    return ++next;
}

// Milliseconds since the first call, from a monotonic timer; it is the player's default clock,
// which SetClock can replace.
qint64 SteadyNow() {
    static QElapsedTimer timer;
    if (!timer.isValid()) timer.start();
    return timer.elapsed();
}
} // namespace

TMediaPlayer::TMediaPlayer(QWidget* parent)
    : QWidget(parent), fBackend(CreateDefaultAudioBackend()), fClock(&SteadyNow), fPoll(new QTimer(this)),
      fPlayButton(new QToolButton(this)), fPauseButton(new QToolButton(this)),
      fStopButton(new QToolButton(this)) {
    fPoll->setInterval(kPollMs);
    // While a play runs, the timer calls CheckEnd every kPollMs milliseconds to find its end.
    connect(fPoll, &QTimer::timeout, this, &TMediaPlayer::CheckEnd);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // One row per button: its icon, object name and tooltip, and the type that ButtonClicked
    // receives when it is clicked.
    const struct {
        QToolButton* button;
        TMPBtnType type;
        QStyle::StandardPixmap icon;
        const char* name;
        const char* tip;
    } buttons[] = {{fPlayButton, btPlay, QStyle::SP_MediaPlay, "PlayButton", "Play"},
                   {fPauseButton, btPause, QStyle::SP_MediaPause, "PauseButton", "Pause"},
                   {fStopButton, btStop, QStyle::SP_MediaStop, "StopButton", "Stop"}};
    for (const auto& b : buttons) {
        b.button->setObjectName(QString::fromLatin1(b.name));
        b.button->setIcon(style()->standardIcon(b.icon));
        b.button->setToolTip(QString::fromLatin1(b.tip));
        b.button->setAutoRaise(false);
        const TMPBtnType type = b.type;
        connect(b.button, &QToolButton::clicked, this, [this, type] { ButtonClicked(type); });
        row->addWidget(b.button);
    }
    row->addStretch(1);
    UpdateButtons();
}

TMediaPlayer::~TMediaPlayer() {
    if (fBackend) {
        fBackend->Unload();
        fBackend->StopCapture();
    }
}

// The current device is closed first, so the old backend releases its music and capture before it
// is destroyed.
void TMediaPlayer::SetBackend(std::unique_ptr<TAudioBackend> backend) {
    Close();
    fBackend = std::move(backend);
}

void TMediaPlayer::SetClock(std::function<qint64()> clock) {
    fClock = std::move(clock);
}

qint64 TMediaPlayer::Now() const {
    return fClock();
}

void TMediaPlayer::SetAutoEnable(bool on) {
    fAutoEnable = on;
    UpdateButtons();
}

// The code is kept for ErrorMessage before the throw; callers rely on Raise never returning.
void TMediaPlayer::Raise(int code) {
    fError = code;
    throw EMCIDeviceError(code, MediaErrorText(code));
}

QString TMediaPlayer::ErrorMessage() const {
    return MediaErrorText(fError);
}

void TMediaPlayer::Open() {
    if (fDeviceId != 0) Close();
    if (fFileName.isEmpty()) Raise(MediaErrFileNameRequired);
    int code = MediaErrNone;
    // Load gives the length in milliseconds, or a negative value; a failure that sets no code
    // still counts as an invalid file.
    const int length = fBackend->Load(fFileName, code);
    if (length < 0) Raise(code == MediaErrNone ? MediaErrInvalidFile : code);
    fError = MediaErrNone;
    fDeviceId = NextDeviceId();
    fLength = length;
    fPositionBase = 0;
    // No stream has been started yet, so the first Play calls Start rather than Resume.
    fStreamStarted = false;
    fNotifyPending = false;
    fMode = mpStopped;
    UpdateButtons();
}

void TMediaPlayer::Close() {
    fPoll->stop();
    if (fBackend) {
        fBackend->Unload();
        if (fMode == mpRecording) fBackend->StopCapture();
    }
    // A recording that was stopped but not saved is dropped here.
    fRecording.reset();
    fDeviceId = 0;
    fMode = mpNotReady;
    fLength = 0;
    fPositionBase = 0;
    fStreamStarted = false;
    fNotifyPending = false;
    UpdateButtons();
}

int TMediaPlayer::Length() const {
    return fDeviceId != 0 ? fLength : 0;
}

// While playing, the position is the base plus the time since play began, capped at the length:
// base 2000, 500 ms elapsed, length 2300 gives 2300.
int TMediaPlayer::Position() const {
    if (fMode == mpPlaying && fStreamStarted)
        return int(std::min<qint64>(fLength, fPositionBase + std::max<qint64>(0, Now() - fPlayStartedAt)));
    return int(fPositionBase);
}

void TMediaPlayer::Play() {
    if (fDeviceId == 0) Raise(MediaErrNotOpen);
    if (fMode == mpPlaying || fMode == mpRecording) return;
    // Each play arms the notification afresh from fNotify; Stop disarms it, and CheckEnd fires it.
    fNotifyPending = fNotify;
    if (fMode == mpPaused && fStreamStarted) {
        fBackend->Resume();
    } else if (fPositionBase >= fLength) {
        // Nothing is left to play: the play ends at once, as a device at the end of its media does.
        if (fStreamStarted) fBackend->Halt();
        fStreamStarted = false;
    } else if (fStreamStarted) {
        fBackend->Resume();
    } else {
        fBackend->Start();
        fStreamStarted = true;
    }
    // Position counts from here, on top of fPositionBase.
    fPlayStartedAt = Now();
    fMode = mpPlaying;
    fPoll->start();
    UpdateButtons();
}

void TMediaPlayer::Pause() {
    if (fDeviceId == 0) Raise(MediaErrNotOpen);
    // Pause toggles: the position is frozen before the backend pauses, and a second Pause resumes
    // from that point.
    if (fMode == mpPlaying) {
        fPositionBase = Position();
        if (fStreamStarted) fBackend->Pause();
        fMode = mpPaused;
        fPoll->stop();
    } else if (fMode == mpPaused) {
        if (fStreamStarted) fBackend->Resume();
        fPlayStartedAt = Now();
        fMode = mpPlaying;
        fPoll->start();
    }
    UpdateButtons();
}

void TMediaPlayer::Stop() {
    if (fDeviceId == 0) Raise(MediaErrNotOpen);
    if (fMode == mpRecording) {
        // The captured samples are held in fRecording until Save writes them; the position becomes
        // their length.
        fRecording = std::make_unique<TPcmBuffer>(fBackend->StopCapture());
        fPositionBase = fRecording->LengthMs();
        fMode = mpStopped;
    } else if (fMode == mpPlaying || fMode == mpPaused) {
        if (fMode == mpPlaying) fPositionBase = Position();
        // The backend is paused, not halted, and fStreamStarted stays true, so a later Play
        // resumes at the same point.
        if (fStreamStarted) fBackend->Pause();
        fMode = mpStopped;
        // A stopped play is not a finished one: its notification is dropped.
        fNotifyPending = false;
        fPoll->stop();
    }
    UpdateButtons();
}

void TMediaPlayer::StartRecording() {
    if (fFileName.isEmpty()) Raise(MediaErrFileNameRequired);
    if (fDeviceId != 0) Close();
    int code = MediaErrNone;
    if (!fBackend->StartCapture(code)) Raise(code == MediaErrNone ? MediaErrNoCaptureDevice : code);
    TPcmBuffer empty;
    // An empty WAV is written first to make sure the file can be written; if it cannot, the
    // capture is stopped before the error is raised.
    if (!WriteWavFile(fFileName, empty)) {
        fBackend->StopCapture();
        Raise(MediaErrFileNotSaved);
    }
    fDeviceId = NextDeviceId();
    fLength = 0;
    fPositionBase = 0;
    fStreamStarted = false;
    fNotifyPending = false;
    fRecording.reset();
    fMode = mpRecording;
    UpdateButtons();
}

void TMediaPlayer::Save() {
    if (fDeviceId == 0) Raise(MediaErrNotOpen);
    if (fMode == mpRecording) Stop();
    // With no recording held, as after an earlier Save, there is nothing to write.
    if (!fRecording) return;
    if (!WriteWavFile(fFileName, *fRecording)) Raise(MediaErrFileNotSaved);
    fLength = fRecording->LengthMs();
    fPositionBase = fLength;
    fRecording.reset();
}

void TMediaPlayer::CheckEnd() {
    if (fMode != mpPlaying) return;
    // A play has ended when no stream was started (the empty play at 613), when the backend stops
    // sounding, or when the remaining time plus the grace has passed: length 10000 and base 4000
    // end 6150 ms after play began.
    const bool ended = !fStreamStarted || !fBackend->Active() ||
                       Now() - fPlayStartedAt >= (fLength - fPositionBase) + kEndGraceMs;
    if (!ended) return;
    if (fStreamStarted) fBackend->Halt();
    fStreamStarted = false;
    // The position goes to the end, so a further Play takes the nothing-left branch.
    fPositionBase = fLength;
    fMode = mpStopped;
    fPoll->stop();
    UpdateButtons();
    // The signal comes after the state is updated, so its handlers see a stopped player.
    if (fNotifyPending) {
        fNotifyPending = false;
        emit OnNotify();
    }
}

void TMediaPlayer::ButtonClicked(TMPBtnType button) {
    bool doDefault = true;
    // A handler can clear doDefault to keep the button's own action from running.
    emit OnClick(button, doDefault);
    if (!doDefault) return;
    try {
        switch (button) {
        case btPlay:
            Play();
            break;
        case btPause:
            Pause();
            break;
        case btStop:
            Stop();
            break;
        }
    } catch (const EMCIDeviceError& e) {
        // Device errors from a click are shown in a box, because an exception cannot leave the
        // slot.
        TApplication::ShowException(e.BoxText());
    }
    UpdateButtons();
}

void TMediaPlayer::UpdateButtons() {
    // With automatic enabling off, every button stays enabled whatever the state.
    if (!fAutoEnable) {
        fPlayButton->setEnabled(true);
        fPauseButton->setEnabled(true);
        fStopButton->setEnabled(true);
        return;
    }
    fPlayButton->setEnabled(fDeviceId != 0 && fMode != mpPlaying && fMode != mpRecording);
    fPauseButton->setEnabled(fMode == mpPlaying || fMode == mpPaused);
    fStopButton->setEnabled(fMode == mpPlaying || fMode == mpPaused || fMode == mpRecording);
}
