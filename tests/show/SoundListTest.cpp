// The sound play list: adding, deleting and reordering with the total length, the play list's advance from
// track to track behind the slides, OK, and recording; over a fake sound device.
#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "EventWait.h"
#include "TestFiles.h"
#include "platform/core/Application.h"
#include "platform/media/FakeAudioBackend.h"
#include "platform/media/MediaFiles.h"
#include "show/LangChanger.h"
#include "show/SettingsStore.h"
#include "show/SlideShow.h"
#include "show/UnitSound.h"

namespace {
// The form works on global state: TotalSoundLength, CurrentTrack, MusicPlaying, Settings and
// FormSound. SetUp resets all of it so each test starts alike. The fake backend's lengths are in
// milliseconds, and a path it does not list cannot be opened.
class SoundListTest : public ::testing::Test {
protected:
    void SetUp() override {
        TotalSoundLength = 0;
        CurrentTrack = -1;
        MusicPlaying = true;
        Settings.SoundEnable = true;
        Settings.SoundSynhroMode = 0;
        fForm = std::make_unique<TFormSound>();
        // The global FormSound points at this form for the test's lifetime. TearDown clears it
        // before the form is destroyed, so it never dangles.
        FormSound = fForm.get();
        auto fake = std::make_unique<TFakeAudioBackend>();
        fFake = fake.get();
        fFake->lengths = {{"/m/a.mp3", 180000}, {"/m/b.mid", 250000}, {"/m/c.wav", 7000},
                          {"/m/t0.mp3", 60000}, {"/m/t1.mp3", 90000}, {"/m/t2.wav", 30000}};
        // The player takes ownership of the fake. fFake stays a borrowed pointer, valid only while
        // fForm lives.
        fForm->MediaPlayer1->SetBackend(std::move(fake));
        // The player's clock reads fNow, and no test here changes it.
        fForm->MediaPlayer1->SetClock([this] { return fNow; });
        // Error messages are collected in fMessages instead of being shown, so tests can count and
        // read them.
        TApplication::SetExceptionSink([this](const QString& m) { fMessages << m; });
    }
    void TearDown() override {
        // The sink captures this fixture, so it is removed before the fixture goes away.
        TApplication::SetExceptionSink(nullptr);
        FormSound = nullptr;
        fForm.reset();
    }
    QStringList Items() const { return fForm->SoundList(); }
    // Returns the rows of the selected items in ascending order.
    QList<int> Selected() const {
        QList<int> rows;
        for (int i = 0; i < fForm->ListView1->count(); ++i)
            if (fForm->ListView1->item(i)->isSelected()) rows << i;
        return rows;
    }
    // Changing the selection runs the form's selection handling, which opens the selected file in
    // the player.
    void Select(const QList<int>& rows) {
        fForm->ListView1->clearSelection();
        for (int r : rows) fForm->ListView1->item(r)->setSelected(true);
    }
    // The track being played reaches the end of its media.
    void EndOfTrack() {
        // Both steps are needed: the fake marks the end of the media, and CheckEnd makes the
        // player act on it.
        fFake->EndOfMedia();
        fForm->MediaPlayer1->CheckEnd();
    }

    std::unique_ptr<TFormSound> fForm;
    TFakeAudioBackend* fFake = nullptr;
    qint64 fNow = 0;
    QStringList fMessages;
};
} // namespace

// The total is 180000 + 250000 = 430000 ms, shown as 430 sec in the caption. The added files are
// sorted, and each length is measured by opening the file and closing it again.
TEST_F(SoundListTest, LengthsAddUpInTrueMillisecondsAndShowInTheCaption) {
    fForm->AddFiles({"/m/b.mid", "/m/a.mp3"});
    EXPECT_EQ(Items(), QStringList({"/m/a.mp3", "/m/b.mid"}));
    EXPECT_EQ(TotalSoundLength, 430000);
    EXPECT_EQ(fForm->windowTitle(), "Sound Playback :: 430 sec");
    EXPECT_EQ(fForm->MediaPlayer1->DeviceID(), 0) << "measuring closes the device again";
    EXPECT_TRUE(fMessages.isEmpty());
}

// The first call adds z.wav. The second skips only the exact duplicate "/m/z.wav" and appends the
// rest sorted without regard to case: " song " (a blank sorts first), a, B, Z. Five files at 1000
// ms each make 5000.
TEST_F(SoundListTest, AddingSortsTheChoiceAndSkipsOnlyExactDuplicates) {
    for (const char* p : {"/m/z.wav", "/m/Z.wav", "/m/B.wav", "/m/a.wav", "/m/ song .wav"})
        fFake->lengths[p] = 1000;
    fForm->AddFiles({"/m/z.wav"});
    fForm->AddFiles({"/m/z.wav", "/m/B.wav", "/m/Z.wav", "/m/a.wav", "/m/ song .wav"});
    // Appended after the existing item, sorted without regard to case; the same path in other letters is
    // another file; blanks that belong to the name stay.
    EXPECT_EQ(Items(), QStringList({"/m/z.wav", "/m/ song .wav", "/m/a.wav", "/m/B.wav", "/m/Z.wav"}));
    EXPECT_EQ(TotalSoundLength, 5000);
}

// gone.mp3 is unknown to the fake, so it fails to open and is reported with "Error 275: " and its
// path. The other two are added and summed: 7000 + 180000 = 187000.
TEST_F(SoundListTest, AFileThatCannotBeOpenedIsReportedAndNotAdded) {
    fForm->AddFiles({"/m/c.wav", "/m/gone.mp3", "/m/a.mp3"});
    EXPECT_EQ(Items(), QStringList({"/m/a.mp3", "/m/c.wav"}));
    EXPECT_EQ(TotalSoundLength, 187000);
    ASSERT_EQ(fMessages.size(), 1);
    EXPECT_TRUE(fMessages[0].contains("/m/gone.mp3"));
    EXPECT_TRUE(fMessages[0].contains("Error 275: "));

    // A sound line of a list file: duplicates are kept, an unopenable file is reported and left out.
    EXPECT_TRUE(fForm->AddSoundLine("/m/c.wav"));
    EXPECT_FALSE(fForm->AddSoundLine("/m/lost.wav"));
    EXPECT_EQ(Items(), QStringList({"/m/a.mp3", "/m/c.wav", "/m/c.wav"}));
    EXPECT_EQ(TotalSoundLength, 194000);
    EXPECT_EQ(fMessages.size(), 2);
}

// A sound that plays but is no WAV, MP3 or MIDI file (an Ogg file typed into the file dialog) would come back
// from a saved project as a slide: it is not taken, and the message names the types the list keeps.
TEST_F(SoundListTest, OnlySoundsAProjectCanKeepAreAdded) {
    fFake->lengths["/m/song.ogg"] = 5000;
    fFake->lengths["/m/Tune.OGG"] = 6000;
    fFake->lengths["/m/B.MID"] = 2000;
    fForm->AddFiles({"/m/song.ogg", "/m/c.wav", "/m/Tune.OGG", "/m/B.MID"});
    EXPECT_EQ(Items(), QStringList({"/m/B.MID", "/m/c.wav"}));
    EXPECT_EQ(TotalSoundLength, 9000);
    ASSERT_EQ(fMessages.size(), 1);
    EXPECT_TRUE(fMessages[0].startsWith("Only WAV, MP3 and MIDI files (.wav, .mp3, .mid) can be kept"))
        << fMessages[0].toStdString();
    EXPECT_TRUE(fMessages[0].contains("/m/song.ogg\n/m/Tune.OGG")) << fMessages[0].toStdString();
}

// Once b.mid is unknown to the fake, selecting it fails to open and is reported. Deleting it then
// subtracts the 250000 recorded when it was added, leaving 187000 with no new message.
TEST_F(SoundListTest, DeletingTakesBackEachItemsOwnLengthEvenWhenItsFileIsGone) {
    fForm->AddFiles({"/m/a.mp3", "/m/b.mid", "/m/c.wav"});
    fFake->lengths.remove("/m/b.mid"); // the file vanished after it was added
    Select({1});
    ASSERT_EQ(fMessages.size(), 1) << "selecting it shows that it cannot be opened";
    fMessages.clear();
    fForm->ButtonDeleteClick();
    EXPECT_EQ(Items(), QStringList({"/m/a.mp3", "/m/c.wav"}));
    EXPECT_EQ(TotalSoundLength, 187000);
    EXPECT_TRUE(fMessages.isEmpty());

    // Deleting everything leaves 0 even when the running sum had drifted.
    TotalSoundLength += 12345;
    Select({0, 1});
    fForm->ButtonDeleteClick();
    EXPECT_TRUE(Items().isEmpty());
    EXPECT_EQ(TotalSoundLength, 0);
    EXPECT_EQ(fForm->windowTitle(), "Sound Playback :: 0 sec");
}

TEST_F(SoundListTest, UpAndDownMoveTheSelectedItems) {
    struct Case {
        const char* name;
        bool up;
        QList<int> selected;
        QStringList order;
        QList<int> selectedAfter;
    };
    const Case cases[] = {
        {"first two up: exchanged, only the first selected", true, {0, 1}, {"b", "a", "c"}, {0}},
        {"first up stays", true, {0}, {"a", "b", "c"}, {0}},
        {"last two up move as a block", true, {1, 2}, {"b", "c", "a"}, {0, 1}},
        {"last down stays", false, {2}, {"a", "b", "c"}, {2}},
        {"first two down move as a block", false, {0, 1}, {"c", "a", "b"}, {1, 2}},
        {"middle down", false, {1}, {"a", "c", "b"}, {2}},
    };
    // Each case rebuilds the same three-item list from nothing. Moving items never changes the
    // sum, so it stays 437000.
    for (const Case& c : cases) {
        fForm->ListView1->clear();
        TotalSoundLength = 0;
        fForm->AddFiles({"/m/a.mp3", "/m/b.mid", "/m/c.wav"});
        Select(c.selected);
        c.up ? fForm->BtnUpClick() : fForm->BtnDownClick();
        QStringList expected;
        for (const QString& n : c.order)
            expected << "/m/" + n + (n == "a" ? ".mp3" : n == "b" ? ".mid" : ".wav");
        EXPECT_EQ(Items(), expected) << c.name;
        EXPECT_EQ(Selected(), c.selectedAfter) << c.name;
        EXPECT_EQ(TotalSoundLength, 437000) << c.name;
    }
    // Each length moved with its file: deleting the moved file takes back its own length.
    Select({2});
    fForm->ButtonDeleteClick();
    EXPECT_EQ(TotalSoundLength, 437000 - 250000);
}

// Selecting an item opens it in the player with a nonzero device and AutoEnable on. Once a.mp3 is
// unknown to the fake, selecting it yields one "Error 275: " message.
TEST_F(SoundListTest, SelectingAnItemOpensItAndReportsAFileThatCannotBeOpened) {
    fForm->AddFiles({"/m/a.mp3", "/m/c.wav"});
    Select({1});
    EXPECT_EQ(fForm->MediaPlayer1->FileName(), "/m/c.wav");
    EXPECT_NE(fForm->MediaPlayer1->DeviceID(), 0);
    EXPECT_TRUE(fForm->MediaPlayer1->AutoEnable());
    fFake->lengths.remove("/m/a.mp3");
    Select({0});
    ASSERT_EQ(fMessages.size(), 1);
    EXPECT_TRUE(fMessages[0].startsWith("Error 275: "));
}

// The tracks total 60000 + 90000 + 30000 = 180000 ms. Nine slides give 180000 / 9 = 20000 ms each,
// and the slide's own 4000 ms is ignored. After the last track the list stands at 0 with the
// device closed, and a later show-state update starts nothing.
TEST_F(SoundListTest, SynchronisedModePlaysEachTrackOnceThenStops) {
    Settings.SoundSynhroMode = 1;
    fForm->AddFiles({"/m/t0.mp3", "/m/t1.mp3", "/m/t2.wav"});
    ASSERT_EQ(TotalSoundLength, 180000);
    // Nine slides share the music: 20 s each.
    EXPECT_EQ(SlideInterval(Settings.SoundSynhroMode, 9, TotalSoundLength, 4000, 3000), 20000);

    fForm->UpdateShowStateMusic();
    EXPECT_EQ(CurrentTrack, 0);
    EXPECT_EQ(fForm->MediaPlayer1->Mode(), mpPlaying);
    EndOfTrack();
    EXPECT_EQ(CurrentTrack, 1);
    EndOfTrack();
    EXPECT_EQ(CurrentTrack, 2);
    EndOfTrack();
    EXPECT_EQ(CurrentTrack, 0);
    EXPECT_EQ(fFake->started, QStringList({"/m/t0.mp3", "/m/t1.mp3", "/m/t2.wav"}));
    EXPECT_EQ(fForm->MediaPlayer1->DeviceID(), 0) << "the play list has played once";
    fForm->UpdateShowStateMusic();
    EXPECT_EQ(fFake->started.size(), 3);
}

// In mode 0, four ends after the first start make five starts, wrapping past t2 back to t0 and
// then t1.
TEST_F(SoundListTest, OtherwiseThePlayListRepeatsFromTheFirstTrack) {
    fForm->AddFiles({"/m/t0.mp3", "/m/t1.mp3", "/m/t2.wav"});
    fForm->UpdateShowStateMusic();
    for (int i = 0; i < 4; ++i) EndOfTrack();
    EXPECT_EQ(fFake->started, QStringList({"/m/t0.mp3", "/m/t1.mp3", "/m/t2.wav", "/m/t0.mp3", "/m/t1.mp3"}));
    EXPECT_EQ(CurrentTrack, 1);

    // A stopped play (the window's commands stop the music) does not advance; nor does any end while the
    // play list is held.
    MusicPlaying = false;
    EndOfTrack();
    EXPECT_EQ(CurrentTrack, 1);
    EXPECT_EQ(fFake->started.size(), 5);
}

// Calling the show-state update while the track plays does not restart it. The end of a one-track
// list reopens it stopped at position 0. The next update starts it again, but not once sound is
// switched off.
TEST_F(SoundListTest, AOneTrackListIsReopenedAndReplayedByTheShowState) {
    fForm->AddFiles({"/m/c.wav"});
    fForm->UpdateShowStateMusic();
    EXPECT_EQ(fFake->started.size(), 1);
    fForm->UpdateShowStateMusic();
    EXPECT_EQ(fFake->started.size(), 1) << "still playing";
    EndOfTrack();
    EXPECT_EQ(CurrentTrack, 0);
    EXPECT_EQ(fForm->MediaPlayer1->Mode(), mpStopped);
    EXPECT_EQ(fForm->MediaPlayer1->Position(), 0) << "reopened, not played";
    EXPECT_EQ(fFake->started.size(), 1);
    fForm->UpdateShowStateMusic();
    EXPECT_EQ(fFake->started.size(), 2);
    EndOfTrack();
    Settings.SoundEnable = false;
    fForm->UpdateShowStateMusic();
    EXPECT_EQ(fFake->started.size(), 2) << "sound off: no replay";
}

// With sound off the update still opens the first track and sets CurrentTrack to 0, but starts no
// play.
TEST_F(SoundListTest, WithSoundOffThePlayListOpensButDoesNotPlay) {
    Settings.SoundEnable = false;
    fForm->AddFiles({"/m/t0.mp3", "/m/t1.mp3"});
    fForm->UpdateShowStateMusic();
    EXPECT_EQ(CurrentTrack, 0);
    EXPECT_EQ(fForm->MediaPlayer1->Mode(), mpStopped);
    EXPECT_EQ(fForm->MediaPlayer1->FileName(), "/m/t0.mp3");
    EXPECT_TRUE(fFake->started.isEmpty());
}

// t1 vanishes while t0 plays. The end of t0 skips t1 with one message naming it and starts t2.
TEST_F(SoundListTest, ATrackThatVanishedDuringTheShowIsSkippedWithOneMessage) {
    fForm->AddFiles({"/m/t0.mp3", "/m/t1.mp3", "/m/t2.wav"});
    fForm->UpdateShowStateMusic();
    fFake->lengths.remove("/m/t1.mp3");
    EndOfTrack();
    EXPECT_EQ(CurrentTrack, 2);
    EXPECT_EQ(fFake->started, QStringList({"/m/t0.mp3", "/m/t2.wav"}));
    ASSERT_EQ(fMessages.size(), 1);
    EXPECT_TRUE(fMessages[0].contains("/m/t1.mp3"));

    // With every file gone the search ends after one round and says so once.
    fMessages.clear();
    fFake->lengths.clear();
    EndOfTrack();
    EXPECT_EQ(fMessages.size(), 1);
    EXPECT_EQ(fForm->MediaPlayer1->DeviceID(), 0);
    EXPECT_EQ(fFake->started.size(), 2);
    fForm->UpdateShowStateMusic();
    EXPECT_EQ(fMessages.size(), 1) << "no message per slide afterwards";
}

// The update opened the device beforehand, so the DeviceID check shows that OK closes it. OK also
// switches sound on, resets CurrentTrack to -1 for a fresh start, and accepts the dialog.
TEST_F(SoundListTest, OkSwitchesSoundOnAndRestartsThePlayList) {
    Settings.SoundEnable = false;
    fForm->AddFiles({"/m/t0.mp3", "/m/t1.mp3"});
    fForm->UpdateShowStateMusic();
    Settings.SoundEnable = false;
    CurrentTrack = 1;
    fForm->OkBtnClick();
    EXPECT_TRUE(Settings.SoundEnable);
    EXPECT_EQ(CurrentTrack, -1);
    EXPECT_EQ(fForm->MediaPlayer1->DeviceID(), 0);
    EXPECT_EQ(fForm->result(), QDialog::Accepted);

    // With an empty list, OK leaves SoundEnable false.
    Settings.SoundEnable = false;
    fForm->ListView1->clear();
    fForm->OkBtnClick();
    EXPECT_FALSE(Settings.SoundEnable) << "an empty list leaves sound as it was";
}

// voice.wav (9000) and c.wav (7000) make 16000. The capture is 16000 samples at 8000 Hz, that is 2
// s.
TEST_F(SoundListTest, RecordingReplacesTheItemOfTheSameFileAndAddsTheRecording) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/voice.wav";
    fFake->lengths[path] = 9000;
    fForm->AddFiles({path, "/m/c.wav"});
    ASSERT_EQ(TotalSoundLength, 16000);
    fFake->captured.sampleRate = 8000;
    fFake->captured.samples.assign(8000 * 2, 300); // 2 s

    // Starting a recording removes the item for the same path and its 9000 ms, leaving 7000. It
    // also swaps the button text, disables OK, shows the blinking wait label, hides the player and
    // starts Timer1.
    ASSERT_TRUE(fForm->StartRecordingTo(path));
    EXPECT_TRUE(fForm->Recording());
    EXPECT_EQ(Items(), QStringList({"/m/c.wav"}));
    EXPECT_EQ(TotalSoundLength, 7000);
    EXPECT_EQ(fForm->ButtonRec->text(), "Stop Rec");
    EXPECT_FALSE(fForm->OkBtn->isEnabled());
    EXPECT_FALSE(fForm->LabelWait->isHidden());
    EXPECT_EQ(fForm->LabelWait->text(), "Recording ...");
    EXPECT_TRUE(fForm->MediaPlayer1->isHidden());
    EXPECT_TRUE(fForm->Timer1->isActive());
    const bool enabled = fForm->LabelWait->isEnabled();
    // Each Timer1 tick flips whether the label is enabled, which is the blink.
    fForm->Timer1Timer();
    EXPECT_NE(fForm->LabelWait->isEnabled(), enabled) << "the label blinks";

    // Stopping appends the recording with its own 2000 ms rather than the 9000 the fake lists for
    // that path, giving 9000 and "9 sec". The file holds a 44-byte WAV header plus 16000 samples
    // of 2 bytes.
    fForm->ButtonRecClick();
    EXPECT_FALSE(fForm->Recording());
    EXPECT_EQ(Items(), QStringList({"/m/c.wav", path}));
    EXPECT_EQ(TotalSoundLength, 9000);
    EXPECT_EQ(fForm->windowTitle(), "Sound Playback :: 9 sec");
    EXPECT_EQ(fForm->ButtonRec->text(), "Record ...");
    EXPECT_TRUE(fForm->OkBtn->isEnabled());
    EXPECT_FALSE(fForm->Timer1->isActive());
    EXPECT_EQ(QFileInfo(path).size(), 44 + 8000 * 2 * 2);
    EXPECT_EQ(fForm->MediaPlayer1->DeviceID(), 0);
    EXPECT_TRUE(fMessages.isEmpty());
}

// Every text the window shows follows the language: its translated form, the caption it writes, the
// recording texts before and after a recording, and its messages.
TEST_F(SoundListTest, TheWindowsOwnTextsAndMessagesFollowTheLanguage) {
    // The language file is UTF-16LE with a byte order mark. LngCaptions holds the form's captions,
    // and Messages holds the texts the code writes. Messages are translated only while
    // SetLangChangerForMessages has a translator, which is reset to nullptr at the end.
    QTemporaryDir dir;
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    ASSERT_TRUE(WriteAll(dir.path() + "/Sound.lng",
                         encoder(QStringLiteral("[LngCaptions]\r\n"
                                                "Record ...=Aufnehmen ...\r\n"
                                                "Sound Playback=Tonwiedergabe\r\n"
                                                "[Messages]\r\n"
                                                "sec=s\r\n"
                                                "Stop Rec=Aufnahme beenden\r\n"
                                                "Recording ...=Es wird aufgenommen ...\r\n"
                                                "These files cannot be played and were not added:="
                                                "Nicht abspielbar, nicht aufgenommen:\r\n"
                                                "These sound files cannot be played and were skipped:="
                                                "Nicht abspielbar, übersprungen:\r\n"))));
    TLangChanger translator;
    translator.SetLangFile(dir.path() + "/Sound.lng");
    SetLangChangerForMessages(&translator);
    translator.TranslateForm(fForm.get());
    EXPECT_EQ(fForm->ButtonRec->text(), "Aufnehmen ...");

    fForm->AddFiles({"/m/t0.mp3", "/m/t1.mp3", "/m/gone.wav"});
    // 60000 + 90000 = 150000 ms shows as 150 with "sec" translated to "s". gone.wav is unknown to
    // the fake and is reported under the translated heading.
    EXPECT_EQ(fForm->windowTitle(), "Tonwiedergabe :: 150 s");
    ASSERT_EQ(fMessages.size(), 1);
    EXPECT_TRUE(fMessages[0].startsWith("Nicht abspielbar, nicht aufgenommen:\n\n/m/gone.wav"))
        << fMessages[0].toStdString();
    fForm->UpdateShowStateMusic();
    fFake->lengths.remove("/m/t1.mp3");
    EndOfTrack();
    ASSERT_EQ(fMessages.size(), 2);
    EXPECT_TRUE(fMessages[1].startsWith(QString::fromUtf8("Nicht abspielbar, übersprungen:\n\n/m/t1.mp3")))
        << fMessages[1].toStdString();

    // 8000 samples at 8000 Hz make a 1 s recording. The button and label texts come from Messages
    // before and after it.
    const QString path = dir.path() + "/voice.wav";
    fFake->captured.sampleRate = 8000;
    fFake->captured.samples.assign(8000, 300);
    ASSERT_TRUE(fForm->StartRecordingTo(path));
    EXPECT_EQ(fForm->ButtonRec->text(), "Aufnahme beenden");
    EXPECT_EQ(fForm->LabelWait->text(), "Es wird aufgenommen ...");
    fForm->ButtonRecClick();
    EXPECT_EQ(fForm->ButtonRec->text(), "Aufnehmen ...");
    SetLangChangerForMessages(nullptr);
}

// Without a capture device, StartRecordingTo fails and reports a message naming the recording
// device. The existing item for that path keeps its place and its 9000 ms.
TEST_F(SoundListTest, RecordingWithoutACaptureDeviceReportsAndChangesNothing) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/voice.wav";
    fFake->lengths[path] = 9000;
    fForm->AddFiles({path});
    fFake->captureAvailable = false;
    EXPECT_FALSE(fForm->StartRecordingTo(path));
    EXPECT_FALSE(fForm->Recording());
    EXPECT_EQ(Items(), QStringList({path}));
    EXPECT_EQ(TotalSoundLength, 9000);
    EXPECT_EQ(fForm->ButtonRec->text(), "Record ...");
    ASSERT_EQ(fMessages.size(), 1);
    EXPECT_TRUE(fMessages[0].contains("recording device"));
}

TEST_F(SoundListTest, ThePlayButtonReopensTheFileFirst) {
    fForm->AddFiles({"/m/c.wav"});
    Select({0});
    // The player's play button is found by its object name "PlayButton".
    auto* play = fForm->MediaPlayer1->findChild<QAbstractButton*>("PlayButton");
    ASSERT_NE(play, nullptr);
    play->click();
    EXPECT_EQ(fForm->MediaPlayer1->Mode(), mpPlaying);
    // With every file unknown, a click after Stop reopens first. The failed open gives exactly one
    // message and no second one from the play.
    fFake->lengths.clear();
    fForm->MediaPlayer1->Stop();
    play->click();
    ASSERT_EQ(fMessages.size(), 1);
    EXPECT_TRUE(fMessages[0].startsWith("Error 275: "));
    EXPECT_EQ(fMessages.size(), 1) << "the failed open is reported once, not again by the play";
}

TEST_F(SoundListTest, ClosingTheWindowWhileRecordingKeepsTheRecording) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/memo.wav";
    fFake->captured.sampleRate = 8000;
    fFake->captured.samples.assign(8000, 1);
    ASSERT_TRUE(fForm->StartRecordingTo(path));
    // Rejecting the dialog mid-recording stops the recording and keeps it: 8000 samples at 8000 Hz
    // add 1000 ms.
    fForm->reject();
    EXPECT_FALSE(fForm->Recording());
    EXPECT_EQ(Items(), QStringList({path}));
    EXPECT_EQ(TotalSoundLength, 1000);
}

TEST(SoundListRealDevice, ThreeTracksPlayInOrderOnceInTheSynchronisedMode) {
    // SDL's dummy audio driver is chosen unless the environment already names one, so the test
    // needs no sound hardware.
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
    QStringList messages;
    TApplication::SetExceptionSink([&](const QString& m) { messages << m; });
    TotalSoundLength = 0;
    CurrentTrack = -1;
    MusicPlaying = true;
    Settings.SoundEnable = true;
    Settings.SoundSynhroMode = 1;
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        TPcmBuffer pcm;
        pcm.sampleRate = 22050;
        // The three files last about 150, 200 and 250 ms, each with its own constant sample value,
        // and their measured lengths add up to 600 ms.
        pcm.samples.assign(size_t(22050 * (150 + 50 * i) / 1000), int16_t(1000 * (i + 1)));
        files << dir.path() + QString("/t%1.wav").arg(i);
        ASSERT_TRUE(WriteWavFile(files.last(), pcm));
    }
    TFormSound form;
    form.AddFiles(files);
    ASSERT_EQ(TotalSoundLength, 150 + 200 + 250);
    // The track the list stands at once each play has ended and the window has taken its end, whatever
    // else the loaded machine did meanwhile.
    QList<int> tracks;
    // Each player notification records the track the list then stands at. Together with the value
    // after the first update, the expected record is 0, 1, 2 and back to 0 once the single
    // play-through closes the device.
    QObject::connect(form.MediaPlayer1, &TMediaPlayer::OnNotify, &form, [&] { tracks << CurrentTrack; });
    form.UpdateShowStateMusic();
    tracks << CurrentTrack;
    ASSERT_TRUE(WaitForEvent([&] { return form.MediaPlayer1->DeviceID() == 0; }));
    EXPECT_EQ(tracks, (QList<int>{0, 1, 2, 0}));
    EXPECT_TRUE(messages.isEmpty());
    // Settings and the exception sink are global, so both are restored before other tests run.
    Settings.SoundSynhroMode = 0;
    TApplication::SetExceptionSink(nullptr);
}
