// The browser window's file commands: rename, move, copy, delete, e-mail and information on the grid's
// selection, each ending with one message that names every file left as it was and why.
#include <QFileInfo>
#include <QPointer>
#include <algorithm>

#include "browser/FileOperations.h"
#include "browser/FileTexts.h"
#include "browser/UnitBrowse.h"
#include "browser/UnitFileReplace.h"
#include "browser/UnitInfo.h"
#include "browser/UnitMoveCopy.h"
#include "browser/UnitRename.h"
#include "platform/core/DesktopOpen.h"
#include "platform/core/FileOps.h"
#include "show/LangChanger.h"
#include "show/MainWindowLink.h"
#include "show/SettingsStore.h"
#include "widgets/StandardDialogs.h"
#include "widgets/WindowModes.h"

namespace {

// The selected entries in grid order.
QList<TFileEntry> SelectedEntries(const TImageMView& grid) {
    QList<TFileEntry> entries;
    for (int i : grid.MultiSelectedImages())
        entries << TFileEntry{grid.ImageFileName(i), grid.ImageBottomText(i)};
    return entries;
}

} // namespace

void TFormBrowse::ShowFileFailures(const QString& heading, const QList<TFileFailure>& failures) {
    if (failures.isEmpty()) return;
    ShowModalMessage(this, QMessageBox::Warning, MainWindowTitle(), FailureMessage(heading, failures));
}

void TFormBrowse::AfterFileCommand(const QList<QPair<QString, QString>>& moved, const QStringList& deleted) {
    // The place of the entry the command was given on, before the grid is filled again.
    const int place = ImageMView1->SelectedImage();
    bool previewMoved = false;
    for (const auto& [from, to] : moved) {
        if (!Preview.FileName().isEmpty() && Preview.FileName() == from) {
            Preview.Follow(to);
            previewMoved = true;
        }
        for (QString& favorite : FavoritesList)
            if (favorite == from) favorite = to;
    }
    if (!Preview.FileName().isEmpty() && deleted.contains(Preview.FileName())) ClearPreview();
    if (previewMoved && !StatusPanel2->text().isEmpty()) {
        TImageIO header;
        QString error;
        if (header.ReadParams(Preview.FileName(), &error))
            StatusPanel2->setText(
                PictureStatusText(Preview.FileName(), header.Params, QFileInfo(Preview.FileName()).size()));
    }

    if (!fListedFolder.isEmpty()) {
        QString error;
        if (ListImageFiles(fListedFolder, FolderImageList, &error))
            FolderImageList = SortedList(FolderImageList, TSortKind(SortKind), SortDescending, &SortKeyList);
        else
            StatusPanel2->setText(error);
    }
    FillGrid(true);
    // The selection and the preview agree again, so that the next command acts on the picture shown: the
    // preview's file keeps its cell (a renamed file under its new name); when it has left the grid, the cell
    // now at the place of the entry the command was given on is selected and shown.
    int selected = -1;
    for (int i = 0; i < ImageMView1->ImageCount() && !Preview.IsEmpty(); ++i)
        if (ImageMView1->ImageFileName(i) == Preview.FileName()) selected = i;
    const bool replacePreview = selected < 0;
    if (replacePreview && ImageMView1->ImageCount() > 0)
        selected = std::clamp(place, 0, ImageMView1->ImageCount() - 1);
    if (replacePreview && !PreviewReplaceGate()) {
        // The user keeps the preview of the file that left: then no cell is selected either.
        selected = -1;
    } else if (replacePreview && selected < 0) {
        ClearPreview();
    }
    if (selected >= 0)
        ImageMView1->SetSelectedImage(selected);
    else
        ImageMView1->DeselectAll();
    if (replacePreview && selected >= 0) {
        OpenCellInPreview(selected);
        return;
    }
    if (Preview.IsEmpty()) StatusPanel0->clear();
    if (!StatusPanel1->text().isEmpty()) SetSelectionPanel();
    PreviewImageIndex = selected;
    if (ImageMView1->SelectedImage() >= 0)
        EnableImageCommands();
    else
        DisableImageCommands();
}

void TFormBrowse::ItemRenameClick() {
    const int current = ImageMView1->SelectedImage();
    if (current < 0) return;
    const QString path = ImageMView1->ImageFileName(current);
    const QString name = ImageMView1->ImageBottomText(current);
    TFormRename dialog(this);
    TranslateDialog(&dialog, Settings.Language);
    dialog.EditOldName->setText(name);
    dialog.EditNewName->setText(name);
    if (ExecModal(dialog) != QDialog::Accepted) return;
    QString newPath, reason;
    if (!RenameInFolder(path, dialog.EditNewName->text(), &newPath, &reason)) {
        ShowFileFailures(QStringLiteral("This file was not renamed:"), {{path, reason}});
        return;
    }
    if (newPath != path) AfterFileCommand({{path, newPath}}, {});
}

void TFormBrowse::ItemMoveClick() {
    MoveOrCopy(true);
}

void TFormBrowse::ItemCopyClick() {
    MoveOrCopy(false);
}

void TFormBrowse::MoveOrCopy(bool move) {
    const QList<TFileEntry> entries = SelectedEntries(*ImageMView1);
    if (entries.isEmpty()) return;
    TFormMoveCopy dialog(this);
    TranslateDialog(&dialog, Settings.Language);
    dialog.setWindowTitle(
        TranslateMessage(move ? QStringLiteral("Move files") : QStringLiteral("Copy files")));
    const QString verb = move ? QStringLiteral("move") : QStringLiteral("copy");
    if (entries.size() == 1)
        dialog.Label1->setText(
            TranslateMessage(QStringLiteral("Where would you like to %1 the file").arg(verb)) +
            QStringLiteral(", ") + entries.first().Name + QStringLiteral(" ?"));
    else
        dialog.Label1->setText(
            TranslateMessage(QStringLiteral("Where would you like to %1 these").arg(verb)) +
            QLatin1Char(' ') + QString::number(entries.size()) + QLatin1Char(' ') +
            TranslateMessage(QStringLiteral("files")) + QStringLiteral(" ?"));
    const bool go = ExecModal(dialog) == QDialog::Accepted;
    // The history is written once the dialog has closed, whatever the answer.
    QString error;
    if (!dialog.SaveHistory(&error)) ShowModalMessage(this, QMessageBox::Warning, MainWindowTitle(), error);
    if (!go) return;

    const TMoveCopyOutcome outcome =
        MoveCopyFiles(entries, dialog.TargetFolder(), move,
                      [this](const TReplaceQuestion& q) { return AskReplace(this, q); });
    if (move) AfterFileCommand(outcome.Moved, {});
    ShowFileFailures(move ? QStringLiteral("These files were not moved:")
                          : QStringLiteral("These files were not copied:"),
                     outcome.Failures);
}

void TFormBrowse::ItemDeleteClick() {
    const QList<TFileEntry> entries = SelectedEntries(*ImageMView1);
    if (entries.isEmpty()) return;
    QStringList paths;
    for (const TFileEntry& entry : entries) paths << entry.Path;
    Translator(); // the messages below in the language of the settings
    if (ShowModalMessage(this, QMessageBox::Question, MainWindowTitle(), DeleteQuestion(paths),
                         QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Deleted for good, as the command always did: there is no waste basket to take them back from.
    QStringList deleted;
    QList<TFileFailure> failures;
    for (const QString& path : paths) {
        const FileOps::TResult r = FileOps::DeleteFile(path);
        if (r.Ok())
            deleted << path;
        else
            failures << TFileFailure{path, r.Reason};
    }
    AfterFileCommand({}, deleted);
    ShowFileFailures(QStringLiteral("These files were not deleted:"), failures);
}

void TFormBrowse::ItemEmailClick() {
    const QList<TFileEntry> entries = SelectedEntries(*ImageMView1);
    if (entries.isEmpty()) return;
    Translator(); // the messages below in the language of the settings
    const QString heading =
        TranslateMessage(QStringLiteral("The files cannot be handed to the mail program:"));
    // The mail program may report long after this command has returned, when the window may be gone.
    QPointer<TFormBrowse> self(this);
    MailWithDesktop(EmailArguments(entries), [self, heading](const QString& reason) {
        if (self)
            ShowModalMessage(self, QMessageBox::Warning, MainWindowTitle(),
                             heading + QLatin1Char('\n') + reason);
    });
}

void TFormBrowse::ItemInfoClick() {
    const int current = ImageMView1->SelectedImage();
    if (current < 0) return;
    const QString path = ImageMView1->ImageFileName(current);
    Translator(); // the messages below in the language of the settings
    const QFileInfo file(path);
    if (!file.exists()) {
        ShowModalMessage(this, QMessageBox::Warning, MainWindowTitle(),
                         TranslateMessage(QStringLiteral("This file no longer exists:")) + QLatin1Char(' ') +
                             path);
        return;
    }
    TImageIO header;
    QString error;
    if (!header.ReadParams(path, &error)) {
        ShowModalMessage(this, QMessageBox::Warning, MainWindowTitle(), error);
        return;
    }
    TFormInfo dialog(this);
    TranslateDialog(&dialog, Settings.Language);
    dialog.Fill(InfoTexts(path, header.Params, file.size(), file.lastModified()));
    ExecModal(dialog);
}
