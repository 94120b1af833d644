// Tests of the language component: the language file's reading rules, the three passes over a form, message
// translation, the template writer and the program-wide translator, on small forms under offscreen Qt.
#include "show/LangChanger.h"
#include "TestFiles.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"

namespace {

// Language files as translators save them: UTF-16LE with a byte-order mark, CR LF after each line.
void WriteLng(const QString& path, const QStringList& lines) {
    // WriteBom puts the FF FE mark in front of the text, which the template tests check with
    // startsWith and strip with mid(2). The final CR LF is appended so that the last line ends
    // like every other line.
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QByteArray bytes = encoder(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    // ASSERT_TRUE in a void helper returns only from this helper. A failed write stops the helper,
    // and the calling test goes on.
    ASSERT_TRUE(WriteAll(path, bytes));
}

// The data root comes from QV_TEST_DATA. If it is unset, the path starts at /lng/, and the golden
// and German files will not open.
QString TestData(const QString& name) {
    return qEnvironmentVariable("QV_TEST_DATA") + QStringLiteral("/lng/") + name;
}

// Each test gets a fresh temporary folder, which QTemporaryDir deletes on destruction, and a
// freshly constructed component.
class LangChangerTest : public ::testing::Test {
protected:
    // Writing a second time with the same name overwrites the file. The on-disk change test relies
    // on this.
    QString Lng(const QStringList& lines, const QString& name = QStringLiteral("Test.lng")) {
        const QString path = fDir.path() + u'/' + name;
        WriteLng(path, lines);
        return path;
    }

    QTemporaryDir fDir;
    TLangChanger fLang;
};

// Checks the two free text helpers that turn real line breaks into {\n} marks and back.
TEST(LangChangerText, RemoveEnterRestoreEnter_LineBreakMarks) {
    struct Case {
        QString text;
        QString removed;
    };
    // CR LF and a lone LF both become the mark. A lone CR is left as it is, so "a\rb" comes back
    // unchanged.
    const Case cases[] = {
        {QStringLiteral("a\r\nb"), QStringLiteral("a{\\n}b")},
        {QStringLiteral("a\nb"), QStringLiteral("a{\\n}b")},
        {QStringLiteral("a\rb"), QStringLiteral("a\rb")},
        {QStringLiteral("\r\n\r\n"), QStringLiteral("{\\n}{\\n}")},
        {QStringLiteral("no break"), QStringLiteral("no break")},
    };
    for (const Case& c : cases) EXPECT_EQ(RemoveEnter(c.text), c.removed) << c.text.toStdString();
    EXPECT_EQ(RestoreEnter(QStringLiteral("a{\\n}b{\\n}")), QStringLiteral("a\nb\n"));
    // Only the inner {\n} is replaced, and the braces around it stay: "{{\n}}" gives "{", a line
    // break, then "}".
    EXPECT_EQ(RestoreEnter(QStringLiteral("{{\\n}}")), QStringLiteral("{\n}"));
    // Marks are matched with their case, so {\N} is no mark.
    EXPECT_EQ(RestoreEnter(QStringLiteral("{\\N}")), QStringLiteral("{\\N}"));
}

TEST_F(LangChangerTest, SetLangFile_BareLineTranslatesToEmptyAndFileStaysUntouched) {
    // "  Open  " has no '=' and is expected to give "Open" an empty translation. The blanks around
    // '=' in "Close = Schließen" do not stop "Close" from matching.
    const QString path = Lng({"[LngCaptions]", "  Open  ", "Close = Schließen"});
    // A snapshot of the bytes proves that reading and translating write nothing back to the file.
    const QByteArray before = ReadAll(path);
    QDialog form;
    form.setObjectName("TFormTest");
    auto* open = new QPushButton("Open", &form);
    open->setObjectName("Button1");
    auto* close = new QPushButton("Close", &form);
    close->setObjectName("Button2");

    // The path is padded with blanks, and LangFile is expected to return it trimmed.
    fLang.SetLangFile(QStringLiteral("  ") + path + QStringLiteral(" "));
    EXPECT_EQ(fLang.LangFile(), path);
    fLang.TranslateForm(&form);

    EXPECT_EQ(open->text(), QString());
    EXPECT_EQ(close->text(), QStringLiteral("Schließen"));
    EXPECT_EQ(ReadAll(path), before);
}

TEST_F(LangChangerTest, TextPass_KeepsBlanksCaseAndSkipsComments) {
    // Keys match without case ("hello world" against "Hello World"), a line starting with '#' is
    // skipped, and {\n} in a key or value stands for a line break.
    fLang.SetLangFile(Lng({"[LngCaptions]", "Hello=Hallo", "hello world=Hallo Welt", "#Secret=Geheim",
                           "Two{\\n}lines=Zwei{\\n}Zeilen"}));
    QDialog form;
    form.setObjectName("TFormTest");
    struct Case {
        const char* name;
        const char* text;
        QString expected;
    };
    // " Hello " gives " Hallo ", so blanks around a text are put back around its translation.
    // "Hello there" has no entry and stays.
    const Case cases[] = {
        {"Label1", " Hello ", QStringLiteral(" Hallo ")},
        {"Label2", "Hello World", QStringLiteral("Hallo Welt")},
        {"Label3", "#Secret", QStringLiteral("#Secret")},
        {"Label4", "Two\nlines", QStringLiteral("Zwei\nZeilen")},
        {"Label5", "Hello there", QStringLiteral("Hello there")},
    };
    QList<QLabel*> labels;
    for (const Case& c : cases) {
        // The labels are parented to the form, so the form's pass reaches them and the form
        // deletes them.
        labels.append(new QLabel(QString::fromUtf8(c.text), &form));
        labels.last()->setObjectName(c.name);
    }
    fLang.TranslateForm(&form);
    // Labels were appended in the order of the cases, so index i pairs each label with its case.
    for (int i = 0; i < labels.size(); ++i) EXPECT_EQ(labels[i]->text(), cases[i].expected) << cases[i].name;
}

TEST_F(LangChangerTest, TextPass_MenuItemsMatchWithoutAmpersand) {
    // The values carry their own ampersands, and these are kept as given.
    fLang.SetLangFile(Lng({"[LngCaptions]", "Open=&Öffnen", "Save=Speichern", "File=&Datei"}));
    QMainWindow form;
    form.setObjectName("TFormMain");
    // "&Open" on a menu action is matched as "Open". The button with the same text below is not.
    auto* open = new QAction("&Open", &form);
    open->setObjectName("ItemOpen");
    auto* save = new QAction("&Save", &form);
    save->setObjectName("ItemSave");
    QMenu* menu = form.menuBar()->addMenu("&File");
    menu->setObjectName("MenuFile");
    menu->addAction(open);
    menu->addAction(save);
    auto* button = new QPushButton("&Open", &form);
    button->setObjectName("Button1");

    fLang.TranslateForm(&form);

    EXPECT_EQ(open->text(), QStringLiteral("&Öffnen"));
    EXPECT_EQ(save->text(), QStringLiteral("Speichern"));
    EXPECT_EQ(menu->title(), QStringLiteral("&Datei"));
    EXPECT_EQ(button->text(), QStringLiteral("&Open")) << "only menu items drop the accelerator to match";
}

TEST_F(LangChangerTest, Passes_TranslationsForNamedFormOnlyLngControlsForEveryForm) {
    // LngCaptions is keyed by text, LngControls by component.property for every form, and
    // Translations by form.component.property. Here "FormOptions" matches the object
    // "TFormOptions", and "formoptions.btnOK" matches without case. "Caption" without a form part
    // is expected to change no title.
    fLang.SetLangFile(Lng({
        "[LngCaptions]",
        "OK=Gut",
        "[LngControls]",
        "BtnOk.Caption=Okay",
        "BtnOk.Hint=Bestätigen",
        "#BtnOk.Hint=Kommentar",
        "[Translations]",
        "formoptions.btnOK.caption=Übernehmen",
        "FormOptions.Caption=Optionen",
        "#FormOptions.Caption=Kommentar",
        "Caption=Ohne Formularname",
    }));
    QDialog options;
    options.setObjectName("TFormOptions");
    options.setWindowTitle("Options");
    auto* optionsOk = new QPushButton("OK", &options);
    optionsOk->setObjectName("BtnOk");
    QDialog other;
    other.setObjectName("TFormOther");
    other.setWindowTitle("Other");
    auto* otherOk = new QPushButton("OK", &other);
    otherOk->setObjectName("BtnOk");
    auto* otherLabel = new QLabel("OK", &other);
    otherLabel->setObjectName("LabelOk");

    // With nullptr, both dialogs are expected to be translated, although neither is passed.
    fLang.TranslateForm(nullptr);

    // The Translations entry wins over both the LngControls and the LngCaptions entries for the
    // same button.
    EXPECT_EQ(optionsOk->text(), QStringLiteral("Übernehmen"));
    EXPECT_EQ(options.windowTitle(), QStringLiteral("Optionen"));
    // The other form has no Translations entry, so the button falls back to LngControls ("Okay").
    // The label has no control entry and falls back to captions ("Gut").
    EXPECT_EQ(otherOk->text(), QStringLiteral("Okay"));
    EXPECT_EQ(otherLabel->text(), QStringLiteral("Gut"));
    EXPECT_EQ(other.windowTitle(), QStringLiteral("Other"));
    // Hint is expected to set the tool tip on both forms, while the '#' copy of that entry is
    // ignored.
    EXPECT_EQ(optionsOk->toolTip(), QStringLiteral("Bestätigen"));
    EXPECT_EQ(otherOk->toolTip(), QStringLiteral("Bestätigen"));
}

TEST_F(LangChangerTest, TranslateForm_NestedDialogKeepsItsOwnComponents) {
    fLang.SetLangFile(
        Lng({"[LngControls]", "Button1.Caption=Haupt", "[Translations]", "FormChild.Button1.Caption=Kind"}));
    QMainWindow main;
    main.setObjectName("TFormMain");
    auto* child = new QDialog(&main);
    child->setObjectName("TFormChild");
    auto* childButton = new QPushButton("Child", child);
    childButton->setObjectName("Button1");

    // The child dialog counts as a separate form. Its button is left alone, even though the
    // LngControls entry "Button1.Caption" would match it.
    fLang.TranslateForm(&main);
    EXPECT_EQ(childButton->text(), QStringLiteral("Child")) << "a dialog is a form of its own";
    // Translated on its own, the child uses its Translations entry, which beats the LngControls
    // one.
    fLang.TranslateForm(child);
    EXPECT_EQ(childButton->text(), QStringLiteral("Kind"));
}

TEST_F(LangChangerTest, ChangeProperty_ListValueTrimsItemsAndDropsEmptyLast) {
    QDialog form;
    form.setObjectName("TFormTest");
    auto* combo = new QComboBox(&form);
    combo->setObjectName("ComboBox1");
    combo->addItems({"Fit", "Zoom", "Full"});
    combo->setCurrentIndex(1);
    auto* memo = new QPlainTextEdit("first\nsecond", &form);
    memo->setObjectName("Memo1");

    // The list is split at ",". Each item is trimmed, the empty middle item stays as an empty
    // text, and the empty piece after the last comma is dropped. So five pieces give four items,
    // and current index 1 survives the refill.
    EXPECT_TRUE(fLang.ChangeProperty(&form, "ComboBox1.Items", " Passend ,  Zoomen ,, Ganz , "));
    EXPECT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Passend"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Zoomen"));
    EXPECT_EQ(combo->itemText(2), QString());
    EXPECT_EQ(combo->itemText(3), QStringLiteral("Ganz"));
    EXPECT_EQ(combo->currentIndex(), 1);

    fLang.SetSeparator(QStringLiteral(";"));
    // The path matches without case. With ";" as separator the comma stays inside the text, and
    // Lines are joined with line breaks.
    EXPECT_TRUE(fLang.ChangeProperty(&form, "memo1.lines", "erste, Zeile ; zweite;"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("erste, Zeile\nzweite"));

    // A blank separator is expected to give back ",", not keep the earlier ";". An empty postfix
    // likewise falls back to "_lng".
    fLang.SetSeparator(QStringLiteral("  "));
    EXPECT_EQ(fLang.Separator(), QStringLiteral(","));
    fLang.SetLngPostfix(QString());
    EXPECT_EQ(fLang.LngPostfix(), QStringLiteral("_lng"));
}

TEST_F(LangChangerTest, ChangeProperty_PathsThroughComponentsAndObjectsByKind) {
    // The default locale is saved so that it can be restored after the locale-dependent cases.
    const QLocale saved;
    // English (US) fixes the decimal point for the parsing cases that follow.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QDialog form;
    form.setObjectName("TFormTest");
    form.setWindowTitle("Test");
    form.resize(200, 100);
    auto* layout = new QVBoxLayout(&form);
    auto* button = new QPushButton("  OK ", &form);
    button->setObjectName("Button1");
    layout->addWidget(button);
    auto* spin = new QDoubleSpinBox(&form);
    spin->setObjectName("Spin1");
    layout->addWidget(spin);
    auto* count = new QSpinBox(&form);
    count->setObjectName("Count1");
    layout->addWidget(count);
    auto* label = new QLabel("Free", &form); // placed by hand, outside the layout
    label->setObjectName("Label1");
    label->setGeometry(10, 20, 80, 30);
    // A plain QObject with a dynamic "Filter" property is a component that is no widget. It is
    // reached by object name, and its property by name.
    auto* dialog = new QObject(&form);
    dialog->setObjectName("OpenDialog1");
    dialog->setProperty("Filter", QStringLiteral("JPEG files|*.jpg|All files|*.*"));

    struct Case {
        const char* path;
        const char* value;
        bool set;
    };
    // Each case gives the property path, the value and whether ChangeProperty should report that
    // it set something. Later cases act on the results of earlier ones.
    const Case cases[] = {
        // Texts keep the blanks around them; a first segment that is no component is the form's own.
        {"Button1.Caption", " Gut\t", true},
        {"Caption", "Prüfung", true},
        {"OpenDialog1.Filter", "JPEG-Dateien|*.exe|Alle Dateien|*", true},
        // Geometry: a layout's widget gets a fixed size and keeps its place; a free one moves and sizes.
        {"Button1.Width", "300", true},
        {"Button1.Left", "15", false},
        {"Label1.Left", " 15 ", true},
        {"Label1.Top", "-7", true},
        {"Label1.Width", "1000000", true},
        {"Label1.Height", "3.5", false},
        {"Label1.Height", "99999999999", false},
        {"Width", "500", true},
        // Through the font object: text, integers, a set that stays.
        {"Button1.Font.Name", " Courier ", true},
        {"button1.font.size", "12", true},
        {"Label1.Font.Height", "-20", true},
        {"Label1.Font.Color", "255", true},
        {"Button1.Font.Style", "[fsBold]", false},
        {"Button1.Font", "Arial", false},
        {"Button1.Font.Name.Size", "3", false},
        {"Button1.Caption.Name", "x", false},
        {"Button1.Font.Nope", "1", false},
        // Numbers of spin boxes: floating point with ".", integers.
        {"Spin1.Increment", "0.25", true},
        {"Spin1.MaxValue", "nan", false},
        {"Spin1.MaxValue", "1,5", false},
        {"Count1.MaxValue", "250", true},
        {"Count1.Increment", "2.5", false},
        // Names, unknown components and kinds a language file cannot set.
        {"Button1.Name", "Evil", false},
        {"NoSuch.Caption", "x", false},
        {"Button1.Enabled", "False", false},
    };
    // A rejected case must leave the property as it was. For example, both Label1.Height attempts
    // fail ("3.5" is no integer, and 99999999999 exceeds int), so the height stays 30.
    for (const Case& c : cases)
        EXPECT_EQ(fLang.ChangeProperty(&form, c.path, QString::fromUtf8(c.value)), c.set) << c.path;

    // The original "  OK " has two leading blanks and one trailing blank. The value " Gut\t" is
    // trimmed and these blanks are put back, giving "  Gut ".
    EXPECT_EQ(button->text(), QStringLiteral("  Gut "));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Prüfung"));
    // Only the descriptions of the filter change. The patterns of the original (*.jpg, *.*) are
    // kept, not the ones in the value.
    EXPECT_EQ(dialog->property("Filter").toString(), QStringLiteral("JPEG-Dateien|*.jpg|Alle Dateien|*.*"));
    // A widget in a layout gets width 300 as both minimum and maximum, and its Left is refused.
    EXPECT_EQ(button->minimumWidth(), 300);
    EXPECT_EQ(button->maximumWidth(), 300);
    // x is 15 from the trimmed " 15 ", y is -7, width is 1000000 held to 4000, and height stays
    // 30.
    EXPECT_EQ(label->geometry(), QRect(15, -7, 4000, 30)) << "a size is held to what a screen shows";
    EXPECT_EQ(form.width(), 500);
    EXPECT_EQ(button->font().family(), QStringLiteral("Courier"));
    // 12 points × 96 / 72 = 16 pixels.
    EXPECT_EQ(button->font().pixelSize(), 16) << "12 points at 96 dpi";
    EXPECT_FALSE(button->font().bold());
    // Font.Height -20 is expected to give a pixel size of 20.
    EXPECT_EQ(label->font().pixelSize(), 20);
    // The integer 255 is expected to give pure red.
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // Under English, "nan" and "1,5" are refused for MaxValue, while "0.25" is taken for
    // Increment.
    EXPECT_DOUBLE_EQ(spin->singleStep(), 0.25);
    EXPECT_DOUBLE_EQ(spin->maximum(), 99.99) << "Qt's own maximum stays";
    EXPECT_EQ(count->maximum(), 250);
    // "2.5" is refused for the integer spin box, so its step stays at 1.
    EXPECT_EQ(count->singleStep(), 1);
    // Name and Enabled are refused, so the object name and the enabled state are unchanged.
    EXPECT_EQ(button->objectName(), QStringLiteral("Button1"));
    EXPECT_TRUE(button->isEnabled());

    // A floating-point value written with a decimal point is read in the user's format too.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Under a German default locale, both the decimal point ("0.5") and the comma ("1,5") are
    // accepted.
    EXPECT_TRUE(fLang.ChangeProperty(&form, "Spin1.Increment", "0.5"));
    EXPECT_DOUBLE_EQ(spin->singleStep(), 0.5);
    EXPECT_TRUE(fLang.ChangeProperty(&form, "Spin1.Increment", "1,5"));
    EXPECT_DOUBLE_EQ(spin->singleStep(), 1.5);
    // The saved locale is restored so that later tests parse numbers as before.
    QLocale::setDefault(saved);

    struct Kind {
        QObject* object;
        const char* path;
        TLngPropertyKind kind;
    };
    // Paths are matched without case. Font is an object, Font.Style counts as Other, and an
    // unknown segment or a segment below a text gives None. Increment is Float on a QDoubleSpinBox
    // but Integer on a QSpinBox. A dynamic property reads as Text.
    const Kind kinds[] = {
        {button, "caption", TLngPropertyKind::Text},      {button, "Width", TLngPropertyKind::Integer},
        {button, "Font", TLngPropertyKind::Object},       {button, "Font.Name", TLngPropertyKind::Text},
        {button, "font.size", TLngPropertyKind::Integer}, {button, "Font.Style", TLngPropertyKind::Other},
        {button, "Font.Nope", TLngPropertyKind::None},    {button, "Caption.Name", TLngPropertyKind::None},
        {spin, "Increment", TLngPropertyKind::Float},     {count, "Increment", TLngPropertyKind::Integer},
        {dialog, "Filter", TLngPropertyKind::Text},       {dialog, "Font", TLngPropertyKind::None},
    };
    for (const Kind& k : kinds) EXPECT_EQ(TLangChanger::GetPropertyType(k.object, k.path), k.kind) << k.path;
}

TEST_F(LangChangerTest, TranslateMessage_MessagesFirstThenCaptionsWithBlanksAndLineBreaks) {
    // "Delete?" is in both sections, and Messages is expected to win. "a=b=c" splits at the first
    // '=', giving key "a" and value "b=c".
    fLang.SetLangFile(Lng({
        "[Messages]",
        "Line one{\\n}Line two=Zeile eins{\\n}Zeile zwei",
        "Delete?=Löschen?",
        "#Note=Notiz",
        "[LngCaptions]",
        "Delete?=Entfernen?",
        "Open=Öffnen",
        "a=b=c",
    }));
    struct Case {
        QString message;
        QString expected;
    };
    // CR LF is treated like LF, blanks around the message are kept, and case is ignored ("OPEN
    // "). The '#' entry in Messages is expected to match. Text with no entry still has its {\n}
    // marks turned into breaks.
    const Case cases[] = {
        {QStringLiteral("Line one\nLine two"), QStringLiteral("Zeile eins\nZeile zwei")},
        {QStringLiteral("Line one\r\nLine two"), QStringLiteral("Zeile eins\nZeile zwei")},
        {QStringLiteral(" Open"), QStringLiteral(" Öffnen")},
        {QStringLiteral("OPEN  "), QStringLiteral("Öffnen  ")},
        {QStringLiteral("Delete?"), QStringLiteral("Löschen?")},
        {QStringLiteral("#Note"), QStringLiteral("Notiz")},
        {QStringLiteral("a=b"), QStringLiteral("a=b")},
        {QStringLiteral("a"), QStringLiteral("b=c")},
        {QStringLiteral("Unknown{\\n}text"), QStringLiteral("Unknown\ntext")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fLang.TranslateMessage(c.message), c.expected) << c.message.toStdString();

    // With a missing file, the free function only restores marks. With an empty path, it returns
    // the message unchanged, leading blank included.
    EXPECT_EQ(LngTranslateMessage(fDir.path() + "/Missing.lng", QStringLiteral("x{\\n}y")),
              QStringLiteral("x\ny"));
    EXPECT_EQ(LngTranslateMessage(QString(), QStringLiteral(" Open")), QStringLiteral(" Open"));
}

TEST_F(LangChangerTest, TranslateMessage_FileChangedOnDiskTakesEffectAtOnce) {
    const QString path = Lng({"[Messages]", "One=Eins"});
    fLang.SetLangFile(path);
    EXPECT_EQ(fLang.TranslateMessage("One"), QStringLiteral("Eins"));
    // The same file is overwritten, and the new value is expected without calling SetLangFile
    // again.
    Lng({"[Messages]", "One=Zwei"});
    EXPECT_EQ(fLang.TranslateMessage("One"), QStringLiteral("Zwei"));
    // Once the file is gone, the message comes back untranslated.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(fLang.TranslateMessage("One"), QStringLiteral("One"));
}

TEST_F(LangChangerTest, TranslateStrings_KeysInFileOrderWithEnterLines) {
    fLang.SetLangFile(Lng({"[Tips]", "First tip=", "{enter}=", "Two{\\n}lines="}));
    QStringList lines{"old"};
    // The section name matches without case. The list is replaced by the keys in file order, and
    // the values are ignored.
    fLang.TranslateStrings(lines, "tips");
    // The {enter} key gives an empty line, and a {\n} mark gives a real line break.
    EXPECT_EQ(lines, QStringList({"First tip", "", "Two\nlines"}));
}

TEST(LangChangerFiles, LanguageFilePath_TakesOnlyBareLngNames) {
    const QString program = Paths::ProgramFolder();
    struct Case {
        const char* language;
        QString expected;
    };
    // Only the trimmed file name is joined to the program folder, and backslashes also count as
    // separators. Names with "..", another extension, a bare ".lng" or an empty name give an empty
    // path. The extension matches without case.
    const Case cases[] = {
        {"German.lng", program + "German.lng"},
        {" German.LNG ", program + "German.LNG"},
        {"/etc/German.lng", program + "German.lng"},
        {"C:\\Program Files\\Quorvane\\German.lng", program + "German.lng"},
        {"../German.lng", QString()},
        {"lang/../../German.lng", QString()},
        {"German.txt", QString()},
        {".lng", QString()},
        {"", QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(LanguageFilePath(c.language), c.expected) << c.language;
}

TEST(LangChangerFiles, LanguageFilePath_UsersOwnFileComesBeforeTheProgramsFolder) {
    // The data folder is searched first, then the program folder.
    EXPECT_EQ(LanguageFolders(), QStringList({Paths::DataFolder(), Paths::ProgramFolder()}));
    // With no user copy in the data folder, the program-folder path is returned.
    EXPECT_EQ(LanguageFilePath("Native.lng"), Paths::ProgramFolder() + "Native.lng");
    ASSERT_TRUE(QDir().mkpath(Paths::DataFolder()));
    WriteLng(NativeLngPath(), {"[Translations]"});
    // Once the user's file exists, the lowercase name finds it in the data folder.
    EXPECT_EQ(LanguageFilePath("native.lng"), NativeLngPath());

    // A name of this process (test programs run side by side) in one folder, then in both.
    const QString name = QString("Own%1.lng").arg(QCoreApplication::applicationPid());
    WriteLng(Paths::ProgramFolder() + name, {"[LngCaptions]"});
    EXPECT_EQ(LanguageFilePath(name), Paths::ProgramFolder() + name);
    WriteLng(Paths::DataFolder() + name, {"[LngCaptions]"});
    // When the name exists in both folders, the data folder wins. Leading blanks and any folder
    // part are dropped first.
    EXPECT_EQ(LanguageFilePath(" " + name), Paths::DataFolder() + name);
    EXPECT_EQ(LanguageFilePath("/elsewhere/" + name), Paths::DataFolder() + name);
    EXPECT_EQ(LanguageFilePath(name.toUpper()), Paths::DataFolder() + name) << "names match without case";
    QFile::remove(Paths::ProgramFolder() + name);
    // A folder of that name is no language file.
    QFile::remove(Paths::DataFolder() + name);
    ASSERT_TRUE(QDir().mkpath(Paths::DataFolder() + name));
    // Once the program copy is removed, a directory of that name in the data folder is passed
    // over, and the program-folder path is still returned.
    EXPECT_EQ(LanguageFilePath(name), Paths::ProgramFolder() + name);
    QDir().rmdir(Paths::DataFolder() + name);
    // The data folder is shared between tests, so the user's file is removed here.
    QFile::remove(NativeLngPath());
}

TEST_F(LangChangerTest, TranslateMessage_FreeFunctionUsesRegisteredComponent) {
    const QString path = Lng({"[Messages]", "Completed=Fertig"});
    // With no component registered, the free function returns the message unchanged.
    EXPECT_EQ(TranslateMessage("Completed"), QStringLiteral("Completed"));
    {
        TLangChanger mainComponent;
        mainComponent.SetLangFile(path);
        SetLangChangerForMessages(&mainComponent);
        EXPECT_EQ(LangChangerForMessages(), &mainComponent);
        EXPECT_EQ(TranslateMessage("Completed"), QStringLiteral("Fertig"));
    }
    // After mainComponent is destroyed, translation is expected to stop, so the registration must
    // not outlive the component.
    EXPECT_EQ(TranslateMessage("Completed"), QStringLiteral("Completed"));
}

// SaveProperties writes Native.lng into the shared data folder, so the file is removed before and
// after each test.
class LangChangerTemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(NativeLngPath());
        ASSERT_TRUE(QDir().mkpath(Paths::DataFolder()));
    }
    void TearDown() override { QFile::remove(NativeLngPath()); }

    // A small form with each case the template writer distinguishes.
    void BuildForm(QDialog& form) {
        form.setObjectName("TFormTest");
        form.setWindowTitle("Test Form");
        // The form covers these cases: a button with a multi-line tool tip, an action shown by a
        // tool button, a label named with the default "_lng" postfix, an empty label, combo items,
        // a line edit with a placeholder, and a tab page.
        auto* ok = new QPushButton("OK", &form);
        ok->setObjectName("Button1");
        ok->setToolTip("Confirm\nchanges");
        auto* cancel = new QPushButton("Cancel", &form);
        cancel->setObjectName("Button2");
        auto* action = new QAction("Open", &form);
        action->setObjectName("ActionOpen");
        auto* tool = new QToolButton(&form);
        tool->setObjectName("ToolButton1");
        tool->setDefaultAction(action);
        auto* controlsLabel = new QLabel("  Hello  ", &form);
        controlsLabel->setObjectName("Label_lng");
        auto* empty = new QLabel(&form);
        empty->setObjectName("Label2");
        auto* combo = new QComboBox(&form);
        combo->setObjectName("ComboBox1");
        combo->addItems({"Fit", "Zoom"});
        auto* edit = new QLineEdit("Name", &form);
        edit->setObjectName("Edit1");
        edit->setPlaceholderText("Type a name");
        auto* tabs = new QTabWidget(&form);
        tabs->setObjectName("Tabs1");
        // The page has no parent until addTab takes it in, after which the form owns it.
        auto* page = new QWidget;
        page->setObjectName("TabGeneral");
        tabs->addTab(page, "General");
    }
};

TEST_F(LangChangerTemplateTest, SaveProperties_WritesGoldenTemplateAndRewritesInPlace) {
    // An existing file with a "Cancel=" entry is there before saving. Two saves in a row must give
    // the same file as the golden one.
    WriteLng(NativeLngPath(), {"[LngCaptions]", "Cancel="});
    QDialog form;
    BuildForm(form);
    TLangChanger lang;
    QString error;
    ASSERT_TRUE(lang.SaveProperties(&form, skStringProperties, &error)) << error.toStdString();
    ASSERT_TRUE(lang.SaveProperties(&form, skStringProperties, &error)) << error.toStdString();

    const QByteArray bytes = ReadAll(NativeLngPath());
    // The file must start with the UTF-16LE byte-order mark. The text is decoded from the third
    // byte on.
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    QStringDecoder decoder(QStringDecoder::Utf16LE);
    const QString text = decoder(bytes.mid(2));
    QFile golden(TestData("NativeTemplate.golden"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
    QString expected = QString::fromUtf8(golden.readAll());
    // The golden file is stored with LF endings, so it is converted to the CR LF that the writer
    // uses.
    expected.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    EXPECT_EQ(text, expected);
}

TEST_F(LangChangerTemplateTest, SaveObject_WritesGeometryOnlyWhenIntegersAsked) {
    QDialog form;
    BuildForm(form);
    auto* button = form.findChild<QPushButton*>("Button1");
    button->setGeometry(5, 6, 70, 25);
    TLangChanger lang;
    // Asking for integers writes only Height, Left, Top and Width, in name order, under the given
    // prefix in Translations.
    ASSERT_TRUE(lang.SaveObject(button, "FormTest.Button1", skIntegerProperties));
    QStringDecoder decoder(QStringDecoder::Utf16LE);
    const QString text = decoder(ReadAll(NativeLngPath()).mid(2));
    EXPECT_EQ(text,
              QStringLiteral("[Translations]\r\nFormTest.Button1.Height=25\r\nFormTest.Button1.Left=5\r\n"
                             "FormTest.Button1.Top=6\r\nFormTest.Button1.Width=70\r\n"));
}

TEST_F(LangChangerTemplateTest, SaveProperties_UnwritableDataFolderIsReported) {
    const QByteArray savedHome = qgetenv("XDG_DATA_HOME");
    QTemporaryDir dir;
    // Pointing XDG_DATA_HOME at a plain file puts the data folder below a file, so it cannot be
    // created. The test relies on the data folder being derived from that variable.
    const QString blocker = dir.path() + "/file";
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    qputenv("XDG_DATA_HOME", blocker.toLocal8Bit());
    QDialog form;
    BuildForm(form);
    TLangChanger lang;
    QString error;
    const bool saved = lang.SaveProperties(&form, skStringProperties, &error);
    // The variable is restored before the checks, so no later test sees the blocked folder.
    qputenv("XDG_DATA_HOME", savedHome);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(error.contains("Native.lng")) << error.toStdString();
}

TEST(LangChangerGerman, GermanFileTranslatesMainWindowAndMessages) {
    QMainWindow form;
    form.setObjectName("TFormMain");
    form.setWindowTitle("Quorvane");
    auto* open = new QAction("Open", &form);
    open->setObjectName("ButtonOpen");
    auto* exitAction = new QAction("Exit", &form);
    exitAction->setObjectName("ButtonExit");
    QMenu* menu = form.menuBar()->addMenu("&File");
    menu->setObjectName("MenuFile");
    menu->addAction(open);
    menu->addAction(exitAction);
    // These widgets start without a parent. addWidget, addTab and setCentralWidget put them into
    // the form, so the pass reaches them.
    auto* panel = new QLabel("Ready");
    panel->setObjectName("PromptPanel0");
    form.statusBar()->setObjectName("PromptBar1");
    form.statusBar()->addWidget(panel);
    auto* tabs = new QTabWidget;
    tabs->setObjectName("PageControl1");
    auto* page = new QWidget;
    page->setObjectName("TabSheet1");
    tabs->addTab(page, "General");
    auto* start = new QPushButton("Start");
    start->setObjectName("ButtonStart");
    auto* zoom = new QComboBox;
    zoom->setObjectName("ComboZoom");
    zoom->addItems({"Fit", "Double", "Half"});
    auto* central = new QWidget;
    central->setObjectName("centralwidget");
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(tabs);
    layout->addWidget(start);
    layout->addWidget(zoom);
    form.setCentralWidget(central);
    form.show();

    TLangChanger lang;
    lang.SetLangFile(TestData("German.lng"));
    lang.TranslateForm(&form);

    EXPECT_EQ(form.windowTitle(), QStringLiteral("Diaschau"));
    EXPECT_EQ(open->text(), QStringLiteral("Öffnen"));
    EXPECT_EQ(open->toolTip(), QStringLiteral("Ordner öffnen"));
    EXPECT_EQ(exitAction->text(), QStringLiteral("Beenden"));
    EXPECT_EQ(menu->title(), QStringLiteral("&Datei"));
    EXPECT_EQ(panel->text(), QStringLiteral("Bereit"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Allgemein"));
    EXPECT_EQ(start->text(), QStringLiteral("Start")) << "a comment entry translates nothing";
    ASSERT_EQ(zoom->count(), 3);
    EXPECT_EQ(zoom->itemText(2), QStringLiteral("Halb"));
    // Translation of long message texts from the same file as the form.
    EXPECT_EQ(lang.TranslateMessage("Use right mouse button to exit from Full screen mode"),
              QStringLiteral("Mit der rechten Maustaste den Vollbildmodus verlassen"));
    EXPECT_EQ(lang.TranslateMessage("Slide \nof the show"), QStringLiteral("Bild\nder Schau"));
}

} // namespace

TEST_F(LangChangerTemplateTest, SaveProperties_TextThatWouldBreakTheLinesIsLeftOutAndReported) {
    QDialog form;
    BuildForm(form);
    // A lone CR and a NUL character would break the line-based file. These texts are expected to
    // be left out and named in the error, while every other text is still written.
    form.findChild<QPushButton*>("Button2")->setText("Can\rcel");
    form.findChild<QLineEdit*>("Edit1")->setText(QString("Na") + QChar(0) + "me");
    TLangChanger lang;
    QString error;
    EXPECT_FALSE(lang.SaveProperties(&form, skStringProperties, &error));
    EXPECT_TRUE(error.contains("FormTest.Button2.Caption")) << error.toStdString();
    EXPECT_TRUE(error.contains("FormTest.Edit1.Text")) << error.toStdString();
    TIniFile back(NativeLngPath());
    // Reading the file back shows only the two sections the writer makes, so no text could add a
    // section of its own.
    EXPECT_EQ(back.Sections(), (QStringList{"Translations", "LngControls"})) << "no forged section";
    EXPECT_FALSE(back.ValueExists("Translations", "FormTest.Button2.Caption"));
    EXPECT_TRUE(back.ValueExists("Translations", "FormTest.Button1.Caption"))
        << "the other texts are written";
}
