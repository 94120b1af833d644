// Text from outside the program (file names, captions, IPTC text, overlay text, language files) shown as it
// is: every label, caption bar, status text and message box that may show such text goes through here, so
// "<font color=red>" in a file name is shown as those characters, never interpreted as rich text.
#pragma once

#include <QMessageBox>
#include <QString>

class QLabel;

void SetPlainText(QLabel* label, const QString& text);
// A one-line bar (a caption of any length): the text on one line, cut with an ellipsis to the label's width
// while the label is shown and again whenever it is resized. The label takes the width it is given and never
// asks for more, so a long text never widens its window.
void SetElidedPlainText(QLabel* label, const QString& text);
// The whole text last given to SetElidedPlainText.
QString FullPlainText(const QLabel* label);
void SetPlainText(QMessageBox* box, const QString& text);

// A modal message box with plain text; returns the button pressed. While the program closes on a shutdown
// signal the text goes to the standard error output instead and NoButton is returned.
QMessageBox::StandardButton ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                           const QString& text,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok);
