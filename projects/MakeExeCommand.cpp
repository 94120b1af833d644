// The project manager's "Make EXE, SCR" command around the package writer: the save dialog, the job held
// still while it writes (Esc stops it), the completion sound and the closing question.
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <optional>

#include "platform/core/Application.h"
#include "platform/core/DesktopOpen.h"
#include "platform/core/Errors.h"
#include "platform/core/Paths.h"
#include "platform/core/PlainText.h"
#include "projects/LongJob.h"
#include "projects/PackageWriter.h"
#include "projects/ProjectFile.h"
#include "projects/UnitProject1.h"
#include "show/LangChanger.h"
#include "show/MainWindowLink.h"
#include "show/SettingsStore.h"
#include "show/UnitSound.h"
#include "widgets/WindowModes.h"

namespace {
// The folder the last show was made into in this run, where the save dialog opens next.
QString& LastPackageFolder() {
    // One per process, shared by every call in this run; it stays empty until a target is first
    // chosen.
    static QString folder;
    return folder;
}

QString PackageStartFolder() {
    return FileDialogStartFolder(LastPackageFolder(), TDialogFiles::Pictures);
}
} // namespace

// Each hook in ui is optional: without it a plain Qt dialog, message box or the shared completion
// sound is used. Marquee(true) comes only after a target is chosen and Marquee(false) before any
// message, so the messages appear with the dialog usable again.
void MakeExeFromProjectManager(const std::vector<TPackageRow>& rows, const QStringList& sounds,
                               const TMakeExeUi& ui) {
    auto information = [&](const QString& caption, const QString& text) {
        if (ui.ShowInformation)
            ui.ShowInformation(caption, text);
        else
            ShowMessageBox(ui.Parent, QMessageBox::Information, caption, text);
    };
    // With no rows nothing is asked and the settings are left as they are.
    if (rows.empty()) {
        information(TranslateMessage(QStringLiteral("Information")),
                    TranslateMessage(QStringLiteral("The slide show project contains NO FILES.")) + u'\n' +
                        TranslateMessage(QStringLiteral("Please add files.")));
        return;
    }
    // Folder monitoring is switched off before the dialog and is not turned back on here.
    Settings.FolderMonitor = false;
    const QString defaultExt = QStringLiteral("exe");
    // The hook gets caption|pattern pairs; the Qt dialog below gets the same two filters in its
    // own "caption (pattern)" form, and a name typed without suffix gets ".exe".
    const QString filter =
        QStringLiteral("Executable Slide Show Project (EXE)|*.exe|ScreenSaver (SCR)|*.scr");
    QString target;
    if (ui.AskTarget) {
        target = ui.AskTarget(defaultExt, filter);
    } else {
        QFileDialog dialog(ui.Parent, QString(), PackageStartFolder());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters({QStringLiteral("Executable Slide Show Project (EXE) (*.exe)"),
                               QStringLiteral("ScreenSaver (SCR) (*.scr)")});
        dialog.setDefaultSuffix(defaultExt);
        if (ExecModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            target = dialog.selectedFiles().first();
    }
    // A cancelled dialog ends the command before anything is written.
    if (target.isEmpty()) return;
    // Remembered even when the writing below fails.
    LastPackageFolder() = QFileInfo(target).absolutePath();

    if (ui.Marquee) ui.Marquee(true);
    TPackageJob job;
    job.TargetPath = target;
    job.TemplatePath = ui.TemplatePath;
    job.Rows = rows;
    job.Sounds = sounds;
    // A false Poll stops the writer between pictures; Progress gets percentages and Preview each
    // stored picture.
    const TPackageResult result = WriteSlidePackage(job, {ui.Poll, ui.Progress, ui.Preview});
    if (result.Ok && ui.Completed) ui.Completed();
    // The bar is reset whether the writing succeeded or not.
    if (ui.Progress) ui.Progress(0);
    if (ui.Marquee) ui.Marquee(false);
    if (!result.Ok) {
        if (ui.ShowError)
            ui.ShowError(result.Error);
        else
            ShowMessageBox(ui.Parent, QMessageBox::Critical, QApplication::applicationName(), result.Error);
        return;
    }

    // The show was made; the pictures that could not be read are named one per line.
    if (!result.LeftOut.isEmpty())
        information(TranslateMessage(QStringLiteral("Information")),
                    TranslateMessage(QStringLiteral(
                        "These pictures could not be read and were left out of the slide show:")) +
                        QStringLiteral("\n\n") + result.LeftOut.join(u'\n'));

    // The same test as PlayCompletionSound(owner), here routed through the PlaySound hook when one
    // is given.
    const QString sound = Paths::ProgramFolder() + Settings.ProcessCompletedSound;
    if (!Settings.ProcessCompletedSound.isEmpty() && QFileInfo(sound).isFile()) {
        if (ui.PlaySound)
            ui.PlaySound(sound);
        else
            PlayCompletionSound(ui.Parent, sound);
    }
    const QString caption = TranslateMessage(QStringLiteral("Process is completed."));
    const QString question = TranslateMessage(QStringLiteral("Would you like to open Output folder?"));
    const bool yes = ui.AskYesNo ? ui.AskYesNo(caption, question)
                                 : ShowMessageBox(ui.Parent, QMessageBox::Question, caption, question,
                                                  QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    if (!yes) return;
    const QString folder = QFileInfo(target).absolutePath();
    if (ui.OpenFolder) {
        ui.OpenFolder(folder);
        return;
    }
    // The callback takes copies of the error hook and the folder, and a QPointer to the parent, so
    // it needs nothing of ui; a parent deleted by then leaves the warning without one.
    auto showError = ui.ShowError;
    QPointer<QWidget> parent = ui.Parent;
    OpenWithDesktop(folder, [showError, parent, folder](const QString& reason) {
        const QString text = TranslateMessage(QStringLiteral("The folder cannot be opened:")) +
                             QLatin1Char(' ') + folder + QStringLiteral("\n") + reason;
        if (showError)
            showError(text);
        else
            QMessageBox::warning(parent, QApplication::applicationName(), text);
    });
}

void RegisterMakeExeCommand(const QString& templatePath) {
    RegisterProjectOutput(TProjectOutput::MakeExe, [templatePath](TFormProjectNew& form) {
        // Another long job is running: the command does nothing.
        if (TLongJobGuard::Running()) return;
        std::vector<TPackageRow> rows;
        for (const TProjectRow& row : form.Rows())
            rows.push_back({row.Path, RotationCodeFromIndex(row.ImageIndex), row.Transition,
                            IntervalMsFromSecondsText(row.Interval).toInt()});
        const QStringList sounds = FormSound ? FormSound->SoundList() : QStringList();

        // The guard lives only from Marquee(true) to Marquee(false) inside
        // MakeExeFromProjectManager; the lambdas below capture it and form by reference, so they
        // are valid only during that call.
        std::optional<TLongJobGuard> guard;
        TMakeExeUi ui;
        ui.Parent = &form;
        ui.TemplatePath = templatePath;
        // SaveDialog1 is shared with the project's own Save, so its start folder is cleared again
        // after use; the chosen name is returned, or an empty string on cancel.
        ui.AskTarget = [&form](const QString& defaultExt, const QString& filter) {
            form.SaveDialog1.DefaultExt = defaultExt;
            form.SaveDialog1.Filter = filter;
            form.SaveDialog1.FileName.clear();
            // The project's own Save keeps its start: the dialog is shared.
            form.SaveDialog1.InitialDir = PackageStartFolder();
            const bool chosen = form.ExecuteSaveDialog();
            form.SaveDialog1.InitialDir.clear();
            return chosen ? form.SaveDialog1.FileName : QString();
        };
        ui.Marquee = [&](bool on) {
            if (on)
                guard.emplace(&form);
            else
                guard.reset();
        };
        ui.Completed = [&] {
            // Called only when the writer reports success, so the status shows "Completed" when
            // the guard ends.
            if (guard) guard->SetCompleted();
        };
        // False when the guard is missing or did not start, which stops the writer at its next
        // row.
        ui.Poll = [&] { return guard && guard->Started() && guard->Poll(); };
        // The writer's percentage goes to ProgressBar1, apart from the bar the guard shows.
        ui.Progress = [&form](int percent) { form.ProgressBar1->setValue(percent); };
        // Each stored picture's preview is copied into the image view and shown.
        ui.Preview = [&form](const TIEBitmap& picture) {
            form.ImageView1->IEBitmap().Assign(picture);
            form.ImageView1->Update();
        };
        ui.ShowError = [](const QString& error) { TApplication::ShowException(error); };
        ui.ShowInformation = [&form](const QString& caption, const QString& text) {
            ProjectMessage(&form, TProjectMessageKind::Information, caption, text);
        };
        ui.AskYesNo = [&form](const QString& caption, const QString& text) {
            return ProjectMessage(&form, TProjectMessageKind::Question, caption, text) == QMessageBox::Yes;
        };
        MakeExeFromProjectManager(rows, sounds, ui);
    });
}
