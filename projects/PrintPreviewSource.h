// What the print settings dialog previews, lent to it by the window whose pictures are printed: the picture
// shown there and the files of its grid. The dialog asks each time it draws, so the preview follows the
// window while the dialog is open.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

class TPrintPreviewSource {
public:
    // The picture the window shows (a null image when none) and the file it was read from.
    virtual const QImage& PrintPreviewPicture() const = 0;
    virtual QString PrintPreviewFile() const = 0;
    // The first files of the window's grid in grid order, at most count of them: the first contact sheet.
    virtual QStringList PrintSheetFiles(int count) const = 0;

protected:
    ~TPrintPreviewSource() = default;
};
