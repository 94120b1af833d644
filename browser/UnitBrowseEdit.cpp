// The browser's preview edits: turns, flips, colour modes, the image tool dialogs and the preview dialog,
// undo, saving over the file or under another name, and the clipboard.
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMenu>

#include "browser/BrowseDialogs.h"
#include "browser/FileTexts.h"
#include "browser/UnitBrowse.h"
#include "browser/UnitCrop.h"
#include "browser/UnitGetRGB.h"
#include "browser/UnitPreviews.h"
#include "browser/UnitRedEye.h"
#include "browser/UnitResize.h"
#include "browser/UnitThreshold.h"
#include "platform/core/Application.h"
#include "platform/core/Paths.h"
#include "platform/image/TImageProc.h"
#include "show/LangChanger.h"
#include "ui_TFormBrowse.h"
#include "widgets/StandardDialogs.h"

namespace {
// The pages that TBAllColorAdjust hands to DoPreviews in one call; the single-colour commands each
// pass just one of them.
const QList<TPreviewEffect> kAllColorPages = {peContrast,    peHSV,        peHSL,    peRGB,
                                              peEqualize,    peFFT,        peGamma,  peSharpen,
                                              peAutoEnhance, peColorCurve, peLevels, peOtherColor};
// The pages that TBItem1 hands to DoPreviews in one call; TBWave opens only the peOtherEffects
// page.
const QList<TPreviewEffect> kAllEffectPages = {peUserFilt, peBumpMap,    peLens, peMorph,       peRotate,
                                               peResize,   peSoftShadow, peCrop, peOtherEffects};
} // namespace

// Copies the designer's actions into the public fields, so it must run before TBEditPopup,
// TBFilePopup or any handler touches TBUndo, TBSave and the rest.
void TFormBrowse::ConnectEditCommands() {
    TBUndo = ui->TBUndo;
    TBCopyClip = ui->TBCopyClip;
    PopCopyClip = ui->PopCopyClip;
    TBRot270 = ui->TBRot270;
    TBRot180 = ui->TBRot180;
    TBRot90 = ui->TBRot90;
    TBRotCustom = ui->TBRotCustom;
    TBFlipHor = ui->TBFlipHor;
    TBFlipVer = ui->TBFlipVer;
    TBResize = ui->TBResize;
    TBCrop = ui->TBCrop;
    TBRemoveRedEye = ui->TBRemoveRedEye;
    TBAutoEqualize = ui->TBAutoEqualize;
    TBAllColorAdjust = ui->TBAllColorAdjust;
    TBEqualize = ui->TBEqualize;
    TBContrast = ui->TBContrast;
    TBHSV = ui->TBHSV;
    TBHSL = ui->TBHSL;
    TBRGB = ui->TBRGB;
    TBFFT = ui->TBFFT;
    TBGamma = ui->TBGamma;
    TBConvertto24bit = ui->TBConvertto24bit;
    TBConverttogray = ui->TBConverttogray;
    TBConvertToBWOrdered = ui->TBConvertToBWOrdered;
    TBConvertToBWThreshold = ui->TBConvertToBWThreshold;
    TBConvertToBW_FloydSteinberg = ui->TBConvertToBW_FloydSteinberg;
    TBNegative = ui->TBNegative;
    TBItem1 = ui->TBItem1;
    TBBumpMap = ui->TBBumpMap;
    TBLens = ui->TBLens;
    TBWave = ui->TBWave;
    TBMorph = ui->TBMorph;
    TBUserFilt = ui->TBUserFilt;
    TBGetRGB = ui->TBGetRGB;
    TBSave = ui->TBSave;
    TBSaveAs = ui->TBSaveAs;
    PopSaveAs = ui->PopSaveAs;

    // The Edit menu is reached from the menu bar, the tool bar and the grid's pop-up menu.
    auto* popEdit = new QMenu(this);
    popEdit->setObjectName(QStringLiteral("PopEditMenu"));
    // The pop-up menu holds the Edit menu's own action objects, not copies, so a state TBEditPopup
    // sets on one of them shows wherever that action appears.
    popEdit->addActions(ui->ItemEdit->actions());
    ui->PopEdit->setMenu(popEdit);
    // The enabled states are worked out just before a menu opens, not kept up to date as the
    // preview changes.
    for (QMenu* menu : {ui->ItemEdit, ui->TBEdit->menu(), popEdit})
        connect(menu, &QMenu::aboutToShow, this, [this] { TBEditPopup(); });
    connect(ui->TBFile->menu(), &QMenu::aboutToShow, this, [this] { TBFilePopup(); });

    // Binds an action to a handler that takes no arguments; the triggered signal's checked flag is
    // dropped.
    auto on = [this](QAction* action, void (TFormBrowse::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    // The effects are copied into the lambda; the dialog opens only with a picture in the preview,
    // and the view is refreshed only when DoPreviews returns true.
    auto pages = [this](QAction* action, QList<TPreviewEffect> effects) {
        connect(action, &QAction::triggered, this, [this, effects] {
            if (!Preview.IsEmpty() && DoPreviews(this, Translator(), Preview, effects)) PreviewEdited();
        });
    };
    // TBCopyClip and PopCopyClip share one handler, as do TBSaveAs and PopSaveAs.
    on(TBUndo, &TFormBrowse::TBUndoClick);
    on(TBCopyClip, &TFormBrowse::PopCopyClipClick);
    on(PopCopyClip, &TFormBrowse::PopCopyClipClick);
    on(TBRot270, &TFormBrowse::TBRot270Click);
    on(TBRot180, &TFormBrowse::TBRot180Click);
    on(TBRot90, &TFormBrowse::TBRot90Click);
    on(TBRotCustom, &TFormBrowse::TBRotCustomClick);
    on(TBFlipHor, &TFormBrowse::TBFlipHorClick);
    on(TBFlipVer, &TFormBrowse::TBFlipVerClick);
    on(TBResize, &TFormBrowse::TBResizeClick);
    on(TBCrop, &TFormBrowse::TBCropClick);
    on(TBRemoveRedEye, &TFormBrowse::TBRemoveRedEyeClick);
    on(TBAutoEqualize, &TFormBrowse::TBAutoEqualizeClick);
    on(TBConvertto24bit, &TFormBrowse::TBConvertto24bitClick);
    on(TBConverttogray, &TFormBrowse::TBConverttograyClick);
    on(TBConvertToBWOrdered, &TFormBrowse::TBConvertToBWOrderedClick);
    on(TBConvertToBWThreshold, &TFormBrowse::TBConvertToBWThresholdClick);
    on(TBConvertToBW_FloydSteinberg, &TFormBrowse::TBConvertToBW_FloydSteinbergClick);
    on(TBNegative, &TFormBrowse::TBNegativeClick);
    on(TBGetRGB, &TFormBrowse::TBGetRGBClick);
    on(TBSave, &TFormBrowse::TBSaveClick);
    on(TBSaveAs, &TFormBrowse::PopSaveAsClick);
    on(PopSaveAs, &TFormBrowse::PopSaveAsClick);
    pages(TBAllColorAdjust, kAllColorPages);
    pages(TBEqualize, {peEqualize});
    pages(TBContrast, {peContrast});
    pages(TBHSV, {peHSV});
    pages(TBHSL, {peHSL});
    pages(TBRGB, {peRGB});
    pages(TBFFT, {peFFT});
    pages(TBGamma, {peGamma});
    pages(TBItem1, kAllEffectPages);
    pages(TBBumpMap, {peBumpMap});
    pages(TBLens, {peLens});
    pages(TBWave, {peOtherEffects});
    pages(TBMorph, {peMorph});
    pages(TBUserFilt, {peUserFilt});
}

// ---- menu states ----

void TFormBrowse::TBEditPopup() {
    // Without a picture in the preview there is nothing to edit (and no size to work from).
    const bool picture = !Preview.IsEmpty();
    // Held in a std::function so the lambda can call itself for submenus; every action at any
    // depth gets the one state held in picture.
    std::function<void(QMenu*)> enable = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            a->setEnabled(picture);
            if (a->menu()) enable(a->menu());
        }
    };
    enable(ui->ItemEdit);
    // Set after the walk, because the walk has just enabled Undo along with everything else
    // whenever a picture is shown.
    TBUndo->setEnabled(Preview.CanUndo());
}

void TFormBrowse::TBFilePopup() {
    // Also when the steps back to the file have left the undo store.
    TBSave->setEnabled(Preview.Modified());
    // Save as and Copy need only a picture, modified or not.
    TBSaveAs->setEnabled(!Preview.IsEmpty());
    TBCopyClip->setEnabled(!Preview.IsEmpty());
}

// ---- editing ----

void TFormBrowse::PreviewEdited() {
    // The view's size is read before its bitmap is replaced; comparing it with the new size
    // decides whether the zoom has to be fitted again.
    const QSize before(ImageView1->IEBitmap().Width(), ImageView1->IEBitmap().Height());
    ImageView1->IEBitmap().Assign(Preview.Picture());
    // A picture of another shape (turned, cropped, resized) would keep a zoom chosen for the old one and
    // show only part of itself: it is fitted whole into the view again.
    if (QSize(ImageView1->IEBitmap().Width(), ImageView1->IEBitmap().Height()) != before) {
        ImageView1->Fit();
        SetZoomPanel();
    }
    // The view is repainted after every edit, whether or not its shape changed.
    ImageView1->Update();
}

void TFormBrowse::EditPreview(const std::function<void(TIEBitmap&)>& change) {
    // Without a picture nothing is recorded, so the undo store gets no empty steps.
    if (Preview.IsEmpty()) return;
    Preview.Edit(change);
    PreviewEdited();
}

void TFormBrowse::TBUndoClick() {
    // A click can arrive while the button is still enabled from an earlier state; it is switched
    // off here, and the picture stays as it is.
    if (!Preview.CanUndo()) {
        TBUndo->setEnabled(false);
        return;
    }
    Preview.Undo();
    PreviewEdited();
}

void TFormBrowse::TBRot270Click() {
    // The angles 270, 180 and 90 go straight to TImageProc::Rotate, and each turn is one undo
    // step.
    EditPreview([](TIEBitmap& b) { TImageProc::Rotate(b, 270); });
}

void TFormBrowse::TBRot180Click() {
    EditPreview([](TIEBitmap& b) { TImageProc::Rotate(b, 180); });
}

void TFormBrowse::TBRot90Click() {
    EditPreview([](TIEBitmap& b) { TImageProc::Rotate(b, 90); });
}

void TFormBrowse::TBRotCustomClick() {
    // Free angles come from the rotate page of the preview dialog, which edits Preview itself; the
    // view follows only when the dialog returns true.
    if (!Preview.IsEmpty() && DoPreviews(this, Translator(), Preview, {peRotate})) PreviewEdited();
}

void TFormBrowse::TBFlipHorClick() {
    EditPreview([](TIEBitmap& b) { TImageProc::Flip(b, fdHorizontal); });
}

void TFormBrowse::TBFlipVerClick() {
    EditPreview([](TIEBitmap& b) { TImageProc::Flip(b, fdVertical); });
}

void TFormBrowse::TBAutoEqualizeClick() {
    EditPreview([](TIEBitmap& b) { TImageProc::AutoEqualize(b); });
}

void TFormBrowse::TBConvertto24bitClick() {
    EditPreview([](TIEBitmap& b) { TImageProc::ConvertTo24Bit(b); });
}

void TFormBrowse::TBConverttograyClick() {
    EditPreview([](TIEBitmap& b) { TImageProc::ConvertToGray(b); });
}

void TFormBrowse::TBConvertToBWOrderedClick() {
    EditPreview([](TIEBitmap& b) { TImageProc::ConvertToBWOrdered(b); });
}

void TFormBrowse::TBConvertToBW_FloydSteinbergClick() {
    EditPreview([](TIEBitmap& b) { TImageProc::ConvertToBWFloydSteinberg(b); });
}

void TFormBrowse::TBNegativeClick() {
    EditPreview([](TIEBitmap& b) { TImageProc::Negative(b); });
}

void TFormBrowse::TBConvertToBWThresholdClick() {
    // The check comes before the question, so no threshold dialog opens without a picture.
    if (Preview.IsEmpty()) return;
    const int level = AskThreshold(this, Translator());
    EditPreview([level](TIEBitmap& b) { TImageProc::ConvertToBWThreshold(b, level); });
}

void TFormBrowse::TBResizeClick() {
    if (Preview.IsEmpty()) return;
    // The picture as it is now, edits included, is what gets resized.
    const std::optional<QSize> size = AskResize(this, Translator(), Preview.Picture().Image().size());
    if (!size) return;
    // The product is taken in 64 bits: 50000x50000 gives 2500000000, which is more than an int can
    // hold, so the check against MaxPixels could not be trusted in int.
    if (qint64(size->width()) * size->height() > TImageIO::MaxPixels) {
        TApplication::ShowException(TranslateMessage(
            QStringLiteral("The new size is larger than the largest picture this program handles.")));
        return;
    }
    // The bitmap is resampled onto itself, as one undo step.
    EditPreview(
        [size](TIEBitmap& b) { TImageProc::Resample(b, b, size->width(), size->height(), rfFastLinear); });
}

void TFormBrowse::TBCropClick() {
    if (Preview.IsEmpty()) return;
    // The dialog returns a rectangle in bitmap pixels, or nothing after Cancel or an empty
    // selection; in that case no step is recorded.
    if (const std::optional<QRect> rect = AskCrop(this, Translator(), Preview.Picture()))
        EditPreview([rect](TIEBitmap& b) { TImageProc::Crop(b, *rect); });
}

void TFormBrowse::TBRemoveRedEyeClick() {
    // The red-eye dialog works on Preview directly; the view follows only when it reports a
    // change.
    if (!Preview.IsEmpty() && RemoveRedEyesInDialog(this, Translator(), Preview)) PreviewEdited();
}

void TFormBrowse::TBGetRGBClick() {
    if (Preview.IsEmpty()) return;
    // The channels are named after the file in the preview, whichever grid entry is current.
    ShowChannels(this, Translator(), Preview.Picture(), Paths::ExtractFileName(Preview.FileName()));
}

void TFormBrowse::PopCopyClipClick() {
    if (Preview.IsEmpty()) return;
    // The clipboard gets the edited picture held in memory, not the file on disk.
    QApplication::clipboard()->setImage(Preview.Picture().Image());
}

// ---- saving ----

bool TFormBrowse::ConfirmSaveLoss(const QString& loss) {
    return AskYesNo(this, loss);
}

void TFormBrowse::TBSaveClick() {
    if (Preview.IsEmpty()) return;
    QString error;
    // The name is read before saving so the grid cells of that file can be found afterwards.
    const QString file = Preview.FileName();
    // Save asks ConfirmSaveLoss before a save that loses what the file had; a failure with empty
    // error text shows no message.
    if (!Preview.Save(&error, [this](const QString& loss) { return ConfirmSaveLoss(loss); })) {
        if (!error.isEmpty()) TApplication::ShowException(error);
        return;
    }
    // The grid's cell shows the saved picture.
    for (int i = 0; i < ImageMView1->ImageCount(); ++i)
        if (ImageMView1->ImageFileName(i) == file) ImageMView1->UpdateImage(i);
    TImageIO header;
    // The status text is renewed only when the selected cell is the saved file and its header can
    // be read again.
    if (ImageMView1->SelectedImage() >= 0 &&
        ImageMView1->ImageFileName(ImageMView1->SelectedImage()) == file && header.ReadParams(file, &error))
        StatusPanel2->setText(PictureStatusText(file, header.Params, QFileInfo(file).size()));
}

void TFormBrowse::PopSaveAsClick() {
    if (Preview.IsEmpty()) return;
    // Saved once, the preview's picture, proposed under the preview's own name without its extension.
    const QFileInfo current(Preview.FileName());
    // The extension is left off, so the type chosen in the dialog decides it; AskSaveFile writes
    // the chosen name back into path.
    QString path = current.absolutePath() + QLatin1Char('/') + current.completeBaseName();
    if (!AskSaveFile(this, QString::fromLatin1(PictureSaveFilter), path)) return;
    // An existing file is replaced only after the user agrees; otherwise nothing is written.
    if (QFileInfo::exists(path) && !ConfirmReplace(this, path)) return;
    QString error;
    if (!Preview.SaveAs(path, &error)) {
        TApplication::ShowException(error);
        return;
    }
    // The slash makes absolutePath return the folder itself: with "/pics" listed, "/pics/" gives
    // "/pics", which matches a save to "/pics/x.jpg".
    if (QFileInfo(path).absolutePath() == QFileInfo(fListedFolder + QLatin1Char('/')).absolutePath())
        RelistKeepingPreview();
    // The status bar describes the file the preview now belongs to, and counts the grid as it now is.
    TImageIO header;
    // Each status panel is renewed only when it already shows something, so an empty panel stays
    // empty.
    if (!StatusPanel2->text().isEmpty() && header.ReadParams(path, &error))
        StatusPanel2->setText(PictureStatusText(path, header.Params, QFileInfo(path).size()));
    if (!StatusPanel1->text().isEmpty()) SetSelectionPanel();
}

void TFormBrowse::RelistKeepingPreview() {
    QString error;
    QStringList files;
    // When the folder cannot be listed, the list, the grid and the preview all stay as they were.
    if (!ListImageFiles(fListedFolder, files, &error)) return;
    // SortKeyList is filled again along with the list, so it keeps matching the new entries.
    FolderImageList = SortedList(files, TSortKind(SortKind), SortDescending, &SortKeyList);
    // On the favourites tab only the folder list is renewed; the grid shows the favourites and is
    // left alone.
    if (PageControl1->currentIndex() != 0) return;
    FillGrid(true);
    // The loop has no break, so when the file appears more than once the last cell that shows it
    // is the one selected and taken as PreviewImageIndex.
    for (int i = 0; i < ImageMView1->ImageCount(); ++i)
        if (ImageMView1->ImageFileName(i) == Preview.FileName()) {
            ImageMView1->SetSelectedImage(i);
            ImageMView1->EnsureVisible(i);
            PreviewImageIndex = i;
        }
    // The image commands follow the selection: with no matching cell they are switched off.
    if (ImageMView1->SelectedImage() >= 0)
        EnableImageCommands();
    else
        DisableImageCommands();
}
