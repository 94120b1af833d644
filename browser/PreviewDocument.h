// The browser preview's document: the file it shows, its whole picture (upright) and the undo store of the
// edits made to that picture, kept together so the store always belongs to the file shown. Every replacement
// of the picture passes one gate that offers to save unsaved changes first. Saving writes the picture in the
// format of the file's extension, keeps the original's metadata and replaces the file only when all of that
// succeeded.
#pragma once

#include <QString>
#include <functional>

#include "browser/UndoStore.h"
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

    // What writing the picture over its file would lose that the file has: "" when nothing, else a sentence
    // for the question asked first (transparency the picture no longer has, more than 8 bits per channel).
    QString SaveLoss() const;
    // Asked with SaveLoss's sentence before a lossy save; false keeps the file (Save returns false, no
    // error).
    using TConfirmLoss = std::function<bool(const QString& loss)>;
    // Writes the picture over its file, keeping the file's metadata, then empties the store. A format that is
    // not written here, or any failure, leaves the file and the store as they were; error says why.
    bool Save(QString* error, const TConfirmLoss& confirmLoss = {});
    // Writes the picture to another file (the format of its extension, the metadata of the document's file);
    // the document then belongs to that file, its picture and steps kept.
    bool SaveAs(const QString& path, QString* error);

    // The undo store: a copy of the picture before each edit, at most UndoLimit, the oldest dropped first.
    void SaveUndo();
    bool CanUndo() const { return !fUndo.IsEmpty(); }
    int UndoCount() const { return fUndo.Count(); }
    void Undo();
    // One edit: a step recorded, then the picture changed.
    template <class F> void Edit(F&& change) {
        SaveUndo();
        change(fPicture);
    }
    // The picture differs from its file: edits not undone since it was loaded or saved. An edit whose step
    // the full store has dropped can no longer be undone, so the picture stays changed until it is saved or
    // discarded.
    bool Modified() const { return fEditsSinceSave != 0 || fSavedStateDropped; }

    // The gate before anything replaces the picture. Unchanged: true. Changed (Modified): ask(file name)
    // decides; Yes saves (a save that fails or whose loss is not confirmed stops the replacement, error says
    // why), No discards; after either the store is empty and true is returned. Cancel returns false and keeps
    // file, picture and store.
    enum class TAnswer { Yes, No, Cancel };
    bool MayReplace(const std::function<TAnswer(const QString& fileName)>& ask, QString* error,
                    const TConfirmLoss& confirmLoss = {});

private:
    // Empties the store: the picture is taken as it is, with nothing to undo or ask about.
    void ForgetEdits();
    // Encodes the picture for path and carries the document file's metadata into it, then replaces path.
    bool WritePicture(const QString& path, QString* error) const;

    QString fFileName;
    TIEBitmap fPicture;
    bool fTurnedOnLoad = false;
    // What the file held that a picture of ours may lose.
    bool fFileHadAlpha = false;
    bool fFileDeepBits = false;
    TUndoStore fUndo{UndoLimit};
    // Undo steps between the picture and the file's state, and whether that state has left the store.
    int fEditsSinceSave = 0;
    bool fSavedStateDropped = false;
};
