// Plain text in labels and message boxes.
#include "platform/core/PlainText.h"

#include <QEvent>
#include <QLabel>
#include <cstdio>

#include "platform/core/ShutdownSignals.h"

// The format is set before the text, so the text is never parsed as markup, not even for a moment;
// a null label is ignored.
void SetPlainText(QLabel* label, const QString& text) {
    if (!label) return;
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

namespace {

// This dynamic property holds the whole uncut line. Elide always cuts from it, never from the
// shown text, so a label that grows again gets its full text back.
const char* const kFullTextProperty = "qvFullText";

// While the label is hidden or has no width yet, it gets the whole text; the event filter cuts it
// on Show or Resize once a width is known.
void Elide(QLabel* label) {
    const QString text = label->property(kFullTextProperty).toString();
    const int width = label->contentsRect().width();
    label->setText(label->isVisible() && width > 0
                       ? label->fontMetrics().elidedText(text, Qt::ElideRight, width)
                       : text);
}

// Cuts the text again when the label's width or font changes, or when it is first shown.
class TElideOnResize : public QObject {
public:
    using QObject::QObject;
    // Returns false, so the event still reaches the label itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Resize || type == QEvent::Show || type == QEvent::FontChange)
            Elide(static_cast<QLabel*>(watched));
        return false;
    }
};

} // namespace

void SetElidedPlainText(QLabel* label, const QString& text) {
    if (!label) return;
    // The filter is a child of the label, so it goes with the label. Finding it marks a label
    // already set up, and a repeated call only changes the text.
    if (!label->findChild<TElideOnResize*>(QString(), Qt::FindDirectChildrenOnly)) {
        label->installEventFilter(new TElideOnResize(label));
        label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
        label->setMinimumWidth(0);
        label->setWordWrap(false);
    }
    label->setTextFormat(Qt::PlainText);
    QString line = text;
    // A CRLF pair is replaced first so it becomes one space: "a\r\nb" becomes "a b", not "a  b".
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    label->setProperty(kFullTextProperty, line);
    Elide(label);
}

QString FullPlainText(const QLabel* label) {
    return label ? label->property(kFullTextProperty).toString() : QString();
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
