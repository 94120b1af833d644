// Playback of video slides and animated pictures: Qt Multimedia's player feeds a video sink whose frames are
// handed over on the user-interface thread; animated GIFs and WebPs run from their decoded frames on a timer.
#include "platform/media/TVideoSlide.h"

#include "platform/image/TImageIO.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoSink>
#include <algorithm>

extern "C" {
#include <libavformat/avformat.h>
}

void PrepareMediaBackend() {
    // The GStreamer backend of Qt 6.4 crashes without a display or an audio device; FFmpeg's does not.
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

namespace {

// Qt 6.4 reports no length for Matroska files; the container's own header has it.
qint64 ProbeDurationMs(const QString& path) {
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) return 0;
    qint64 ms = 0;
    if (avformat_find_stream_info(context, nullptr) >= 0 && context->duration != AV_NOPTS_VALUE &&
        context->duration > 0)
        ms = context->duration / (AV_TIME_BASE / 1000);
    avformat_close_input(&context);
    return ms;
}

bool IsAnimationFile(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const TIOFileType type = TImageIO::FileTypeFromContent(file.read(16));
        if (type != ioUnknown) return TImageIO::IsAnimationFormat(type);
    }
    return TImageIO::IsAnimationFormat(TImageIO::FileTypeFromExtension(path));
}

// How often a playing video's position is looked at, and how often in one run a stalled player is replaced
// before the run is given up.
constexpr int kWatchTickMs = 250;
constexpr int kStallRestarts = 2;

} // namespace

void TPlaybackWatch::Start(qint64 nowMs, qint64 positionMs) {
    fSinceMs = nowMs;
    fSincePosition = positionMs;
}

bool TPlaybackWatch::Stalled(qint64 nowMs, qint64 positionMs) {
    const qint64 passed = nowMs - fSinceMs;
    if (passed < kWindowMs) return false;
    if (positionMs - fSincePosition < passed / 20) return true;
    Start(nowMs, positionMs);
    return false;
}

TIEDirectShow::TIEDirectShow(QObject* parent) : QObject(parent) {
    fGifTimer.setSingleShot(true);
    connect(&fGifTimer, &QTimer::timeout, this, &TIEDirectShow::OnGifTick);
    fWatchTimer.setInterval(kWatchTickMs);
    connect(&fWatchTimer, &QTimer::timeout, this, &TIEDirectShow::OnWatchTick);
    fClock.start();
}

TIEDirectShow::~TIEDirectShow() {
    Disconnect();
}

bool TIEDirectShow::Connect() {
    Disconnect();
    fLastError.clear();
    if (fFileInput.isEmpty()) {
        fLastError = QStringLiteral("No file to play was given.");
        return false;
    }
    if (!QFileInfo(fFileInput).isFile()) {
        fLastError = QStringLiteral("The file \"%1\" does not exist.").arg(fFileInput);
        return false;
    }
    fGifMode = IsAnimationFile(fFileInput);
    const bool ok = fGifMode ? ConnectGif() : ConnectVideo();
    if (!ok) {
        ReleasePlayer();
        fGif.Clear();
        fGifMode = false;
        fDuration = 0;
        return false;
    }
    fConnected = true;
    return true;
}

bool TIEDirectShow::ConnectGif() {
    QString error;
    if (!fGif.Load(fFileInput, &error)) {
        fLastError = error;
        return false;
    }
    fDuration = fGif.DurationMs();
    return true;
}

bool TIEDirectShow::ConnectVideo() {
    const quint64 playerId = ++fPlayerId;
    fPlayer = std::make_unique<QMediaPlayer>();
    fSink = std::make_unique<QVideoSink>();
    fPlayer->setVideoOutput(fSink.get());
    // Qt 6.4 crashes when an audio output is attached while the machine has none.
    if (fRenderAudio && !QMediaDevices::audioOutputs().isEmpty()) {
        fAudio = std::make_unique<QAudioOutput>();
        fPlayer->setAudioOutput(fAudio.get());
    }

    // Frames come from the player's rendering thread: they are queued to this object's thread, where
    // frames of an earlier player are dropped.
    connect(
        fSink.get(), &QVideoSink::videoFrameChanged, this,
        [this, playerId](const QVideoFrame& frame) {
            if (playerId == fPlayerId) OnVideoFrame(frame);
        },
        Qt::QueuedConnection);
    // Reports are posted again, tagged with the run they belong to, so that a handler may stop or close
    // the player, which must not happen inside the player's own signal.
    connect(
        fPlayer.get(), &QMediaPlayer::mediaStatusChanged, this,
        [this](QMediaPlayer::MediaStatus status) {
            QMetaObject::invokeMethod(
                this, [this, status, runId = fRunId.load()] { OnMediaStatus(int(status), runId); },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    connect(
        fPlayer.get(), &QMediaPlayer::errorOccurred, this,
        [this](QMediaPlayer::Error, const QString& text) {
            QMetaObject::invokeMethod(
                this, [this, text, runId = fRunId.load()] { OnPlayerError(text, runId); },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);

    fPlayer->setSource(QUrl::fromLocalFile(QFileInfo(fFileInput).absoluteFilePath()));
    if (fPlayer->error() != QMediaPlayer::NoError || fPlayer->mediaStatus() == QMediaPlayer::InvalidMedia) {
        QString reason = fPlayer->errorString();
        if (reason.isEmpty()) reason = QStringLiteral("the file is damaged or of an unknown kind");
        fLastError = QStringLiteral("The video \"%1\" cannot be played: %2.").arg(fFileInput, reason);
        return false;
    }
    // With neither a picture nor a sound to play, the player would never reach the end of the stream.
    if (!fPlayer->hasVideo() && !fAudio) {
        fLastError = QStringLiteral("The file \"%1\" holds no video to show.").arg(fFileInput);
        return false;
    }
    fDuration = fPlayer->duration();
    if (fDuration <= 0) fDuration = ProbeDurationMs(fFileInput);
    return true;
}

void TIEDirectShow::Run() {
    if (!fConnected || fState == TDShowState::Running) return;
    const bool resume = fState == TDShowState::Paused;
    if (!resume) {
        ++fRunId;
        fEndSent = false;
        fGifIndex = 0;
    }
    fState = TDShowState::Running;
    if (fGifMode) {
        // The first frame, or the rest of the paused frame's time, comes from the event loop.
        fGifTimer.start(resume ? std::max(0, fGifRemainingMs) : 0);
        return;
    }
    if (!resume) fStallRestarts = 0;
    if (!fPlayer) {
        // A reopening after a stall failed: the file changed or went away since it was opened. Try once
        // more; when that fails too, this run ends at once, from the event loop.
        if (resume || !ConnectVideo()) {
            ReleasePlayer();
            QMetaObject::invokeMethod(
                this,
                [this, runId = fRunId.load()] {
                    if (runId == fRunId) DeliverEnd();
                },
                Qt::QueuedConnection);
            return;
        }
    }
    StartPlaying();
}

void TIEDirectShow::StartPlaying() {
    fPlayer->play();
    fWatch.Start(fClock.elapsed(), fPlayer->position());
    fWatchTimer.start();
}

void TIEDirectShow::OnWatchTick() {
    if (fState != TDShowState::Running || !fPlayer || fEndSent) {
        fWatchTimer.stop();
        return;
    }
    if (fWatch.Stalled(fClock.elapsed(), fPlayer->position())) OnStall();
}

void TIEDirectShow::OnStall() {
    if (fState != TDShowState::Running || fGifMode || fEndSent) return;
    if (fStallRestarts < kStallRestarts) {
        // A new player on the same file goes on from where the stalled one stood.
        ++fStallRestarts;
        const qint64 at = fPlayer ? fPlayer->position() : 0;
        ReleasePlayer();
        if (ConnectVideo()) {
            if (at > 0) fPlayer->setPosition(at);
            StartPlaying();
            return;
        }
        ReleasePlayer();
    } else {
        fLastError = QStringLiteral("The video \"%1\" stopped playing before its end.").arg(fFileInput);
    }
    fWatchTimer.stop();
    DeliverEnd();
}

void TIEDirectShow::Pause() {
    if (!fConnected || fState != TDShowState::Running) return;
    fState = TDShowState::Paused;
    fWatchTimer.stop();
    if (fGifMode) {
        fGifRemainingMs = fGifTimer.isActive() ? fGifTimer.remainingTime() : 0;
        fGifTimer.stop();
    } else if (fPlayer) {
        fPlayer->pause();
    }
}

void TIEDirectShow::Stop() {
    ++fRunId;
    fGifTimer.stop();
    fWatchTimer.stop();
    if (fPlayer) fPlayer->stop();
    fState = TDShowState::Stopped;
}

void TIEDirectShow::Disconnect() {
    Stop();
    ReleasePlayer();
    fGif.Clear();
    fConnected = false;
    fGifMode = false;
    fDuration = 0;
    fEvents.clear();
    fFrame = QVideoFrame();
    fSample = QImage();
}

void TIEDirectShow::ReleasePlayer() {
    ++fPlayerId;
    if (fPlayer) {
        disconnect(fPlayer.get(), nullptr, this, nullptr);
        disconnect(fSink.get(), nullptr, this, nullptr);
        fPlayer->stop();
        // The player goes first: it ends its decoding and rendering threads before the sink they feed.
        fPlayer.reset();
    }
    fSink.reset();
    fAudio.reset();
}

bool TIEDirectShow::GetSample(TIEBitmap& dest) {
    if (!fConnected) return false;
    if (fFrame.isValid()) {
        QImage image = fFrame.toImage();
        fFrame = QVideoFrame();
        if (!image.isNull()) fSample = image.convertToFormat(QImage::Format_RGB32);
    }
    if (fSample.isNull()) return false;
    dest.Assign(fSample);
    return true;
}

bool TIEDirectShow::GetEventCode(int& code) {
    if (fEvents.empty()) return false;
    code = fEvents.front();
    fEvents.pop_front();
    return true;
}

void TIEDirectShow::OnVideoFrame(const QVideoFrame& frame) {
    if (!fEnableSampleGrabber || fState != TDShowState::Running || !frame.isValid()) return;
    fFrame = frame;
    emit NewFrame();
}

void TIEDirectShow::OnMediaStatus(int status, quint64 runId) {
    if (runId != fRunId || fState == TDShowState::Stopped) return;
    if (status == QMediaPlayer::InvalidMedia) {
        if (fLastError.isEmpty())
            fLastError = QStringLiteral("The video \"%1\" cannot be played further.").arg(fFileInput);
        DeliverEnd();
    } else if (status == QMediaPlayer::EndOfMedia) {
        DeliverEnd();
    }
}

void TIEDirectShow::OnPlayerError(const QString& text, quint64 runId) {
    if (runId != fRunId || fState == TDShowState::Stopped) return;
    fLastError = QStringLiteral("The video \"%1\" cannot be played: %2.").arg(fFileInput, text);
    // A stream that breaks off ends here, so that whoever waits for its end moves on.
    DeliverEnd();
}

void TIEDirectShow::OnGifTick() {
    if (!fConnected || !fGifMode || fState != TDShowState::Running) return;
    if (fGifIndex >= fGif.FrameCount()) {
        DeliverEnd();
        return;
    }
    const int index = fGifIndex++;
    fGifTimer.start(std::max(1, fGif.DelayMs(index)));
    if (!fEnableSampleGrabber) return;
    fSample = fGif.Frame(index).Image();
    emit NewFrame();
}

void TIEDirectShow::DeliverEnd() {
    if (fEndSent) return;
    fEndSent = true;
    fEvents.push_back(DShowEventComplete);
    emit Event(DShowEventComplete);
}
