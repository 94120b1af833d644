// Playback of video slides (".avi", ".mp4", ".mkv") and animated GIFs for the main window: a small player
// on Qt Multimedia that hands each frame over as a TIEBitmap and reports the end of the stream as an event.
#pragma once

#include "platform/image/TIEBitmap.h"
#include "platform/media/TAnimatedGif.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVideoFrame>
#include <atomic>
#include <deque>
#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;

// Chooses the media backend that works without a display or audio device. Call first in main(), before
// the QApplication is made: Qt reads the choice once, when the first player is created.
void PrepareMediaBackend();

enum class TDShowState { Stopped, Paused, Running };

// Tells a stalled video from a slow one. Qt's player can, rarely, go on reporting a position that creeps
// forward a millisecond a second while no frame comes, and would then never reach the end of the stream.
// Real playback keeps its position on the wall clock, dropping frames when decoding falls behind, so a
// position that moves by less than a twentieth of the time passed over a whole window has stalled.
class TPlaybackWatch {
public:
    static constexpr qint64 kWindowMs = 2000;

    // From a run's start or a resume: nothing before it counts.
    void Start(qint64 nowMs, qint64 positionMs);
    // Called now and then while playing; true once a whole window has passed with too little movement.
    bool Stalled(qint64 nowMs, qint64 positionMs);

private:
    qint64 fSinceMs = 0;
    qint64 fSincePosition = 0;
};

// Event code of the end of the stream, sent once per run.
constexpr int DShowEventComplete = 1;

// Plays one file at a time. Every signal arrives on the thread that owns the object (the user-interface
// thread), from its event loop, never from inside one of the calls below, and none arrives after
// Disconnect or destruction. An animated GIF or WebP (known by its content, else by its extension) is played
// from its decoded frames with their delays; everything else goes to Qt Multimedia.
class TIEDirectShow : public QObject {
    Q_OBJECT
    // Lets the tests stall a player on purpose, which the real player does too rarely to wait for.
    friend struct TVideoSlideProbe;

public:
    explicit TIEDirectShow(QObject* parent = nullptr);
    ~TIEDirectShow() override;

    // Taken by the next Connect.
    void SetFileInput(const QString& path) { fFileInput = path; }
    const QString& FileInput() const { return fFileInput; }
    // Sound is played only when asked and when the machine has an audio output.
    void SetRenderAudio(bool on) { fRenderAudio = on; }
    bool RenderAudio() const { return fRenderAudio; }
    // Without the sample grabber no frame is kept and NewFrame is not sent.
    void SetEnableSampleGrabber(bool on) { fEnableSampleGrabber = on; }
    bool EnableSampleGrabber() const { return fEnableSampleGrabber; }

    // Opens FileInput (after a Disconnect of whatever was open). False when the file cannot be opened or
    // decoded or holds nothing that can be played here; LastError then says why, nothing is connected and
    // no event will come, so the caller ends the slide itself.
    bool Connect();
    // Starts playback from the beginning, or resumes after Pause. Does nothing when not connected. A video
    // that stalls while playing is opened again and goes on from where it stood; one that keeps stalling, or
    // cannot be opened again, ends its run: the end event comes and LastError says why.
    void Run();
    void Pause();
    // Stops playback and rewinds; no end event follows. Safe in any state.
    void Stop();
    // Closes the file, drops the frame and the pending events. Safe in any state, also twice.
    void Disconnect();

    bool GraphCreated() const { return fConnected; }
    TDShowState State() const { return fState; }
    // Length of the stream in milliseconds; 0 when not connected or unknown.
    qint64 Duration() const { return fDuration; }
    // Copies the newest frame into dest (RGB32, the frame's own size). False when there is none yet.
    bool GetSample(TIEBitmap& dest);
    // Takes the oldest pending event code; false when none is left.
    bool GetEventCode(int& code);
    const QString& LastError() const { return fLastError; }

signals:
    // A new frame can be taken with GetSample.
    void NewFrame();
    // An event code was queued for GetEventCode (DShowEventComplete at the end of the stream).
    void Event(int code);

private:
    bool ConnectVideo();
    bool ConnectGif();
    void OnVideoFrame(const QVideoFrame& frame);
    void OnMediaStatus(int status, quint64 runId);
    void OnPlayerError(const QString& text, quint64 runId);
    void OnGifTick();
    // Plays the open video and watches it from here on.
    void StartPlaying();
    void OnWatchTick();
    void OnStall();
    void DeliverEnd();
    void ReleasePlayer();

    QString fFileInput;
    bool fRenderAudio = false;
    bool fEnableSampleGrabber = true;

    bool fConnected = false;
    bool fGifMode = false;
    TDShowState fState = TDShowState::Stopped;
    qint64 fDuration = 0;
    QString fLastError;
    std::deque<int> fEvents;
    // Every Run from the stopped state and every Stop or Disconnect starts a new run: reports of the
    // player that were queued for an earlier run are dropped, and the end is sent once per run.
    std::atomic<quint64> fRunId = 0;
    bool fEndSent = false;
    // Every Connect makes a new player; frames still queued from an earlier one are dropped.
    quint64 fPlayerId = 0;

    // Video: the player and where its frames go; the newest frame is converted when it is asked for.
    std::unique_ptr<QMediaPlayer> fPlayer;
    std::unique_ptr<QVideoSink> fSink;
    std::unique_ptr<QAudioOutput> fAudio;
    // Looks at the position while a video plays, so that a stalled player is replaced.
    QTimer fWatchTimer;
    QElapsedTimer fClock;
    TPlaybackWatch fWatch;
    int fStallRestarts = 0;
    QVideoFrame fFrame;
    QImage fSample;

    // GIF: the frames and the timer that shows the next one.
    TAnimatedGif fGif;
    QTimer fGifTimer;
    int fGifIndex = 0;
    int fGifRemainingMs = 0;
};
