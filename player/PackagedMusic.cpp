// The packaged music: tracks copied out of the package one at a time and played in turn.
#include "player/PackagedMusic.h"

#include "platform/media/MediaErrors.h"
#include "platform/media/TMediaPlayer.h"
#include "show/UnitSound.h"

using namespace SlidePackage;

bool TMediaPlayerDevice::Open(const QString& path, QString* error) {
    fPlayer.SetFileName(path);
    // The player reports failure by throwing EMCIDeviceError; this turns that into false and the
    // error's box text.
    try {
        fPlayer.Open();
    } catch (const EMCIDeviceError& e) {
        if (error) *error = e.BoxText();
        return false;
    }
    // End notification is asked for only once the file has opened.
    fPlayer.SetNotify(true);
    return true;
}

void TMediaPlayerDevice::Play() {
    // A device ID of 0 means nothing is open, so play and stop do nothing then.
    if (fPlayer.DeviceID() != 0) fPlayer.Play();
}

void TMediaPlayerDevice::Stop() {
    if (fPlayer.DeviceID() != 0) fPlayer.Stop();
}

void TMediaPlayerDevice::Close() {
    fPlayer.Close();
}

bool TMediaPlayerDevice::IsOpen() const {
    return fPlayer.DeviceID() != 0;
}

bool TMediaPlayerDevice::IsPlaying() const {
    return fPlayer.Mode() == mpPlaying;
}

int TMediaPlayerDevice::Length() const {
    return fPlayer.Length();
}

int TMediaPlayerDevice::Position() const {
    return fPlayer.Position();
}

TPackagedMusic::TPackagedMusic(TSlidePackageReader& package, QString folder,
                               std::function<void(const QString&)> report)
    : fPackage(package), fFolder(std::move(folder)), fReport(std::move(report)) {}

void TPackagedMusic::Load() {
    // Resets the report bookkeeping so a newly loaded list reports its lines and tracks again.
    // CurrentTrack is not reset here.
    fPassedOverLines.clear();
    fTracks = fPackage.Tracks(&fPassedOverLines);
    fLinesReported = false;
    fReportedTracks.clear();
}

void TPackagedMusic::ReportOnce(int track, const QString& error) {
    // A track that fails once fails on every round: the status bar hears of it the first time only.
    if (!fReportedTracks.insert(track).second || !fReport) return;
    fReport(QStringLiteral("Music track %1 of the slide show cannot be played and is passed over: %2")
                .arg(track + 1)
                .arg(error));
}

bool TPackagedMusic::ExtractMusicTrack(int i, QString* error) {
    if (!fDevice || i < 0 || i >= int(fTracks.size())) return false;
    QString path;
    // Opening is tried only when extraction succeeded, and error holds the message of whichever
    // step failed.
    return fPackage.ExtractTrack(fTracks[size_t(i)], fFolder, &path, error) && fDevice->Open(path, error);
}

bool TPackagedMusic::OpenCurrentTrack(bool advanceFirst, bool synchronised) {
    // Each pass moves to the next track, so every track is tried at most once per call, and an
    // empty list returns false at once. With three tracks and CurrentTrack 2, advancing wraps to
    // 0.
    const int count = int(fTracks.size());
    for (int attempt = 0; attempt < count; ++attempt) {
        if (advanceFirst || attempt > 0) {
            CurrentTrack = CurrentTrack >= count - 1 ? 0 : CurrentTrack + 1;
            // The previous track is closed before the next one is extracted and opened.
            if (fDevice->IsOpen()) fDevice->Close();
            // The synchronised show plays its music once, as it shows its slides once.
            if (synchronised && CurrentTrack == 0) return false;
        }
        QString error;
        if (ExtractMusicTrack(CurrentTrack, &error)) return true;
        ReportOnce(CurrentTrack, error);
    }
    return false;
}

void TPackagedMusic::Start(bool soundEnable, bool synchronised) {
    // The damaged-lines message goes out once per Load, even when the music then does not start.
    if (!fLinesReported && !fPassedOverLines.isEmpty() && fReport) {
        fLinesReported = true;
        fReport(QStringLiteral("The music list of the slide show has damaged lines; they are passed over: %1")
                    .arg(fPassedOverLines.join(QStringLiteral(", "))));
    }
    // A CurrentTrack other than -1 means the music has already started, so this call does nothing.
    if (fTracks.empty() || CurrentTrack != -1 || !fDevice) return;
    CurrentTrack = 0;
    if (fDevice->IsOpen()) fDevice->Close();
    if (!OpenCurrentTrack(false, synchronised)) return;
    // With sound off the track is still opened but not played. The device is closed only if it is
    // already playing.
    if (soundEnable)
        fDevice->Play();
    else if (fDevice->IsPlaying())
        fDevice->Close();
}

void TPackagedMusic::TrackEnded(bool synchronised) {
    if (!MusicPlaying || !fDevice || !fDevice->IsOpen()) return;
    // An end notice counts only once the position has reached the length, so a notice from an
    // early stop moves nothing on.
    if (fTracks.empty() || fDevice->Position() < fDevice->Length()) return;
    if (OpenCurrentTrack(true, synchronised)) fDevice->Play();
}

void TPackagedMusic::StopPlaying() {
    if (fDevice && fDevice->IsPlaying()) fDevice->Stop();
}
