// The sound device behind the music player: decodes and plays one file at a time and captures from the
// microphone. The player keeps the MCI-like state; a backend only does what the device does.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// Recorded sound: interleaved signed 16-bit samples.
struct TPcmBuffer {
    int sampleRate = 44100;
    int channels = 1;
    std::vector<int16_t> samples;
    // Length in milliseconds, truncated.
    int LengthMs() const;
};

class TAudioBackend {
public:
    virtual ~TAudioBackend() = default;

    // Prepares a file for playing and measures it. Returns its length in milliseconds, or -1 with the device
    // error number in errorCode. Any previously loaded file is released first.
    virtual int Load(const QString& path, int& errorCode) = 0;
    virtual void Unload() = 0;
    // Starts the loaded file from its beginning.
    virtual void Start() = 0;
    // Pauses and resumes the stream started by Start (a paused stream keeps its place).
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // Ends the stream; the next Start begins again.
    virtual void Halt() = 0;
    // True while the started stream still produces sound (also while paused).
    virtual bool Active() const = 0;

    // Capture from the default recording device. StartCapture returns false with the device error number.
    virtual bool StartCapture(int& errorCode) = 0;
    virtual TPcmBuffer StopCapture() = 0;
};

// The program's sound device: SDL2_mixer, or its silent stand-in when the machine has no audio output.
std::unique_ptr<TAudioBackend> CreateDefaultAudioBackend();
