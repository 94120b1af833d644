// The replace dialog of a move or copy.
#include "browser/UnitFileReplace.h"

#include <QFileInfo>
#include <QFontMetrics>

#include "browser/FileTexts.h"
#include "platform/core/Paths.h"
#include "platform/core/PlainText.h"
#include "show/LangChanger.h"
#include "show/MainWindowLink.h"
#include "show/SettingsStore.h"
#include "ui_TFormFileReplace.h"
#include "widgets/StandardDialogs.h"
#include "widgets/WindowModes.h"

namespace {

// The folder labels are shortened in the middle to this width, so both ends of a long path stay readable.
constexpr int kPathWidth = 250;
// The pictures are decoded no larger than needed for views of about this size.
const QSize kPictureBox(480, 360);

// Shows a file's picture in a view and returns its size text: width x height and the file size, or the
// file size alone when the file holds no picture that can be read.
QString ShowFile(TImageView* view, const QString& path) {
    TImageIO io;
    io.AdjustOrientation = true;
    QString error;
    const bool loaded = io.LoadFromFile(path, view->IEBitmap(), &error, kPictureBox, TDecodeBound::FitInside);
    if (!loaded) view->IEBitmap().Clear();
    view->SetFitMode(true, true);
    view->Update();
    view->Fit();
    const QString size = FileSizeText(QFileInfo(path).size());
    if (!loaded) return size;
    const QSize shown = ShownPictureSize(io.Params);
    return QStringLiteral("%1x%2, ").arg(shown.width()).arg(shown.height()) + size;
}

// A reason, which also stands in lists after a file's name, shown on its own.
QString Sentence(const QString& reason) {
    return reason.left(1).toUpper() + reason.mid(1) + QLatin1Char('.');
}

} // namespace

TFormFileReplace::TFormFileReplace(QWidget* owner)
    : QDialog(owner), ui(std::make_unique<Ui::TFormFileReplace>()) {
    ui->setupUi(this);
    GroupBox1 = ui->GroupBox1;
    GroupBox2 = ui->GroupBox2;
    PathNew = ui->PathNew;
    SizeNew = ui->SizeNew;
    FileNameNew = ui->FileNameNew;
    PathOld = ui->PathOld;
    SizeOld = ui->SizeOld;
    FileNameOld = ui->FileNameOld;
    ImageView1 = ui->ImageView1;
    ImageView2 = ui->ImageView2;
    Edit1 = ui->Edit1;
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;
    BitBtn3 = ui->BitBtn3;
    BitBtn4 = ui->BitBtn4;
    BitBtn5 = ui->BitBtn5;
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    for (TImageView* view : {ImageView1, ImageView2}) view->SetBackground(palette().color(QPalette::Dark));
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { done(mrAll); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { done(mrIgnore); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TFormFileReplace::~TFormFileReplace() = default;

void TFormFileReplace::Fill(const TReplaceQuestion& question) {
    fTargetFolder = Paths::ExtractFilePath(question.Target);
    const QFontMetrics metrics(font());
    SetPlainText(PathOld,
                 metrics.elidedText(QFileInfo(question.Source).absolutePath(), Qt::ElideMiddle, kPathWidth));
    SetPlainText(PathNew,
                 metrics.elidedText(QFileInfo(question.Target).absolutePath(), Qt::ElideMiddle, kPathWidth));
    SetPlainText(FileNameOld, QFileInfo(question.Source).fileName());
    SetPlainText(FileNameNew, QFileInfo(question.Target).fileName());
    SetPlainText(SizeOld, ShowFile(ImageView1, question.Source));
    SetPlainText(SizeNew, ShowFile(ImageView2, question.Target));
    Edit1->setText(question.NewName);
    // Typing a name and pressing Return renames; OK must be chosen on purpose.
    Edit1->setFocus();
    Edit1->selectAll();
    // Over a file this command wrote itself only renaming, skipping and cancelling are offered.
    BitBtn2->setEnabled(question.MayOverwrite);
    BitBtn3->setEnabled(question.MayOverwrite);
}

void TFormFileReplace::BitBtn1Click() {
    const QString problem = NewNameProblem(fTargetFolder, Edit1->text());
    if (problem.isEmpty()) {
        done(mrRetry);
        return;
    }
    ShowModalMessage(this, QMessageBox::Warning, MainWindowTitle(), Sentence(problem));
    Edit1->setFocus();
}

void TFormFileReplace::reject() {
    done(mrCancel);
}

TReplaceAnswer AskReplace(QWidget* owner, const TReplaceQuestion& question) {
    if (!question.Problem.isEmpty())
        ShowModalMessage(owner, QMessageBox::Warning, MainWindowTitle(), Sentence(question.Problem));
    TFormFileReplace form(owner);
    TranslateDialog(&form, Settings.Language);
    form.Fill(question);
    const int result = ExecModal(form);
    return {result, form.Edit1->text()};
}
