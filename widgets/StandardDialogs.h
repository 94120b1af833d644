// The platform's standard dialogs (colour, font, open file) as the forms use them: created, shown through
// ExecModal (so tests answer them like any other dialog) and read. Each returns false on Cancel.
#pragma once

#include <QColor>
#include <QFont>
#include <QMessageBox>
#include <QString>

class QFrame;
class QWidget;

bool AskColor(QWidget* parent, QColor& color);
bool AskFont(QWidget* parent, QFont& font);
// A file to open, starting at path (a file or a folder); filter as QFileDialog takes it.
bool AskOpenFile(QWidget* parent, const QString& filter, QString& path);
// A file to save to: path proposes the name (and the folder, when it has one); filter as QFileDialog takes
// it, and the extension of the chosen filter's first pattern is added to a name typed without one. The
// dialog does not ask about replacing a file: its caller does, in a box of its own.
bool AskSaveFile(QWidget* parent, const QString& filter, QString& path);
// A folder, starting at path.
bool AskFolder(QWidget* parent, QString& path);
// A file to write, starting at path, with the suffix added when none is typed. A file that exists is only
// taken after the question "<file>" + replaceQuestion is answered Yes.
bool AskSaveFile(QWidget* parent, const QString& title, const QString& filter, const QString& suffix,
                 const QString& replaceQuestion, QString& path);

// A message box with plain text (a file name in it is never read as markup), shown through ExecModal;
// returns the button pressed.
int ShowModalMessage(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
                     QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// A colour panel: a frame that shows one colour. It keeps the stored colour value it was given (which may
// name a system colour), so what is stored back is what was loaded unless another colour was chosen.
void SetPanelColor(QFrame* panel, QColor color);
QColor PanelColorOf(const QFrame* panel);
void SetPanelColorValue(QFrame* panel, int color);
int PanelColorValue(const QFrame* panel);

// The pictures the open-picture dialogs offer.
extern const char* const PictureFileFilter;
// The picture formats the image layer writes, for save dialogs (JPEG first).
extern const char* const PictureSaveFilter;
