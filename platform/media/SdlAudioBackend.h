// The sound device on SDL2_mixer: WAV, MP3 and MIDI (through a General MIDI soundfont) play on the default
// output; recordings come from the default capture device.
#pragma once

#include <functional>

#include "platform/media/AudioBackend.h"

struct _Mix_Music;

class TSdlAudioBackend : public TAudioBackend {
public:
    TSdlAudioBackend();
    ~TSdlAudioBackend() override;

    int Load(const QString& path, int& errorCode) override;
    void Unload() override;
    void Start() override;
    void Pause() override;
    void Resume() override;
    void Halt() override;
    bool Active() const override;
    bool StartCapture(int& errorCode) override;
    TPcmBuffer StopCapture() override;

    // Opens the mixer once per process. Without an output device the mixer runs on SDL's silent driver
    // (music keeps its timing, nothing is heard) and the notice is given once. False when even that fails.
    static bool EnsureMixer();
    // True when the mixer runs on the silent driver because no output device was found.
    static bool Silent();
    // Where the one-time notice about a missing output device goes (by default a box that does not wait).
    static void SetNoticeSink(std::function<void(const QString&)> sink);
    // Gives another notice the same way: what a show that runs by itself left out is told without
    // stopping it.
    static void GiveNotice(const QString& text);
    // Closes the mixer so that the next use opens it again (tests switch drivers this way).
    static void ShutdownMixer();

private:
    struct TCapture;
    _Mix_Music* fMusic = nullptr;
    std::unique_ptr<TCapture> fCapture;
};
