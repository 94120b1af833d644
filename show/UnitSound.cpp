// The sound play list window and the play list's advance from track to track.
#include "show/UnitSound.h"

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "platform/core/Application.h"
#include "platform/media/MediaErrors.h"
#include "show/LangChanger.h"
#include "show/MainWindowLink.h"
#include "show/SettingsStore.h"
#include "show/SlideShow.h"
#include "ui_TFormSound.h"
#include "widgets/WindowModes.h"

TFormSound* FormSound = nullptr;
// The sum of the lengths that list items added. Deleting or replacing an item subtracts its stored
// length. The caption divides the total by 1000 and labels it "sec", so 125400 shows as "125 sec".
int TotalSoundLength = 0;
// -1 means no play-list track is chosen yet. UpdateShowStateMusic then starts from 0, and
// OkBtnClick sets it back to -1.
int CurrentTrack = -1;
// While false, the end-of-track notification does not advance to the next track.
bool MusicPlaying = true;

namespace {
// Each item keeps the length it added to TotalSoundLength, so that deleting it takes back exactly that, even
// when its file has gone since.
constexpr int kLengthRole = Qt::UserRole + 1;

// A file dialog's filter: each description in the user's language, then its patterns.
QString FileFilter(const QList<QPair<const char*, const char*>>& entries) {
    // Each entry becomes "description (patterns)", and the entries are joined with ";;". For
    // example, {"WAV files", "*.wav"} gives "WAV files (*.wav)" with the description translated.
    QStringList parts;
    for (const auto& [description, patterns] : entries)
        parts << TranslateMessage(QString::fromLatin1(description)) + QStringLiteral(" (") +
                     QString::fromLatin1(patterns) + u')';
    return parts.join(QStringLiteral(";;"));
}
} // namespace

TFormSound::TFormSound(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::TFormSound>()) {
    ui->setupUi(this);
    ListView1 = ui->ListView1;
    MediaPlayer1 = ui->MediaPlayer1;
    ButtonAdd = ui->ButtonAdd;
    ButtonDelete = ui->ButtonDelete;
    BtnUp = ui->BtnUp;
    BtnDown = ui->BtnDown;
    ButtonRec = ui->ButtonRec;
    OkBtn = ui->OkBtn;
    LabelWait = ui->LabelWait;
    // Runs only while recording: every 500 ms it toggles LabelWait (see Timer1Timer).
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    LabelWait->hide();

    connect(ButtonAdd, &QPushButton::clicked, this, &TFormSound::ButtonAddClick);
    connect(ButtonDelete, &QPushButton::clicked, this, &TFormSound::ButtonDeleteClick);
    connect(BtnUp, &QPushButton::clicked, this, &TFormSound::BtnUpClick);
    connect(BtnDown, &QPushButton::clicked, this, &TFormSound::BtnDownClick);
    connect(ButtonRec, &QPushButton::clicked, this, &TFormSound::ButtonRecClick);
    connect(OkBtn, &QPushButton::clicked, this, &TFormSound::OkBtnClick);
    connect(Timer1, &QTimer::timeout, this, &TFormSound::Timer1Timer);
    connect(MediaPlayer1, &TMediaPlayer::OnClick, this, &TFormSound::MediaPlayer1Click);
    connect(MediaPlayer1, &TMediaPlayer::OnNotify, this, &TFormSound::MediaPlayer1Notify);
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                // Selection changes made through SelectProgrammatically or item deletion raise
                // fSelectGuard, so they do not open the item's file in the player.
                if (fSelectGuard > 0) return;
                // Deselections first, so that the item the user just picked is the one left open.
                for (const QModelIndex& i : deselected.indexes())
                    ListView1SelectItem(ListView1->item(i.row()), false);
                for (const QModelIndex& i : selected.indexes())
                    ListView1SelectItem(ListView1->item(i.row()), true);
            });
}

TFormSound::~TFormSound() = default;

void TFormSound::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFormSound::reject() {
    // Closing the window while recording ends the recording the way "Stop Rec" does, so it is not lost.
    if (fRecording) ButtonRecClick();
    QDialog::reject();
}

void TFormSound::Report(const QString& text) {
    TApplication::ShowException(text);
}

QStringList TFormSound::SoundList() const {
    QStringList paths;
    // The paths in display order, which is the play order OpenPlayListTrack follows.
    for (int i = 0; i < ListView1->count(); ++i) paths << ListView1->item(i)->text();
    return paths;
}

int TFormSound::ItemLength(const QListWidgetItem* item) {
    // A null item counts as length 0.
    return item ? item->data(kLengthRole).toInt() : 0;
}

void TFormSound::UpdateCaption(bool emptinessRule) {
    // With the rule on, an empty list forces the total to 0 so nothing stale is left. Callers pass
    // false where the total must be shown as it stands.
    if (emptinessRule && ListView1->count() == 0) TotalSoundLength = 0;
    setWindowTitle(TranslateMessage(QStringLiteral("Sound Playback")) + QStringLiteral(" :: ") +
                   QString::number(TotalSoundLength / 1000) + u' ' + TranslateMessage(QStringLiteral("sec")));
}

void TFormSound::FormShow() {
    UpdateCaption(false);
    OkBtn->setEnabled(true);
}

// Returns -1 and fills error when the player raises EMCIDeviceError. The device is closed
// afterwards in either case, so the player holds no file when this returns.
int TFormSound::SoundLength(const QString& path, QString& error) {
    MediaPlayer1->SetFileName(path);
    int length = -1;
    try {
        MediaPlayer1->Open();
        length = MediaPlayer1->Length();
    } catch (const EMCIDeviceError& e) {
        error = e.BoxText();
    }
    if (MediaPlayer1->DeviceID() != 0) MediaPlayer1->Close();
    return length;
}

QListWidgetItem* TFormSound::AppendItem(const QString& path, int length) {
    auto* item = new QListWidgetItem(path, ListView1);
    item->setData(kLengthRole, length);
    return item;
}

void TFormSound::SelectProgrammatically(QListWidgetItem* item, bool selected) {
    ++fSelectGuard;
    item->setSelected(selected);
    --fSelectGuard;
}

void TFormSound::ButtonAddClick() {
    // The player is closed before the dialog opens, so any open file is released.
    if (MediaPlayer1->DeviceID() != 0) MediaPlayer1->Close();
    QFileDialog dialog(this, QString(), FileDialogStartFolder(fAddFolder, TDialogFiles::Music),
                       FileFilter({{"Sound files (wav, mp3 , mid)", "*.wav *.WAV *.MP3 *.mp3 *.mid *.MID"},
                                   {"WAV files", "*.wav *.WAV"},
                                   {"MP3 files", "*.MP3 *.mp3"},
                                   {"MID files", "*.mid *.MID"},
                                   {"All files", "*"}}));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    const QStringList chosen =
        ExecModal(dialog) == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
    if (chosen.isEmpty()) {
        UpdateCaption();
        return;
    }
    // The first chosen path is kept, so the next dialog starts from its folder.
    fAddFolder = chosen.first();
    AddFiles(chosen);
}

void TFormSound::AddFiles(const QStringList& paths) {
    // A blank at either end belongs to the file name: paths are taken as they are.
    QStringList sorted = paths;
    // A case-blind stable sort: names that differ only in letter case keep their given order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QStringList failures, otherTypes;
    for (const QString& path : sorted) {
        // Duplicates are found by exact, case-sensitive text, so "A.wav" and "a.wav" can both be
        // listed.
        if (!ListView1->findItems(path, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty()) continue;
        // A project file knows its sound lines by these extensions only: any other sound would come back from
        // a saved project as a slide.
        if (!IsSoundFile(path)) {
            otherTypes << path;
            continue;
        }
        QString error;
        const int length = SoundLength(path, error);
        if (length < 0) {
            failures << path + QStringLiteral("\n") + error;
            continue;
        }
        AppendItem(path, length);
        TotalSoundLength += length;
    }
    // The caption is updated before the reports, so the new total is visible while the messages
    // are open.
    UpdateCaption();
    if (!otherTypes.isEmpty())
        Report(TranslateMessage(
                   QStringLiteral("Only WAV, MP3 and MIDI files (.wav, .mp3, .mid) can be kept in the "
                                  "sound list; these files were not added:")) +
               QStringLiteral("\n\n") + otherTypes.join(QStringLiteral("\n")));
    if (!failures.isEmpty())
        Report(TranslateMessage(QStringLiteral("These files cannot be played and were not added:")) +
               QStringLiteral("\n\n") + failures.join(QStringLiteral("\n\n")));
}

// Unlike AddFiles, there is no duplicate or extension check here. On failure, the reason goes to
// *error when error is given, otherwise into a message box.
bool TFormSound::AddSoundLine(const QString& path, QString* error) {
    QString reason;
    const int length = SoundLength(path, reason);
    if (length < 0) {
        if (error)
            *error = reason;
        else
            Report(path + QStringLiteral("\n") + reason);
        return false;
    }
    AppendItem(path, length);
    TotalSoundLength += length;
    return true;
}

void TFormSound::ButtonDeleteClick() {
    // Runs from the bottom up, so removing a row does not shift the rows still to be visited.
    for (int i = ListView1->count() - 1; i >= 0; --i) {
        QListWidgetItem* item = ListView1->item(i);
        if (!item->isSelected()) continue;
        TotalSoundLength -= ItemLength(item);
        // The item is deselected, and taken out under the guard, so the selection slot does not
        // open a neighbour's file.
        SelectProgrammatically(item, false);
        ++fSelectGuard;
        delete ListView1->takeItem(i);
        --fSelectGuard;
    }
    if (MediaPlayer1->DeviceID() != 0) MediaPlayer1->Close();
    UpdateCaption();
}

void TFormSound::BtnUpClick() {
    // Captions and lengths are swapped instead of the items, so the item objects stay in their
    // rows. Going top-down moves a selected block as a whole: with rows 1 and 2 selected, row 1
    // swaps with 0, then row 2 swaps with 1, leaving rows 0 and 1 selected. Row 0 is never moved.
    for (int i = 1; i < ListView1->count(); ++i) {
        QListWidgetItem* upper = ListView1->item(i - 1);
        QListWidgetItem* item = ListView1->item(i);
        if (!item->isSelected()) continue;
        // Each item's length travels with its caption; the total stays as it is.
        const QString text = upper->text();
        upper->setText(item->text());
        item->setText(text);
        const QVariant length = upper->data(kLengthRole);
        upper->setData(kLengthRole, item->data(kLengthRole));
        item->setData(kLengthRole, length);
        SelectProgrammatically(upper, true);
        SelectProgrammatically(item, false);
    }
    ListView1->setFocus();
}

void TFormSound::BtnDownClick() {
    // The mirror of BtnUpClick. It runs bottom-up, so a selected block moves down together, and
    // the last row is never moved.
    for (int i = ListView1->count() - 2; i >= 0; --i) {
        QListWidgetItem* item = ListView1->item(i);
        QListWidgetItem* lower = ListView1->item(i + 1);
        if (!item->isSelected()) continue;
        const QString text = lower->text();
        lower->setText(item->text());
        item->setText(text);
        const QVariant length = lower->data(kLengthRole);
        lower->setData(kLengthRole, item->data(kLengthRole));
        item->setData(kLengthRole, length);
        SelectProgrammatically(lower, true);
        SelectProgrammatically(item, false);
    }
    ListView1->setFocus();
}

// Called for deselected items first, then for selected ones. The file opened last is the one the
// user picked. Notification is switched off so that MediaPlayer1Notify does not advance the play
// list while the user is previewing.
void TFormSound::ListView1SelectItem(QListWidgetItem* item, bool /*selected*/) {
    if (!item) return;
    MediaPlayer1->SetAutoEnable(true);
    if (MediaPlayer1->DeviceID() != 0) MediaPlayer1->Close();
    MediaPlayer1->SetFileName(item->text());
    MediaPlayer1->SetNotify(false);
    try {
        MediaPlayer1->Open();
    } catch (const EMCIDeviceError& e) {
        Report(e.BoxText());
    }
}

void TFormSound::MediaPlayer1Click(TMPBtnType button, bool& doDefault) {
    if (button == btPlay) {
        try {
            // Play first reopens the file set by the last selection.
            MediaPlayer1->Open();
        } catch (const EMCIDeviceError& e) {
            Report(e.BoxText());
            // Nothing is open to play: the play itself would only fail again.
            doDefault = false;
        }
    }
    UpdateCaption();
}

bool TFormSound::OpenPlayListTrack(bool advanceFirst, QStringList& skipped) {
    const int count = ListView1->count();
    // Tries at most count tracks, wrapping from the last to 0. For example, with count 3 and
    // CurrentTrack 2, advancing gives 0. Each track that fails to open is added to skipped and the
    // next one is tried. With an empty list, it returns false at once.
    for (int attempt = 0; attempt < count; ++attempt) {
        if (advanceFirst || attempt > 0) {
            CurrentTrack = CurrentTrack >= count - 1 ? 0 : CurrentTrack + 1;
            if (MediaPlayer1->DeviceID() != 0) MediaPlayer1->Close();
            // In the music-synchronised mode the play list plays once.
            if (Settings.SoundSynhroMode != 0 && CurrentTrack == 0) return false;
        }
        // When advanceFirst is false on the first attempt, CurrentTrack must already be a valid
        // row.
        const QString path = ListView1->item(CurrentTrack)->text();
        MediaPlayer1->SetFileName(path);
        try {
            MediaPlayer1->Open();
            return true;
        } catch (const EMCIDeviceError& e) {
            skipped << path + QStringLiteral("\n") + e.BoxText();
        }
    }
    return false;
}

void TFormSound::ReportSkipped(const QStringList& skipped) {
    if (skipped.isEmpty()) return;
    Report(TranslateMessage(QStringLiteral("These sound files cannot be played and were skipped:")) +
           QStringLiteral("\n\n") + skipped.join(QStringLiteral("\n\n")));
}

void TFormSound::MediaPlayer1Notify() {
    // When EndOfTrackHook is set, it alone handles the notification, and the play list is not
    // advanced.
    if (EndOfTrackHook) {
        EndOfTrackHook();
        return;
    }
    if (!MusicPlaying || MediaPlayer1->DeviceID() == 0) return;
    const int count = ListView1->count();
    // The play list advances only once the position has reached the length, that is, at a real
    // track end.
    if (count < 1 || MediaPlayer1->Position() < MediaPlayer1->Length()) return;
    QStringList skipped;
    if (OpenPlayListTrack(true, skipped)) {
        MediaPlayer1->SetNotify(true);
        // A one-track list is only reopened here; the show-state update replays it at the next slide.
        if (count > 1) MediaPlayer1->Play();
    }
    ReportSkipped(skipped);
}

void TFormSound::UpdateShowStateMusic() {
    const int count = ListView1->count();
    // The first call after a reset starts the play list at track 0. If sound is off, the opened
    // track is only kept open, or closed when it is already playing.
    if (count > 0 && CurrentTrack == -1) {
        CurrentTrack = 0;
        if (MediaPlayer1->DeviceID() != 0) MediaPlayer1->Close();
        QStringList skipped;
        if (OpenPlayListTrack(false, skipped)) {
            MediaPlayer1->SetNotify(true);
            if (Settings.SoundEnable)
                MediaPlayer1->Play();
            else if (MediaPlayer1->Mode() == mpPlaying)
                MediaPlayer1->Close();
        }
        ReportSkipped(skipped);
    } else if (count == 1 && MediaPlayer1->Mode() == mpStopped && Settings.SoundEnable) {
        MediaPlayer1->Play();
    }
}

void TFormSound::OkBtnClick() {
    if (MediaPlayer1->Mode() == mpPlaying) MediaPlayer1->Stop();
    // Confirming a non-empty list switches sound on in the settings.
    if (ListView1->count() >= 1) Settings.SoundEnable = true;
    if (MediaPlayer1->DeviceID() != 0) MediaPlayer1->Close();
    // Resetting to -1 makes the next UpdateShowStateMusic start again from the first track.
    CurrentTrack = -1;
    accept();
}

void TFormSound::ButtonRecClick() {
    // The same button starts recording (after asking for a file) and, on the next click, stops it.
    if (!fRecording) {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("wav"));
        dialog.setNameFilter(FileFilter({{"WAV files", "*.wav"}}));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        StartRecordingTo(dialog.selectedFiles().first());
        return;
    }
    try {
        MediaPlayer1->Stop();
    } catch (const EMCIDeviceError& e) {
        Report(e.BoxText());
    }
    fRecording = false;
    Timer1->stop();
    MediaPlayer1->show();
    LabelWait->hide();
    ButtonRec->setText(TranslateMessage(QStringLiteral("Record ...")));
    OkBtn->setEnabled(true);
    // The recording is saved and appended with its length. A device error here is reported, and
    // the file is not added.
    try {
        MediaPlayer1->Save();
        const int length = MediaPlayer1->Length();
        AppendItem(MediaPlayer1->FileName(), length);
        TotalSoundLength += length;
    } catch (const EMCIDeviceError& e) {
        Report(MediaPlayer1->FileName() + QStringLiteral("\n") + e.BoxText());
    }
    // The device is closed, so the player holds no file after recording ends.
    if (MediaPlayer1->DeviceID() != 0) MediaPlayer1->Close();
    UpdateCaption();
}

bool TFormSound::StartRecordingTo(const QString& fileName) {
    // Returns false when a recording is already running or the device refuses to start. In those
    // cases the list and total are unchanged.
    if (fRecording) return false;
    if (MediaPlayer1->DeviceID() != 0) MediaPlayer1->Close();
    MediaPlayer1->SetFileName(fileName);
    try {
        MediaPlayer1->StartRecording();
    } catch (const EMCIDeviceError& e) {
        // Nothing was touched: the list and the file stay as they were.
        Report(fileName + QStringLiteral("\n") + e.BoxText());
        return false;
    }
    // The file is being replaced: its old item goes, with the length it added.
    for (int i = ListView1->count() - 1; i >= 0; --i) {
        if (ListView1->item(i)->text() != fileName) continue;
        TotalSoundLength -= ItemLength(ListView1->item(i));
        ++fSelectGuard;
        delete ListView1->takeItem(i);
        --fSelectGuard;
    }
    // The total is shown as it stands, without the empty-list reset.
    UpdateCaption(false);
    fRecording = true;
    Timer1->start();
    ButtonRec->setText(TranslateMessage(QStringLiteral("Stop Rec")));
    MediaPlayer1->hide();
    LabelWait->setText(TranslateMessage(QStringLiteral("Recording ...")));
    LabelWait->setEnabled(true);
    LabelWait->show();
    // OK is disabled until recording stops, so the window cannot be confirmed mid-recording.
    OkBtn->setEnabled(false);
    return true;
}

void TFormSound::Timer1Timer() {
    // Each 500 ms tick toggles the label's enabled state, making "Recording ..." blink.
    LabelWait->setEnabled(!LabelWait->isEnabled());
}
