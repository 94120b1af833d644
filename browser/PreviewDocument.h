// The browser preview's document: the file it shows, its whole picture (upright) and the undo store of the
// edits made to that picture, kept together so the store always belongs to the file shown. Every replacement
// of the picture passes one gate that offers to save unsaved changes first.
#pragma once

#include <QString>
#include <deque>
#include <functional>

#include "platform/image/TIEBitmap.h"
#include "platform/image/TImageIO.h"

class TPreviewDocument {
public:
    static constexpr int UndoLimit = 5;

    const QString& FileName() const { return fFileName; }
    TIEBitmap& Picture() { return fPicture; }
    const TIEBitmap& Picture() const { return fPicture; }
    // The file's EXIF orientation turned the picture when it was loaded.
    bool TurnedOnLoad() const { return fTurnedOnLoad; }
    bool IsEmpty() const { return fPicture.IsEmpty(); }

    // Loads a file as the new document: file, picture and an empty store. On failure the document is empty
    // and error says why. Only after the gate has let the replacement through.
    bool Load(const QString& path, QString* error);
    // Forgets file, picture and store. Only after the gate has let it through.
    void Close();
    // The file was renamed or moved: the document goes on under its new name with its picture and store.
    void Follow(const QString& newPath) { fFileName = newPath; }
    // Writes the picture over its file.
    bool Save(QString* error);

    // The undo store: a copy of the picture before each edit, at most UndoLimit, the oldest dropped first.
    void SaveUndo();
    bool CanUndo() const { return !fUndo.empty(); }
    int UndoCount() const { return int(fUndo.size()); }
    void Undo();
    void ClearUndo() { fUndo.clear(); }
    // Edits not yet saved.
    bool Modified() const { return CanUndo(); }

    // The gate before anything replaces the picture. Unchanged: true. Changed: ask(file name) decides; Yes
    // saves (a save that fails stops the replacement, error says why), No discards; after either the store
    // is empty and true is returned. Cancel returns false and keeps file, picture and store.
    enum class TAnswer { Yes, No, Cancel };
    bool MayReplace(const std::function<TAnswer(const QString& fileName)>& ask, QString* error);

private:
    QString fFileName;
    TIEBitmap fPicture;
    bool fTurnedOnLoad = false;
    std::deque<TIEBitmap> fUndo;
};
