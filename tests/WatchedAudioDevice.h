// The real sound device with a log beside it: the bytes of every file it loads, every play it starts from the
// beginning of a file, and the player's position each time the player asks whether that play still sounds
// (which its own timer does until the end). A test reads what played, and in which order, from the log after
// the fact, however slowly the machine ran, instead of trying to catch each track while it sounds.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

#include "TestFiles.h"
#include "platform/media/AudioBackend.h"
#include "platform/media/TMediaPlayer.h"

struct TDeviceLog {
    struct TPlay {
        QString path;               // the file loaded when the play started
        std::vector<int> positions; // the player's position whenever it asked about this play
    };
    QList<QByteArray> loads;  // every file loaded, in order
    std::vector<TPlay> plays; // every play started, in order
};

class TWatchingBackend final : public TAudioBackend {
public:
    TWatchingBackend(std::unique_ptr<TAudioBackend> real, TDeviceLog& log, const TMediaPlayer& player)
        : fReal(std::move(real)), fLog(log), fPlayer(player) {}
    int Load(const QString& path, int& errorCode) override {
        fLog.loads.append(ReadAll(path));
        fLoaded = path;
        return fReal->Load(path, errorCode);
    }
    void Unload() override { fReal->Unload(); }
    void Start() override {
        fLog.plays.push_back({fLoaded, {}});
        fReal->Start();
    }
    void Pause() override { fReal->Pause(); }
    void Resume() override { fReal->Resume(); }
    void Halt() override { fReal->Halt(); }
    bool Active() const override {
        if (!fLog.plays.empty()) fLog.plays.back().positions.push_back(fPlayer.Position());
        return fReal->Active();
    }
    bool StartCapture(int& errorCode) override { return fReal->StartCapture(errorCode); }
    TPcmBuffer StopCapture() override { return fReal->StopCapture(); }

private:
    std::unique_ptr<TAudioBackend> fReal;
    TDeviceLog& fLog;
    const TMediaPlayer& fPlayer;
    QString fLoaded;
};
