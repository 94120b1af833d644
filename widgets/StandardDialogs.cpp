// The standard dialogs and colour panels.
#include "widgets/StandardDialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFrame>
#include <QMessageBox>
#include <QRegularExpression>

#include "platform/core/Colors.h"
#include "platform/core/PlainText.h"
#include "widgets/WindowModes.h"

const char* const PictureFileFilter =
    "Pictures (*.jpg *.jpeg *.jpe *.png *.tif *.tiff *.gif *.bmp *.pcx *.tga *.ppm *.pgm *.pbm *.jp2 *.j2k);;"
    "All files (*)";

bool AskColor(QWidget* parent, QColor& color) {
    QColorDialog dialog(color, parent);
    // A dialog accepted with an invalid colour counts as Cancel, so color is only written with a
    // usable value.
    if (ExecModal(dialog) != QDialog::Accepted || !dialog.selectedColor().isValid()) return false;
    color = dialog.selectedColor();
    return true;
}

bool AskFont(QWidget* parent, QFont& font) {
    QFontDialog dialog(font, parent);
    if (ExecModal(dialog) != QDialog::Accepted) return false;
    font = dialog.selectedFont();
    return true;
}

bool AskOpenFile(QWidget* parent, const QString& filter, QString& path) {
    const QFileInfo start(path);
    // The dialog starts in path when it names a folder, else in the folder of the file it names:
    // "/pics/a.jpg" starts in "/pics", with a.jpg preselected below when it exists.
    QFileDialog dialog(parent, QString(), start.isDir() ? path : start.absolutePath(), filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (start.isFile()) dialog.selectFile(path);
    // Accepted with no selection counts as Cancel too; on every false return path is left as it
    // was.
    if (ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = dialog.selectedFiles().first();
    return true;
}

const char* const PictureSaveFilter =
    "JPEG (*.jpg *.jpeg *.jpe);;PNG (*.png);;TIFF (*.tif *.tiff);;Bitmap (*.bmp);;GIF (*.gif);;"
    "Targa (*.tga);;PCX (*.pcx);;Portable pixmap (*.ppm);;JPEG 2000 (*.jp2 *.j2k);;Icon (*.ico);;Cursor "
    "(*.cur)";

bool AskSaveFile(QWidget* parent, const QString& filter, QString& path) {
    const QFileInfo proposed(path);
    // A bare name such as "photo.png" has the path ".", and the dialog is then given no start
    // folder rather than ".".
    QFileDialog dialog(parent, QString(), proposed.path() == QLatin1String(".") ? QString() : proposed.path(),
                       filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // A name typed without an extension takes the chosen type's.
    auto suffixOf = [](const QString& nameFilter) {
        // For "PNG (*.png)" the text after "*." is "png)", cut at the first space or ')' to "png";
        // "JPEG (*.jpg *.jpeg *.jpe)" gives "jpg"; "All files (*)" has no "*." and gives an empty
        // suffix, so nothing is added.
        const qsizetype star = nameFilter.indexOf(QLatin1String("*."));
        if (star < 0) return QString();
        QString s = nameFilter.mid(star + 2);
        return s.left(s.indexOf(QRegularExpression(QStringLiteral("[ )]"))));
    };
    // The filter of the proposed name's extension is offered first.
    const QString ext = proposed.suffix().toLower();
    // The extension must end at a space or ')', so "jpe" finds the JPEG filter through "*.jpe)"
    // while "jp" matches nothing; with no match the dialog keeps its first filter.
    for (const QString& f : dialog.nameFilters())
        if (!ext.isEmpty() && (f.contains(QStringLiteral("*.") + ext + QLatin1Char(' ')) ||
                               f.contains(QStringLiteral("*.") + ext + QLatin1Char(')')))) {
            dialog.selectNameFilter(f);
            break;
        }
    dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
    // Choosing another filter in the dialog moves the default suffix with it; the dialog is the
    // connection's context, so the connection ends with it.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog, suffixOf](const QString& f) { dialog.setDefaultSuffix(suffixOf(f)); });
    // Only the file name is preselected; the folder was already given to the constructor.
    dialog.selectFile(proposed.fileName());
    if (ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = dialog.selectedFiles().first();
    return true;
}

bool AskFolder(QWidget* parent, QString& path) {
    QFileDialog dialog(parent, QString(), path);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    path = dialog.selectedFiles().first();
    return true;
}

int ShowModalMessage(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
                     QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption, QString(), buttons, parent);
    SetPlainText(&box, text);
    return ExecModal(box);
}

bool AskSaveFile(QWidget* parent, const QString& title, const QString& filter, const QString& suffix,
                 const QString& replaceQuestion, QString& path) {
    // Unlike the other overload, this one always starts in the absolute folder of path, even for a
    // bare name.
    QFileDialog dialog(parent, title, QFileInfo(path).absolutePath(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(suffix);
    // The question below is asked through ExecModal, like every other one.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.selectFile(path);
    if (ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    const QString chosen = dialog.selectedFiles().first();
    // Only an existing file brings up the question; No, or closing the box, returns false with
    // path unchanged.
    if (QFileInfo::exists(chosen)) {
        QMessageBox box(QMessageBox::Question, title, QStringLiteral("\"%1\" ").arg(chosen) + replaceQuestion,
                        QMessageBox::Yes | QMessageBox::No, parent);
        // Plain text, so a file name containing markup characters shows as typed.
        box.setTextFormat(Qt::PlainText);
        if (ExecModal(box) != QMessageBox::Yes) return false;
    }
    path = chosen;
    return true;
}

namespace {
// Dynamic property holding the stored colour value beside the palette, because a system colour
// value cannot be read back from the QColor it is painted as.
const char* const kColorValue = "colorValue";
}

void SetPanelColor(QFrame* panel, QColor color) {
    // The value derived from the QColor is recorded here, so a colour chosen later replaces any
    // stored system value; SetPanelColorValue then overwrites it with the exact value it was
    // given.
    panel->setProperty(kColorValue, QColorToColor(color));
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, color);
    panel->setPalette(palette);
    panel->setAutoFillBackground(true);
}

QColor PanelColorOf(const QFrame* panel) {
    // The painted colour, not the stored value.
    return panel->palette().color(QPalette::Window);
}

void SetPanelColorValue(QFrame* panel, int color) {
    SetPanelColor(panel, ColorToQColor(color));
    panel->setProperty(kColorValue, color);
}

int PanelColorValue(const QFrame* panel) {
    const QVariant value = panel->property(kColorValue);
    // A panel that never went through either setter has no property and falls back to converting
    // its palette colour.
    return value.isValid() ? value.toInt() : QColorToColor(PanelColorOf(panel));
}
