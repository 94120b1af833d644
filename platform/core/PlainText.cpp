// Plain text in labels and message boxes.
#include "platform/core/PlainText.h"

#include <QLabel>

void SetPlainText(QLabel* label, const QString& text) {
    if (!label) return;
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

void SetPlainText(QMessageBox* box, const QString& text) {
    if (!box) return;
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
}

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                           const QString& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption, QString(), buttons, parent);
    SetPlainText(&box, text);
    return QMessageBox::StandardButton(box.exec());
}
