// A sound device for tests: files play when they are in its table of lengths, and a test ends the playing
// track itself. Used by the media tests and by the sound list tests.
#pragma once

#include <QMap>
#include <QStringList>

#include "platform/media/AudioBackend.h"
#include "platform/media/MediaErrors.h"

class TFakeAudioBackend : public TAudioBackend {
public:
    // Files that open, with their lengths in milliseconds; a file not listed is not found.
    QMap<QString, int> lengths;
    // Every file started, in order.
    QStringList started;
    QString loaded;
    bool active = false;
    bool paused = false;
    bool captureAvailable = true;
    bool capturing = false;
    TPcmBuffer captured;

    int Load(const QString& path, int& errorCode) override {
        Unload();
        if (!lengths.contains(path)) {
            errorCode = MediaErrFileNotFound;
            return -1;
        }
        loaded = path;
        return lengths.value(path);
    }
    void Unload() override {
        loaded.clear();
        active = paused = false;
    }
    void Start() override {
        active = true;
        paused = false;
        started << loaded;
    }
    void Pause() override { paused = true; }
    void Resume() override { paused = false; }
    void Halt() override { active = paused = false; }
    bool Active() const override { return active; }
    bool StartCapture(int& errorCode) override {
        if (!captureAvailable) {
            errorCode = MediaErrNoCaptureDevice;
            return false;
        }
        capturing = true;
        return true;
    }
    TPcmBuffer StopCapture() override {
        if (!capturing) return {};
        capturing = false;
        return captured;
    }
    // The decoder has run out of media.
    void EndOfMedia() { active = false; }
};
