// The language component: translates forms and message texts through a language file (UTF-16 ini text with
// the sections LngCaptions, LngControls, Translations and Messages) and writes the template "Native.lng".
#pragma once

#include <QFlags>
#include <QString>
#include <QStringList>

class QObject;
class QWidget;

enum TSaveKindProperties {
    skStringProperties = 0x1,
    skIntegerProperties = 0x2,
    skFloatProperties = 0x4,
};
Q_DECLARE_FLAGS(TSaveKindsProperties, TSaveKindProperties)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSaveKindsProperties)

// The kind of a property as the translator sees it. Widgets are reached through the property names the
// language files use (Caption, Hint, Text, Items, Lines, Left, Width, Font, ...), mapped onto the Qt widget
// that holds the value. None: no such property. Strings: an item list. Object: an object with properties of
// its own (a widget's Font: Name, Size, Height, Color, Style). Other: a property a language file cannot set
// (a font's style set).
enum class TLngPropertyKind { None, Text, Integer, Float, Strings, Object, Other };

// Every line break (CR LF or LF) becomes the four characters "{\n}"; a lone CR stays.
QString RemoveEnter(const QString& text);
// Every "{\n}" becomes a line break ("\n").
QString RestoreEnter(const QString& text);
// Translates a message through the given language file: "Messages" first, then "LngCaptions"; the blanks
// around the message are kept around its translation. Any file may be given; a missing one changes nothing.
QString LngTranslateMessage(const QString& langFile, const QString& message);

// The folders that hold language files, the user's first: the user's data folder (where the template writer
// puts "Native.lng" and a user keeps translations made from it), then the program's folder.
QStringList LanguageFolders();
// The language file that a "Language" setting names: a bare file name ending ".lng", in the first of the
// language folders that holds it (the program's folder when none does). A folder part is stripped; a name
// with ".." or without the ".lng" ending gives an empty result (no translation).
QString LanguageFilePath(const QString& language);
// Where the template writer puts "Native.lng".
QString NativeLngPath();

class TLangChanger {
public:
    TLangChanger();
    ~TLangChanger();
    TLangChanger(const TLangChanger&) = delete;
    TLangChanger& operator=(const TLangChanger&) = delete;

    const QString& LangFile() const { return fLangFile; }
    // Selects the language file (full path). The file is never rewritten: a bare text line is read as a key
    // with an empty value each time the file is read.
    void SetLangFile(const QString& name);
    // SetLangFile with the file a "Language" setting names (LanguageFilePath).
    void SetLanguage(const QString& language) { SetLangFile(LanguageFilePath(language)); }

    const QString& Separator() const { return fSeparator; }
    void SetSeparator(const QString& value);
    const QString& LngPostfix() const { return fLngPostfix; }
    void SetLngPostfix(const QString& value);
    const QStringList& ExcludeProperties() const { return fExcludeProperties; }
    void SetExcludeProperties(const QStringList& value) { fExcludeProperties = value; }

    // Translates a form and its components; with nullptr every form that exists now.
    void TranslateForm(QWidget* form) const;
    QString TranslateMessage(const QString& text) const { return LngTranslateMessage(fLangFile, text); }
    // Replaces lines by the keys of a section of the language file ("{ENTER}" lines become empty).
    void TranslateStrings(QStringList& lines, const QString& section) const;
    // The text pass over one object's text properties ("LngCaptions").
    void TranslateObjLngProperties(QObject* object) const;
    // Sets the property a path names, starting at the form: "Button1.Caption", "Caption" (the form's own),
    // "Button1.Font.Name" (through an object property). By the kind of the property: a text keeps its current
    // blanks around the trimmed value; an integer is read as a decimal number and a floating-point number
    // with "." as the decimal separator (or the user's own); an item list is split at Separator. A size or
    // place is held to what a screen can show; a width or height of a widget that a layout places becomes its
    // fixed width or height, and its left and top stay the layout's. Returns false when nothing was set: no
    // such component or property, a number that does not convert, or a kind a language file cannot set.
    bool ChangeProperty(QWidget* form, const QString& path, const QString& value) const;

    // Writes the form's texts and its components' texts into "Native.lng" (NativeLngPath). Returns false with
    // the reason in *error when the file cannot be read or written, or when a text could not be stored (a
    // lone CR or a NUL would break the file's lines; the other texts are written).
    bool SaveProperties(QWidget* form, TSaveKindsProperties kinds, QString* error = nullptr);
    bool SaveObject(QObject* object, const QString& objectName, TSaveKindsProperties kinds,
                    QString* error = nullptr);

    // The kind of a property of the object; the name may continue through object properties ("Font.Name").
    static TLngPropertyKind GetPropertyType(QObject* object, const QString& propertyName);

private:
    QString fLangFile;
    QString fSeparator;
    QString fLngPostfix;
    QStringList fExcludeProperties;
};

// The program-wide translator for code outside the forms: the main window registers its component; until
// then (and after it is gone) a component without a language file stands in, which leaves texts as they are.
TLangChanger* LangChangerForMessages();
void SetLangChangerForMessages(TLangChanger* langChanger);
QString TranslateMessage(const QString& message);
// What a window does before it shows a dialog it has created: selects the language file a "Language" setting
// names on the program-wide translator, then translates the dialog.
void TranslateDialog(QWidget* form, const QString& language);
