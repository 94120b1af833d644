// The browser preview's document.
#include "browser/PreviewDocument.h"

bool TPreviewDocument::Load(const QString& path, QString* error) {
    Close();
    TImageIO io;
    io.AdjustOrientation = true;
    if (!io.LoadFromFile(path, fPicture, error)) return false;
    fFileName = path;
    fTurnedOnLoad = io.Params.EXIF_Orientation != 1;
    return true;
}

void TPreviewDocument::Close() {
    fFileName.clear();
    fPicture.Clear();
    fTurnedOnLoad = false;
    fUndo.clear();
}

bool TPreviewDocument::Save(QString* error) {
    TImageIO io;
    return io.SaveToFile(fFileName, fPicture, error);
}

void TPreviewDocument::SaveUndo() {
    TIEBitmap copy;
    copy.Assign(fPicture);
    fUndo.push_back(std::move(copy));
    while (int(fUndo.size()) > UndoLimit) fUndo.pop_front();
}

void TPreviewDocument::Undo() {
    if (fUndo.empty()) return;
    fPicture = std::move(fUndo.back());
    fUndo.pop_back();
}

bool TPreviewDocument::MayReplace(const std::function<TAnswer(const QString& fileName)>& ask,
                                  QString* error) {
    if (!Modified()) return true;
    switch (ask(fFileName)) {
    case TAnswer::Cancel:
        return false;
    case TAnswer::Yes:
        if (!Save(error)) return false;
        break;
    case TAnswer::No:
        break;
    }
    fUndo.clear();
    return true;
}
