// Plain text in labels and message boxes.
#include "platform/core/PlainText.h"

#include <QLabel>
#include <cstdio>

#include "platform/core/ShutdownSignals.h"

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
    // A program closing on a shutdown signal waits for nobody: the message is still told, and a question
    // counts as not answered.
    if (ShutdownSignalReceived()) {
        std::fprintf(stderr, "%s: %s\n", caption.trimmed().toLocal8Bit().constData(),
                     text.toLocal8Bit().constData());
        return QMessageBox::NoButton;
    }
    QMessageBox box(icon, caption, QString(), buttons, parent);
    SetPlainText(&box, text);
    return QMessageBox::StandardButton(box.exec());
}
