// The sound play list window: its list view holds the slide show's sound files in play order, its media
// player plays them behind the slides, and it records new WAV files from the microphone.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <functional>
#include <memory>

#include "platform/media/TMediaPlayer.h"

class QLabel;
class QPushButton;
class QTimer;

namespace Ui {
class TFormSound;
}

// Sum of the lengths of the listed sound files in milliseconds; 0 for an empty list.
extern int TotalSoundLength;
// Index of the track being played; -1 until the play list starts.
extern int CurrentTrack;
// The end-of-track handler advances the play list only while this is set.
extern bool MusicPlaying;

class TFormSound : public QDialog {
    Q_OBJECT
public:
    explicit TFormSound(QWidget* parent = nullptr);
    ~TFormSound() override;

    // The sound list: one item per file, its text the full path, in play order.
    QListWidget* ListView1;
    TMediaPlayer* MediaPlayer1;
    QPushButton* ButtonAdd;
    QPushButton* ButtonDelete;
    QPushButton* BtnUp;
    QPushButton* BtnDown;
    QPushButton* ButtonRec;
    QPushButton* OkBtn;
    QLabel* LabelWait;
    QTimer* Timer1;

    void FormShow();
    void ButtonAddClick();
    void ButtonDeleteClick();
    void BtnUpClick();
    void BtnDownClick();
    void ListView1SelectItem(QListWidgetItem* item, bool selected);
    void MediaPlayer1Click(TMPBtnType button, bool& doDefault);
    void MediaPlayer1Notify();
    void ButtonRecClick();
    void Timer1Timer();
    void OkBtnClick();
    // Closing the window while recording ends the recording first, as "Stop Rec" does.
    void reject() override;

    // The add command after its file dialog: the chosen paths sorted, each appended unless an item has
    // exactly its text; a file that is not a WAV, MP3 or MIDI file (by its extension, the only sounds a
    // project file can keep) or that cannot be opened is reported and left out.
    void AddFiles(const QStringList& paths);
    // A sound line of a list or project file: appended (duplicates too) with its length added to
    // TotalSoundLength. A file that cannot be opened is not added: its reason goes to error when one is
    // given, else it is reported. Returns whether it was added.
    bool AddSoundLine(const QString& path, QString* error = nullptr);
    // The record command after its save dialog. Returns whether recording started.
    bool StartRecordingTo(const QString& fileName);
    bool Recording() const { return fRecording; }
    // The music step of the main window's show-state update: starts the play list at its first track when
    // it has not started yet, or replays a one-track list whose track has ended.
    void UpdateShowStateMusic();
    // When set, the end of a track goes here instead of to the play list: the player's packaged music
    // advances its own tracks.
    std::function<void()> EndOfTrackHook;
    // The paths of the sound list in play order.
    QStringList SoundList() const;
    // The length an item added to TotalSoundLength.
    static int ItemLength(const QListWidgetItem* item);
    // "Sound Playback :: <seconds> sec"; with the emptiness rule an empty list first resets the total.
    void UpdateCaption(bool emptinessRule = true);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Measures one file through the media player; -1 with the reason when it cannot be opened.
    int SoundLength(const QString& path, QString& error);
    QListWidgetItem* AppendItem(const QString& path, int length);
    void SelectProgrammatically(QListWidgetItem* item, bool selected);
    // Opens track CurrentTrack (after advancing when asked), moving on past tracks that cannot be opened, at
    // most once round the list; in the music-synchronised mode an advance that wraps to the first track ends
    // the play list. Returns whether a track is open; the files passed over are added to skipped.
    bool OpenPlayListTrack(bool advanceFirst, QStringList& skipped);
    void ReportSkipped(const QStringList& skipped);
    void Report(const QString& text);

    std::unique_ptr<Ui::TFormSound> ui;
    bool fRecording = false;
    int fSelectGuard = 0;
    // The folder sounds were last added from, where Add opens next.
    QString fAddFolder;
};

extern TFormSound* FormSound;
