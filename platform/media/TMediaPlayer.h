// The music player control: an MCI-like media device for one file at a time (open synchronously, length and
// position in milliseconds, play, pause, stop, close, record) with its Play, Pause and Stop buttons. A play
// asked to notify reports its natural end once, on the user-interface thread, with the position at the
// length.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/media/AudioBackend.h"

class QTimer;
class QToolButton;

enum TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpPaused };
enum TMPBtnType { btPlay, btPause, btStop };

class TMediaPlayer : public QWidget {
    Q_OBJECT
public:
    explicit TMediaPlayer(QWidget* parent = nullptr);
    ~TMediaPlayer() override;

    // Replaces the sound device (tests use a fake one). Closes an open device first.
    void SetBackend(std::unique_ptr<TAudioBackend> backend);
    TAudioBackend* Backend() const { return fBackend.get(); }
    // The monotonic millisecond clock that measures playing time (tests drive their own).
    void SetClock(std::function<qint64()> clock);

    QString FileName() const { return fFileName; }
    void SetFileName(const QString& name) { fFileName = name; }
    // Whether the next plays report their natural end through OnNotify.
    bool Notify() const { return fNotify; }
    void SetNotify(bool on) { fNotify = on; }
    // Buttons follow the mode when on; all three stay enabled when off.
    bool AutoEnable() const { return fAutoEnable; }
    void SetAutoEnable(bool on);

    // Opens FileName and measures it; an open device is closed first. Raises EMCIDeviceError.
    void Open();
    void Close();
    // Plays from the position to the end. Raises EMCIDeviceError when no device is open.
    void Play();
    // Pauses a play, or resumes a paused one.
    void Pause();
    // Stops playing (the position stays where it was) or ends a recording (kept until Save).
    void Stop();
    // Records from the microphone into FileName: the file is made at once (an empty wave file) so that a
    // target that cannot be written is known before anything is recorded. Raises EMCIDeviceError.
    void StartRecording();
    // Writes the stopped recording to FileName; afterwards Length is the recording's length. Raises
    // EMCIDeviceError when the file cannot be written.
    void Save();

    int DeviceID() const { return fDeviceId; }
    TMPModes Mode() const { return fMode; }
    int Length() const;   // ms; 0 when closed
    int Position() const; // ms
    int Error() const { return fError; }
    QString ErrorMessage() const;

    // The end-of-play check the player's own timer runs; public so that tests step it.
    void CheckEnd();

signals:
    // A button was clicked; clearing doDefault skips the player's own action for it.
    void OnClick(TMPBtnType button, bool& doDefault);
    // A play with Notify set has reached the end of the media.
    void OnNotify();

private:
    void ButtonClicked(TMPBtnType button);
    void UpdateButtons();
    [[noreturn]] void Raise(int code);
    qint64 Now() const;

    std::unique_ptr<TAudioBackend> fBackend;
    std::function<qint64()> fClock;
    QTimer* fPoll;
    QToolButton* fPlayButton;
    QToolButton* fPauseButton;
    QToolButton* fStopButton;
    QString fFileName;
    bool fNotify = false;
    bool fAutoEnable = false;
    bool fNotifyPending = false;
    bool fStreamStarted = false;
    int fDeviceId = 0;
    TMPModes fMode = mpNotReady;
    int fLength = 0;
    qint64 fPositionBase = 0;
    qint64 fPlayStartedAt = 0;
    int fError = 0;
    std::unique_ptr<TPcmBuffer> fRecording;
};
