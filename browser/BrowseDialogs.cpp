// Small questions of the browser.
#include "browser/BrowseDialogs.h"

#include <QMessageBox>

#include "show/LangChanger.h"
#include "show/MainWindowLink.h"
#include "widgets/WindowModes.h"

// The question carries the main window's title. Plain text keeps characters in a path from being
// read as markup, and any answer other than Yes returns false.
bool AskYesNo(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, MainWindowTitle(), text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setTextFormat(Qt::PlainText);
    return ExecModal(box) == QMessageBox::Yes;
}

// Only the sentence is translated. The quoted path is shown exactly as given.
bool ConfirmReplace(QWidget* parent, const QString& path) {
    return AskYesNo(parent,
                    QStringLiteral("\"%1\" ").arg(path) +
                        TranslateMessage(QStringLiteral("already exists. Do you want to replace it?")));
}
