// The standard dialogs and colour panels.
#include "widgets/StandardDialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFrame>
#include <QMessageBox>

#include "platform/core/Colors.h"
#include "platform/core/PlainText.h"
#include "widgets/WindowModes.h"

const char* const PictureFileFilter =
    "Pictures (*.jpg *.jpeg *.jpe *.png *.tif *.tiff *.gif *.bmp *.pcx *.tga *.ppm *.pgm *.pbm *.jp2 *.j2k);;"
    "All files (*)";

bool AskColor(QWidget* parent, QColor& color) {
    QColorDialog dialog(color, parent);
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
    QFileDialog dialog(parent, QString(), start.isDir() ? path : start.absolutePath(), filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (start.isFile()) dialog.selectFile(path);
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
    QFileDialog dialog(parent, title, QFileInfo(path).absolutePath(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(suffix);
    // The question below is asked through ExecModal, like every other one.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.selectFile(path);
    if (ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    const QString chosen = dialog.selectedFiles().first();
    if (QFileInfo::exists(chosen)) {
        QMessageBox box(QMessageBox::Question, title, QStringLiteral("\"%1\" ").arg(chosen) + replaceQuestion,
                        QMessageBox::Yes | QMessageBox::No, parent);
        box.setTextFormat(Qt::PlainText);
        if (ExecModal(box) != QMessageBox::Yes) return false;
    }
    path = chosen;
    return true;
}

namespace {
const char* const kColorValue = "colorValue";
}

void SetPanelColor(QFrame* panel, QColor color) {
    panel->setProperty(kColorValue, QColorToColor(color));
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, color);
    panel->setPalette(palette);
    panel->setAutoFillBackground(true);
}

QColor PanelColorOf(const QFrame* panel) {
    return panel->palette().color(QPalette::Window);
}

void SetPanelColorValue(QFrame* panel, int color) {
    SetPanelColor(panel, ColorToQColor(color));
    panel->setProperty(kColorValue, color);
}

int PanelColorValue(const QFrame* panel) {
    const QVariant value = panel->property(kColorValue);
    return value.isValid() ? value.toInt() : QColorToColor(PanelColorOf(panel));
}
