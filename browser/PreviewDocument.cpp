// The browser preview's document.
#include "browser/PreviewDocument.h"

#include <QFileInfo>

#include "platform/core/SafeReplace.h"
#include "platform/image/MetadataCopy.h"
#include "show/LangChanger.h"

namespace {
// Metadata is looked for in originals up to this size; larger files are saved without it.
constexpr qint64 kLargestOriginal = qint64(1) << 30;
} // namespace

// Close comes first, so a failed load leaves an empty document rather than the old file name with
// a new picture. AdjustOrientation loads the picture upright; fTurnedOnLoad records an EXIF
// orientation other than 1.
bool TPreviewDocument::Load(const QString& path, QString* error) {
    Close();
    TImageIO io;
    io.AdjustOrientation = true;
    if (!io.LoadFromFile(path, fPicture, error)) return false;
    fFileName = path;
    fTurnedOnLoad = io.Params.EXIF_Orientation != 1;
    fFileHadAlpha = fPicture.HasAlpha();
    fFileDeepBits = io.Params.BitsPerSample > 8;
    return true;
}

void TPreviewDocument::Close() {
    fFileName.clear();
    fPicture.Clear();
    fTurnedOnLoad = false;
    fFileHadAlpha = fFileDeepBits = false;
    ForgetEdits();
}

void TPreviewDocument::ForgetEdits() {
    fUndo.Clear();
    fEditsSinceSave = 0;
    fSavedStateDropped = false;
}

// Example with a limit of 5: after five edits since the save the store is full. A sixth edit drops
// the oldest step, which led back to the file, so Modified stays true even after undoing the five
// remaining steps.
void TPreviewDocument::SaveUndo() {
    // The step about to be dropped to make room may be the one that leads back to the file.
    if (fUndo.Count() >= fUndo.Limit() && fEditsSinceSave >= fUndo.Limit()) fSavedStateDropped = true;
    fUndo.Push(fPicture);
    ++fEditsSinceSave;
}

// The count goes down only when a step was actually popped, so an undo with an empty store changes
// nothing.
void TPreviewDocument::Undo() {
    if (fUndo.Pop(fPicture)) --fEditsSinceSave;
}

QString TPreviewDocument::SaveLoss() const {
    QStringList lost;
    if (fFileHadAlpha && !fPicture.HasAlpha()) lost << TranslateMessage(QStringLiteral("its transparency"));
    if (fFileDeepBits)
        lost << TranslateMessage(QStringLiteral("its colour depth of more than 8 bits per channel"));
    if (lost.isEmpty()) return {};
    return TranslateMessage(QStringLiteral("Saving will replace the file")) + QStringLiteral(", ") +
           fFileName + QStringLiteral(", ") + TranslateMessage(QStringLiteral("and lose")) +
           QLatin1Char(' ') + lost.join(TranslateMessage(QStringLiteral(" and "))) + QStringLiteral(". ") +
           TranslateMessage(QStringLiteral("Do you want to save?"));
}

// The order is encode, then copy the metadata, then replace the file; a failure at any step
// returns before the file is touched. Originals over 1 GiB are not read, and a read error is
// ignored, so in both cases the picture is saved without metadata.
bool TPreviewDocument::WritePicture(const QString& path, QString* error) const {
    const TIOFileType type = TImageIO::FileTypeFromExtension(path);
    if (!TImageIO::CanEncode(type)) {
        if (error)
            *error = TranslateMessage(QStringLiteral("Pictures of this type cannot be written")) +
                     QStringLiteral(": ") + QFileInfo(path).fileName() + QStringLiteral(". ") +
                     TranslateMessage(QStringLiteral("Use Save As to save the picture in another format."));
        return false;
    }
    QByteArray bytes;
    if (!TImageIO::EncodeToMemory(fPicture, type, bytes, error)) return false;
    // The metadata comes from the document's file as it is now; one that cannot be read has none to give.
    QByteArray original;
    QString ignored;
    if (QFileInfo(fFileName).size() <= kLargestOriginal)
        TImageIO::ReadFileStart(fFileName, kLargestOriginal, original, &ignored);
    if (!CopyPictureMetadata(original, fPicture, bytes, error)) return false;
    return SafeReplaceFile(path, bytes, error);
}

bool TPreviewDocument::Save(QString* error, const TConfirmLoss& confirmLoss) {
    if (fFileName.isEmpty() || fPicture.IsEmpty()) {
        if (error) *error = TranslateMessage(QStringLiteral("There is no picture to save."));
        return false;
    }
    const QString loss = SaveLoss();
    // A declined loss clears error, so the caller can tell the user's refusal apart from a
    // failure.
    if (!loss.isEmpty() && confirmLoss && !confirmLoss(loss)) {
        if (error) error->clear();
        return false;
    }
    if (!WritePicture(fFileName, error)) return false;
    // The file now matches the picture: its transparency is the picture's, and it no longer holds
    // deeper bits.
    fFileHadAlpha = fPicture.HasAlpha();
    fFileDeepBits = false;
    ForgetEdits();
    return true;
}

// Unlike Save, the store and the edit count are kept, so Modified can still be true after a
// successful SaveAs.
bool TPreviewDocument::SaveAs(const QString& path, QString* error) {
    if (fPicture.IsEmpty()) {
        if (error) *error = TranslateMessage(QStringLiteral("There is no picture to save."));
        return false;
    }
    if (!WritePicture(path, error)) return false;
    fFileName = path;
    fFileHadAlpha = fPicture.HasAlpha();
    fFileDeepBits = false;
    fTurnedOnLoad = false;
    return true;
}

bool TPreviewDocument::MayReplace(const std::function<TAnswer(const QString& fileName)>& ask, QString* error,
                                  const TConfirmLoss& confirmLoss) {
    // An unchanged picture passes without asking.
    if (!Modified()) return true;
    switch (ask(fFileName)) {
    case TAnswer::Cancel:
        return false;
    case TAnswer::Yes:
        if (!Save(error, confirmLoss)) return false;
        break;
    case TAnswer::No:
        break;
    }
    // Reached after Yes or No: the edits are forgotten, so the replacement starts with an empty
    // store. After Yes, Save has already forgotten them.
    ForgetEdits();
    return true;
}
