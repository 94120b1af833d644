// The music packed with a slide show: each track is copied out of the package into the private temporary
// folder and played, one after the other, through a music device (the sound window's media player).
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <set>
#include <vector>

#include "show/SlidePackage.h"

class TMediaPlayer;

// What the packaged music needs of a player: one file at a time, played to its end.
class TMusicDevice {
public:
    virtual ~TMusicDevice() = default;
    // Opens a file (closing an open one first) and asks to be told of its end; false with the device's
    // message when the file cannot be played.
    virtual bool Open(const QString& path, QString* error) = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual bool IsPlaying() const = 0;
    virtual int Length() const = 0;   // ms
    virtual int Position() const = 0; // ms
};

// The media player as a music device; its end notification reaches the music through the sound window.
class TMediaPlayerDevice final : public TMusicDevice {
public:
    explicit TMediaPlayerDevice(TMediaPlayer& player) : fPlayer(player) {}
    bool Open(const QString& path, QString* error) override;
    void Play() override;
    void Stop() override;
    void Close() override;
    bool IsOpen() const override;
    bool IsPlaying() const override;
    int Length() const override;
    int Position() const override;

private:
    TMediaPlayer& fPlayer;
};

// The package's tracks in play order; CurrentTrack (program-wide) is the one playing, -1 before the start.
class TPackagedMusic {
public:
    // folder: where the tracks are written (the private temporary folder); report: the status bar.
    TPackagedMusic(SlidePackage::TSlidePackageReader& package, QString folder,
                   std::function<void(const QString&)> report);

    void SetDevice(TMusicDevice* device) { fDevice = device; }
    TMusicDevice* Device() const { return fDevice; }
    // Takes the tracks of the package's music list; the lines that cannot be played are told at the start.
    void Load();
    const std::vector<SlidePackage::TSlidePackageReader::TTrack>& Tracks() const { return fTracks; }

    // The music step of the show-state update: the first track, when the music has not started.
    void Start(bool soundEnable, bool synchronised);
    // The end of a track: the next one, the first again after the last; in the music-synchronised mode the
    // music ends after the last track.
    void TrackEnded(bool synchronised);
    // Copies track i out of the package and opens it; the package's read position stays where it was.
    bool ExtractMusicTrack(int i, QString* error);
    // Stops a playing track (the window closes, or the synchronised show stops).
    void StopPlaying();

private:
    // Opens CurrentTrack, after moving on first when asked; a track that cannot be opened is told once and
    // passed over, at most once round the list.
    bool OpenCurrentTrack(bool advanceFirst, bool synchronised);
    void ReportOnce(int track, const QString& error);

    SlidePackage::TSlidePackageReader& fPackage;
    QString fFolder;
    std::function<void(const QString&)> fReport;
    TMusicDevice* fDevice = nullptr;
    std::vector<SlidePackage::TSlidePackageReader::TTrack> fTracks;
    QStringList fPassedOverLines;
    bool fLinesReported = false;
    std::set<int> fReportedTracks;
};
