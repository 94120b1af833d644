// The channels dialog.
#include "browser/UnitGetRGB.h"

#include <QFileInfo>

#include "browser/BrowseDialogs.h"
#include "platform/core/Application.h"
#include "platform/image/TImageIO.h"
#include "platform/image/TImageProc.h"
#include "show/LangChanger.h"
#include "ui_TFormGetRGB.h"
#include "widgets/StandardDialogs.h"
#include "widgets/WindowModes.h"

namespace {
// ".jpg" of "photo.jpg"; "" without an extension.
QString ExtensionOf(const QString& name) {
    // QFileInfo::suffix is the text after the last dot, so "archive.tar.gz" gives ".gz"; a name
    // with no dot gives an empty string, and the dot is only added when there is a suffix.
    const QString suffix = QFileInfo(name).suffix();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}
// The name without its extension.
QString WithoutExtension(const QString& name) {
    // Cuts off as many characters as the extension has, dot included: "photo.jpg" loses ".jpg" (4
    // of 9) and leaves "photo"; a name without an extension comes back whole.
    return name.left(name.size() - ExtensionOf(name).size());
}
} // namespace

// The suffix goes between the base name and the extension: "photo.jpg" with "_Red" gives
// "photo_Red.jpg", and "photo" with "_Red" gives "photo_Red".
QString ChannelName(const QString& sourceFileName, const QString& suffix) {
    return WithoutExtension(sourceFileName) + suffix + ExtensionOf(sourceFileName);
}

// The extension comes from the source, so the saved format follows it. For example, chosen
// "/tmp/out.png", source "photo.jpg" and "_Green" give "/tmp/out_Green.jpg". When the source has
// no extension, chosen's own is kept: "/tmp/out_Green.png".
QString ChannelNameForAll(const QString& chosen, const QString& sourceFileName, const QString& suffix) {
    const QString ext = ExtensionOf(sourceFileName);
    return WithoutExtension(chosen) + suffix + (ext.isEmpty() ? ExtensionOf(chosen) : ext);
}

// The public pointers are aliases of widgets made by setupUi. The dialog owns those widgets, while
// ui only owns the generated form object.
TFormGetRGB::TFormGetRGB(QWidget* owner) : QDialog(owner), ui(std::make_unique<Ui::TFormGetRGB>()) {
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ImageViewRed = ui->ImageViewRed;
    ImageViewGreen = ui->ImageViewGreen;
    ImageViewBlue = ui->ImageViewBlue;
    BitBtnSaveRed = ui->BitBtnSaveRed;
    BitBtnSaveGreen = ui->BitBtnSaveGreen;
    BitBtnSaveBlue = ui->BitBtnSaveBlue;
    BitBtn1 = ui->BitBtn1;
    BtnCancel = ui->BtnCancel;
    for (TImageView* view : {ImageViewRed, ImageViewGreen, ImageViewBlue})
        view->SetBackground(palette().color(QPalette::Dark));
    connect(BitBtnSaveRed, &QPushButton::clicked, this, [this] { BitBtnSaveRedClick(); });
    connect(BitBtnSaveGreen, &QPushButton::clicked, this, [this] { BitBtnSaveGreenClick(); });
    connect(BitBtnSaveBlue, &QPushButton::clicked, this, [this] { BitBtnSaveBlueClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // Cancel only rejects, so nothing is written unless a save button was used first.
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFormGetRGB::~TFormGetRGB() = default;

// Each view takes the channel at its own index (0 red, 1 green, 2 blue). The views are not
// repainted here; the first show fits and updates them.
void TFormGetRGB::SetPicture(const TIEBitmap& picture) {
    const std::array<TIEBitmap, 3> channels = TImageProc::ExtractChannels(picture);
    TImageView* const views[3] = {ImageViewRed, ImageViewGreen, ImageViewBlue};
    for (int c = 0; c < 3; ++c) views[c]->IEBitmap().Assign(channels[size_t(c)]);
}

// showEvent runs on every show, for instance after the dialog is restored. fShown limits the
// fitting to the first time, so a later show keeps the views as they were.
void TFormGetRGB::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!fShown) {
        fShown = true;
        FormShow();
    }
}

void TFormGetRGB::FormShow() {
    for (TImageView* view : {ImageViewRed, ImageViewGreen, ImageViewBlue}) {
        view->SetFitMode(true, true);
        view->Fit();
        view->Update();
    }
}

// Returns false when the user declines to replace an existing file or when the write fails. The
// error text from SaveToFile is shown before returning.
bool TFormGetRGB::WriteChannel(TImageView* view, const QString& path) {
    if (QFileInfo::exists(path) && !ConfirmReplace(this, path)) return false;
    QString error;
    if (!TImageIO().SaveToFile(path, view->IEBitmap(), &error)) {
        TApplication::ShowException(error);
        return false;
    }
    return true;
}

// The proposed name is stored before the save dialog opens. When the user cancels, ChannelFileName
// keeps that proposal, and nothing is written.
void TFormGetRGB::SaveChannel(TImageView* view, const QString& suffix) {
    ChannelFileName = ChannelName(SourceFileName, suffix);
    QString path = ChannelFileName;
    if (!AskSaveFile(this, QString::fromLatin1(PictureSaveFilter), path)) return;
    ChannelFileName = path;
    WriteChannel(view, path);
}

void TFormGetRGB::BitBtnSaveRedClick() {
    SaveChannel(ImageViewRed, QStringLiteral("_Red"));
}

void TFormGetRGB::BitBtnSaveGreenClick() {
    SaveChannel(ImageViewGreen, QStringLiteral("_Green"));
}

void TFormGetRGB::BitBtnSaveBlueClick() {
    SaveChannel(ImageViewBlue, QStringLiteral("_Blue"));
}

// Only one save dialog is asked. All three files are then derived from the chosen name, as in
// ChannelNameForAll. Each write asks about replacing on its own, and a refused or failed file does
// not stop the others.
void TFormGetRGB::BitBtn1Click() {
    ChannelFileName = SourceFileName;
    QString chosen = ChannelFileName;
    if (!AskSaveFile(this, QString::fromLatin1(PictureSaveFilter), chosen)) return;
    ChannelFileName = chosen;
    const std::pair<TImageView*, const char*> channels[] = {
        {ImageViewRed, "_Red"}, {ImageViewGreen, "_Green"}, {ImageViewBlue, "_Blue"}};
    for (const auto& [view, suffix] : channels)
        WriteChannel(view, ChannelNameForAll(chosen, SourceFileName, QString::fromLatin1(suffix)));
}

// SourceFileName is set before ExecModal, so the save buttons see it. The picture is split after
// the form is translated.
void ShowChannels(QWidget* owner, const TLangChanger& translator, const TIEBitmap& picture,
                  const QString& sourceFileName) {
    TFormGetRGB dialog(owner);
    translator.TranslateForm(&dialog);
    dialog.SetPicture(picture);
    dialog.SourceFileName = sourceFileName;
    ExecModal(dialog);
}
