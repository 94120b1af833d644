// Language files as both programs read them: message translation and the translation of a small form with
// the kinds of controls the forms have.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include "FuzzSupport.h"
#include "show/LangChanger.h"

namespace {
// Builds the form on first call and returns that same form ever after. It is never deleted, and
// every input translates these same objects, so any text one input sets on them stays for the
// next.
QWidget* Form() {
    static QWidget* form = [] {
        auto* f = new QWidget;
        f->setObjectName(QStringLiteral("TFormFuzz"));
        // Parents each control to the form, which then owns it, and gives the control the object
        // name passed in.
        auto add = [f](QWidget* w, const char* name) {
            w->setParent(f);
            w->setObjectName(QLatin1String(name));
        };
        add(new QLabel(QStringLiteral("Caption")), "Label1");
        add(new QPushButton(QStringLiteral("&Open")), "Button1");
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("One"), QStringLiteral("Two")});
        add(combo, "ComboBox1");
        add(new QLineEdit(QStringLiteral("Text")), "Edit1");
        add(new QListWidget, "ListBox1");
        auto* tabs = new QTabWidget;
        tabs->addTab(new QWidget, QStringLiteral("Page"));
        add(tabs, "PageControl1");
        return f;
    }();
    return form;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A widget application, not a GUI one, because the form's controls are widgets. The platform
    // variable is set before it is made, so no display is needed.
    static QApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The whole input, with no selector byte, becomes the language file, and every call below
    // reads it by path.
    FuzzSupport::TMemoryFile file(data, size);
    LngTranslateMessage(file.Path(), QStringLiteral("Completed"));
    LngTranslateMessage(file.Path(), QStringLiteral("  Press ESC to abort\n"));
    TLangChanger changer;
    changer.SetLangFile(file.Path());
    changer.TranslateForm(Form());
    QStringList lines;
    changer.TranslateStrings(lines, QStringLiteral("Messages"));
    return 0;
}
