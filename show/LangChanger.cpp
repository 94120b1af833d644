// The language component: reading language files, the three translation passes over a form, message
// translation, and the template writer, with the adapter from the language files' property names to Qt.
#include "show/LangChanger.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QVariant>
#include <algorithm>
#include <memory>
#include <sys/stat.h>

#include "platform/core/Errors.h"
#include "platform/core/IniFile.h"
#include "platform/core/Paths.h"
#include "platform/core/PlainText.h"
#include "platform/core/TextCodec.h"

namespace {

const QString kLngCaptions = QStringLiteral("LngCaptions");
const QString kLngControls = QStringLiteral("LngControls");
const QString kTranslations = QStringLiteral("Translations");
const QString kMessages = QStringLiteral("Messages");
const QString kEnterMark = QStringLiteral("{\\n}");
const QString kDefaultSeparator = QStringLiteral(",");
const QString kDefaultLngPostfix = QStringLiteral("_lng");

// Blanks are spaces and control characters, as the language files' trimming counts them.
bool IsBlank(QChar c) {
    return c.unicode() <= u' ';
}

struct TBlankSplit {
    QString lead;
    QString core;
    QString trail;
};

TBlankSplit SplitBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return {text.left(begin), text.mid(begin, end - begin), text.mid(end)};
}

QString TrimBlanks(const QString& text) {
    return SplitBlanks(text).core;
}

bool IsCommentKey(const QString& key) {
    return TrimBlanks(key).startsWith(u'#');
}

// Reading language files.

// A bare text line (no "=") is read as a key with an empty value, so translators may list texts that are to
// disappear. This happens on every read; the file itself is never rewritten.
QString NormalisedLanguageText(const QByteArray& bytes) {
    QStringList lines = TextCodec::SplitLines(TextCodec::Decode(bytes));
    for (QString& line : lines) {
        if (line.contains(u'=')) continue;
        line = line.trimmed();
        if (!line.isEmpty() && !line.endsWith(u']')) line += u'=';
    }
    return lines.join(u'\n');
}

// Identity of a file's current content: device, inode, size, and modification and status-change times to the
// nanosecond (a file made readable again counts as changed).
QByteArray FileStamp(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return QByteArray();
    return QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino)) + ':' +
           QByteArray::number(qlonglong(st.st_size)) + ':' +
           QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + ':' +
           QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) + ':' +
           QByteArray::number(qlonglong(st.st_ctim.tv_sec)) + ':' +
           QByteArray::number(qlonglong(st.st_ctim.tv_nsec));
}

// The file is read afresh whenever it changed on disk; messages are translated often (the start button's
// text is compared on every key), so an unchanged file is not parsed again.
struct TLanguageCache {
    QString path;
    QByteArray stamp;
    std::shared_ptr<const TIniFile> ini;
};

TLanguageCache& LanguageCache() {
    static TLanguageCache cache;
    return cache;
}

// nullptr when the file does not exist. A file that cannot be read counts as empty: the texts stay English
// and no error is shown.
std::shared_ptr<const TIniFile> ReadLanguageFile(const QString& path) {
    if (path.isEmpty()) return nullptr;
    const QByteArray stamp = FileStamp(path);
    if (stamp.isEmpty()) return nullptr;
    TLanguageCache& cache = LanguageCache();
    if (cache.ini && cache.path == path && cache.stamp == stamp) return cache.ini;
    auto ini = std::make_shared<TIniFile>();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError) ini->LoadFromText(NormalisedLanguageText(bytes));
    }
    cache = {path, stamp, ini};
    return ini;
}

// LngCaptions keys (without comments), matched without regard to case, with their values.
using TCaptionTable = QHash<QString, QString>;

TCaptionTable CaptionTable(const TIniFile& ini) {
    TCaptionTable table;
    for (const QString& key : ini.Keys(kLngCaptions))
        if (!IsCommentKey(key))
            table.insert(key.toCaseFolded(), ini.ReadString(kLngCaptions, key, QString()));
    return table;
}

// Forms and their components.

bool IsFormWindow(const QWidget* widget) {
    return widget->isWindow() && (widget->windowType() == Qt::Window || widget->windowType() == Qt::Dialog);
}

// A form's class name: its C++ class, or for a form built from a plain Qt class its object name, which is
// the designer's form class ("TFormMain").
QString FormClassName(const QWidget* form) {
    const QString cls = QString::fromLatin1(form->metaObject()->className());
    if (cls.startsWith(u'Q')) return form->objectName();
    return cls;
}

// A form's own name: its class name without the "T" ("FormMain").
QString FormName(const QWidget* form) {
    const QString cls = FormClassName(form);
    if (cls.size() > 1 && cls.startsWith(u'T')) return cls.mid(1);
    return cls;
}

bool IsComponentName(const QString& name) {
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

// The named objects below a form in creation order; other forms parented to it keep their own components.
void CollectComponents(const QObject* parent, QObjectList& out) {
    for (QObject* child : parent->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child); widget && IsFormWindow(widget)) continue;
        if (IsComponentName(child->objectName())) out.append(child);
        CollectComponents(child, out);
    }
}

QObjectList Components(const QWidget* form) {
    QObjectList list;
    CollectComponents(form, list);
    return list;
}

bool IsWebBrowser(const QObject* object) {
    return object->inherits("QWebEngineView");
}

QObject* FindComponent(const QWidget* form, const QString& name) {
    for (QObject* component : Components(form))
        if (component->objectName().compare(name, Qt::CaseInsensitive) == 0) return component;
    return nullptr;
}

QList<QWidget*> AllForms() {
    QList<QWidget*> forms;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (IsFormWindow(widget) && IsComponentName(widget->objectName())) forms.append(widget);
    return forms;
}

// The property adapter.

struct TLngProperty {
    QString name;
    TLngPropertyKind kind;
};

const QString kCaption = QStringLiteral("Caption");
const QString kHint = QStringLiteral("Hint");
const QString kText = QStringLiteral("Text");
const QString kTextHint = QStringLiteral("TextHint");
const QString kItems = QStringLiteral("Items");
const QString kLines = QStringLiteral("Lines");
const QString kTabs = QStringLiteral("Tabs");
const QString kFilter = QStringLiteral("Filter");

// Texts a component of our own may publish as a Qt property of the same name (an open dialog's Filter and
// Title, a panel's Caption): only these, and only as text or text list, are reachable from a language file.
const char* const kTranslatableNames[] = {"Caption", "Filter", "Hint",     "Items", "Lines",
                                          "Tabs",    "Text",   "TextHint", "Title"};

bool IsMenuItem(const QObject* object) {
    return qobject_cast<const QAction*>(object) || qobject_cast<const QMenu*>(object);
}

// A page of a tab widget or tool box: its caption is the tab's text.
struct TPageSlot {
    QTabWidget* tabs = nullptr;
    QToolBox* box = nullptr;
    int index = -1;
};

TPageSlot PageOf(QWidget* widget) {
    // The page sits inside the container's stack (and, in a tool box, a scroll area): look a few levels up.
    QWidget* ancestor = widget->parentWidget();
    for (int level = 0; ancestor && level < 4; ++level, ancestor = ancestor->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(ancestor)) {
            const int index = tabs->indexOf(widget);
            return index >= 0 ? TPageSlot{tabs, nullptr, index} : TPageSlot{};
        }
        if (auto* box = qobject_cast<QToolBox*>(ancestor)) {
            const int index = box->indexOf(widget);
            return index >= 0 ? TPageSlot{nullptr, box, index} : TPageSlot{};
        }
    }
    return {};
}

// Widgets whose caption is their window title: forms, tool bars, dock windows and plain panels.
bool HasTitleCaption(QWidget* widget) {
    if (widget->isWindow() || qobject_cast<QToolBar*>(widget) || qobject_cast<QDockWidget*>(widget))
        return true;
    const char* cls = widget->metaObject()->className();
    return qstrcmp(cls, "QWidget") == 0 || qstrcmp(cls, "QFrame") == 0;
}

bool HasCaption(QWidget* widget) {
    return qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLabel*>(widget) ||
           qobject_cast<QGroupBox*>(widget) || qobject_cast<QMenu*>(widget) || PageOf(widget).index >= 0 ||
           HasTitleCaption(widget);
}

// The tool tip Qt makes up for an action that has none: its text without "&" and a trailing "...".
QString DerivedActionToolTip(const QString& text) {
    QString out;
    QString source = text;
    source.replace(QLatin1String("..."), QString());
    for (qsizetype i = 0; i < source.size(); ++i) {
        if (source[i] == u'&') {
            if (i + 1 < source.size() && source[i + 1] == u'&') out += source[++i];
            continue;
        }
        out += source[i];
    }
    return out.trimmed();
}

QList<TLngProperty> Properties(QObject* object) {
    QList<TLngProperty> list;
    auto add = [&list](const QString& name, TLngPropertyKind kind) { list.append({name, kind}); };
    if (qobject_cast<QAction*>(object)) {
        add(kCaption, TLngPropertyKind::Text);
        add(kHint, TLngPropertyKind::Text);
    } else if (auto* widget = qobject_cast<QWidget*>(object)) {
        if (HasCaption(widget)) add(kCaption, TLngPropertyKind::Text);
        add(kHint, TLngPropertyKind::Text);
        if (qobject_cast<QLineEdit*>(widget)) {
            add(kText, TLngPropertyKind::Text);
            add(kTextHint, TLngPropertyKind::Text);
        }
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            add(kItems, TLngPropertyKind::Strings);
            if (combo->isEditable()) add(kText, TLngPropertyKind::Text);
        }
        if (qobject_cast<QListWidget*>(widget)) add(kItems, TLngPropertyKind::Strings);
        if (qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QTextEdit*>(widget))
            add(kLines, TLngPropertyKind::Strings);
        if (qobject_cast<QTabBar*>(widget)) add(kTabs, TLngPropertyKind::Strings);
        for (const char* name : {"Height", "Left", "Top", "Width"})
            add(QLatin1String(name), TLngPropertyKind::Integer);
    }
    for (const char* name : kTranslatableNames) {
        const QString qname = QLatin1String(name);
        if (std::any_of(list.begin(), list.end(), [&](const TLngProperty& p) { return p.name == qname; }))
            continue;
        const QVariant value = object->property(name);
        if (value.typeId() == QMetaType::QString)
            add(qname, TLngPropertyKind::Text);
        else if (value.typeId() == QMetaType::QStringList)
            add(qname, TLngPropertyKind::Strings);
    }
    std::sort(list.begin(), list.end(), [](const TLngProperty& a, const TLngProperty& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return list;
}

const TLngProperty* FindProperty(const QList<TLngProperty>& list, const QString& name) {
    for (const TLngProperty& p : list)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

QString GetText(QObject* object, const QString& name) {
    if (auto* action = qobject_cast<QAction*>(object)) {
        if (name == kCaption) return action->text();
        const QString tip = action->toolTip();
        return tip == DerivedActionToolTip(action->text()) ? QString() : tip;
    }
    if (auto* widget = qobject_cast<QWidget*>(object)) {
        if (name == kCaption) {
            if (auto* menu = qobject_cast<QMenu*>(widget)) return menu->title();
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
            if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
            if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
            const TPageSlot page = PageOf(widget);
            if (page.tabs) return page.tabs->tabText(page.index);
            if (page.box) return page.box->itemText(page.index);
            return widget->windowTitle();
        }
        if (name == kHint) return widget->toolTip();
        if (name == kText) {
            if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
            if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
        }
        if (name == kTextHint)
            if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->placeholderText();
    }
    return object->property(name.toLatin1().constData()).toString();
}

// A file filter ("JPEG files|*.jpg|All files|*.*"): only the descriptions are texts; the patterns stay.
QString FilterWithDescriptions(const QString& current, const QString& value) {
    QStringList parts = current.split(u'|');
    const QStringList given = value.split(u'|');
    for (qsizetype i = 0; i < parts.size() && i < given.size(); i += 2) parts[i] = given[i];
    return parts.join(u'|');
}

void SetText(QObject* object, const QString& name, const QString& value) {
    if (auto* action = qobject_cast<QAction*>(object)) {
        if (name == kCaption)
            action->setText(value);
        else
            action->setToolTip(value);
        return;
    }
    if (auto* widget = qobject_cast<QWidget*>(object)) {
        if (name == kCaption) {
            if (auto* menu = qobject_cast<QMenu*>(widget)) return menu->setTitle(value);
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->setText(value);
            if (auto* label = qobject_cast<QLabel*>(widget)) return SetPlainText(label, value);
            if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->setTitle(value);
            const TPageSlot page = PageOf(widget);
            if (page.tabs) return page.tabs->setTabText(page.index, value);
            if (page.box) return page.box->setItemText(page.index, value);
            return widget->setWindowTitle(value);
        }
        if (name == kHint) return widget->setToolTip(value);
        if (name == kText) {
            if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->setText(value);
            if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->setCurrentText(value);
        }
        if (name == kTextHint)
            if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->setPlaceholderText(value);
    }
    const QByteArray key = name.toLatin1();
    if (name == kFilter) {
        object->setProperty(key.constData(),
                            FilterWithDescriptions(object->property(key.constData()).toString(), value));
        return;
    }
    object->setProperty(key.constData(), value);
}

void SetStrings(QObject* object, const QString& name, const QStringList& items) {
    if (auto* combo = qobject_cast<QComboBox*>(object)) {
        const int index = combo->currentIndex();
        combo->clear();
        combo->addItems(items);
        combo->setCurrentIndex(std::min(index, combo->count() - 1));
        return;
    }
    if (auto* list = qobject_cast<QListWidget*>(object)) {
        const int row = list->currentRow();
        list->clear();
        list->addItems(items);
        if (row >= 0 && row < list->count()) list->setCurrentRow(row);
        return;
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(object)) return edit->setPlainText(items.join(u'\n'));
    if (auto* edit = qobject_cast<QTextEdit*>(object)) return edit->setPlainText(items.join(u'\n'));
    if (auto* bar = qobject_cast<QTabBar*>(object)) {
        while (bar->count() > items.size()) bar->removeTab(bar->count() - 1);
        for (int i = 0; i < items.size(); ++i) {
            if (i < bar->count())
                bar->setTabText(i, items[i]);
            else
                bar->addTab(items[i]);
        }
        return;
    }
    object->setProperty(name.toLatin1().constData(), items);
}

int GetInteger(QObject* object, const QString& name) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return 0;
    if (name == QLatin1String("Left")) return widget->x();
    if (name == QLatin1String("Top")) return widget->y();
    if (name == QLatin1String("Width")) return widget->width();
    return widget->height();
}

// A button driven by an action shows the action's texts; the action's own entry translates them.
bool HasAction(QObject* object) {
    auto* button = qobject_cast<QToolButton*>(object);
    return button && button->defaultAction();
}

// The program-wide translator that code outside the forms reaches.

TLangChanger* gMessagesLangChanger = nullptr;

} // namespace

QString RemoveEnter(const QString& text) {
    QString out = text;
    out.replace(QLatin1String("\r\n"), kEnterMark);
    out.replace(u'\n', kEnterMark);
    return out;
}

QString RestoreEnter(const QString& text) {
    QString out = text;
    out.replace(kEnterMark, QStringLiteral("\n"));
    return out;
}

QString LngTranslateMessage(const QString& langFile, const QString& message) {
    const TBlankSplit split = SplitBlanks(message);
    QString result = message;
    const QString key = RemoveEnter(split.core);
    if (const std::shared_ptr<const TIniFile> ini = ReadLanguageFile(langFile)) {
        if (ini->ValueExists(kMessages, key))
            result = split.lead + ini->ReadString(kMessages, key, QString()) + split.trail;
        else
            result = split.lead + ini->ReadString(kLngCaptions, key, key) + split.trail;
    }
    return RestoreEnter(result);
}

QString NativeLngPath() {
    return Paths::DataFolder() + QStringLiteral("Native.lng");
}

QString LanguageFilePath(const QString& language) {
    const QStringList parts = language.trimmed().split(QRegularExpression(QStringLiteral("[/\\\\]")));
    if (parts.contains(QStringLiteral(".."))) return QString();
    const QString name = parts.last();
    const QString ext = QStringLiteral(".lng");
    if (name.size() <= ext.size() || !name.endsWith(ext, Qt::CaseInsensitive)) return QString();
    if (name.compare(QStringLiteral("Native.lng"), Qt::CaseInsensitive) == 0 &&
        QFile::exists(NativeLngPath()))
        return NativeLngPath();
    return Paths::ProgramFolder() + name;
}

TLangChanger::TLangChanger()
    : fSeparator(kDefaultSeparator),
      fLngPostfix(kDefaultLngPostfix), fExcludeProperties{QStringLiteral("Category"),
                                                          QStringLiteral("DefaultExt")} {}

TLangChanger::~TLangChanger() {
    if (gMessagesLangChanger == this) gMessagesLangChanger = nullptr;
}

void TLangChanger::SetLangFile(const QString& name) {
    if (name == fLangFile) return;
    fLangFile = name.trimmed();
}

void TLangChanger::SetSeparator(const QString& value) {
    if (value == fSeparator) return;
    fSeparator = TrimBlanks(value).isEmpty() ? kDefaultSeparator : value;
}

void TLangChanger::SetLngPostfix(const QString& value) {
    if (value == fLngPostfix) return;
    fLngPostfix = TrimBlanks(value).isEmpty() ? kDefaultLngPostfix : value;
}

TLngPropertyKind TLangChanger::GetPropertyType(QObject* object, const QString& propertyName) {
    const QList<TLngProperty> list = Properties(object);
    const TLngProperty* p = FindProperty(list, propertyName);
    return p ? p->kind : TLngPropertyKind::None;
}

namespace {
void TranslateTexts(QObject* object, const TCaptionTable& table) {
    for (const TLngProperty& p : Properties(object)) {
        if (p.kind != TLngPropertyKind::Text) continue;
        const QString v = RemoveEnter(GetText(object, p.name));
        QString lead;
        QString trail;
        auto found = table.constFind(v.toCaseFolded());
        if (found == table.constEnd() && IsMenuItem(object) && p.name == kCaption)
            found = table.constFind(QString(v).remove(u'&').toCaseFolded());
        if (found == table.constEnd()) {
            const TBlankSplit split = SplitBlanks(v);
            found = table.constFind(split.core.toCaseFolded());
            lead = split.lead;
            trail = split.trail;
        }
        if (found != table.constEnd()) SetText(object, p.name, lead + RestoreEnter(found.value()) + trail);
    }
}
} // namespace

void TLangChanger::TranslateObjLngProperties(QObject* object) const {
    if (!object) return;
    const std::shared_ptr<const TIniFile> ini = ReadLanguageFile(fLangFile);
    if (ini) TranslateTexts(object, CaptionTable(*ini));
}

void TLangChanger::TranslateForm(QWidget* form) const {
    if (fLangFile.isEmpty()) return;
    const std::shared_ptr<const TIniFile> ini = ReadLanguageFile(fLangFile);
    if (!ini) return;
    const QList<QWidget*> forms = form ? QList<QWidget*>{form} : AllForms();

    const TCaptionTable table = CaptionTable(*ini);
    for (QWidget* f : forms) {
        TranslateTexts(f, table);
        for (QObject* component : Components(f))
            if (!IsWebBrowser(component)) TranslateTexts(component, table);
    }

    for (const QString& key : ini->Keys(kLngControls)) {
        if (IsCommentKey(key)) continue;
        const QString value = RestoreEnter(ini->ReadString(kLngControls, key, QString()));
        for (QWidget* f : forms) ChangeProperty(f, key, value);
    }

    for (const QString& key : ini->Keys(kTranslations)) {
        if (IsCommentKey(key)) continue;
        const qsizetype dot = key.indexOf(u'.');
        const QString formClass = u'T' + (dot < 0 ? QString() : key.left(dot));
        const QString path = key.mid(dot + 1);
        const QString value = RestoreEnter(ini->ReadString(kTranslations, key, QString()));
        for (QWidget* f : forms)
            if (dot >= 0 && formClass.compare(FormClassName(f), Qt::CaseInsensitive) == 0)
                ChangeProperty(f, path, value);
    }
}

bool TLangChanger::ChangeProperty(QWidget* form, const QString& path, const QString& value) const {
    if (!form) return false;
    QObject* current = form;
    QString rest = path;
    const qsizetype dot = rest.indexOf(u'.');
    if (dot >= 0) {
        if (QObject* component = FindComponent(form, rest.left(dot))) {
            current = component;
            rest = rest.mid(dot + 1);
        }
    }
    // The adapter publishes no object-valued properties with properties of their own (fonts, constraints are
    // not texts): a longer path names nothing that may be set.
    if (rest.contains(u'.')) return false;
    const QList<TLngProperty> list = Properties(current);
    const TLngProperty* p = FindProperty(list, rest);
    if (!p) return false;
    switch (p->kind) {
    case TLngPropertyKind::Text: {
        const TBlankSplit now = SplitBlanks(GetText(current, p->name));
        SetText(current, p->name, now.lead + TrimBlanks(value) + now.trail);
        return true;
    }
    case TLngPropertyKind::Strings: {
        QStringList items = value.split(fSeparator);
        for (QString& item : items) item = TrimBlanks(item);
        if (!items.isEmpty() && items.last().isEmpty()) items.removeLast();
        SetStrings(current, p->name, items);
        return true;
    }
    case TLngPropertyKind::Integer:
    case TLngPropertyKind::None:
        // Geometry and other numbers are the program's, not the translator's.
        return false;
    }
    return false;
}

void TLangChanger::TranslateStrings(QStringList& lines, const QString& section) const {
    const std::shared_ptr<const TIniFile> ini = ReadLanguageFile(fLangFile);
    if (!ini) return;
    lines = ini->Keys(section);
    for (QString& line : lines) {
        if (line.toUpper() == QLatin1String("{ENTER}"))
            line.clear();
        else
            line = RestoreEnter(line);
    }
}

namespace {
// Texts the ini codec refuses (a lone CR or a NUL; CR LF and LF are written as the enter mark) are left out
// and their keys go to refused.
void SaveObjectTo(TIniFile& ini, QObject* object, const QString& objectName, TSaveKindsProperties kinds,
                  const QString& lngPostfix, const QStringList& excluded, QStringList& refused) {
    const bool toControls = objectName.endsWith(lngPostfix);
    const QString section = toControls ? kLngControls : kTranslations;
    const QString prefix = toControls ? objectName.mid(objectName.lastIndexOf(u'.') + 1) : objectName;
    for (const TLngProperty& p : Properties(object)) {
        if (excluded.contains(p.name, Qt::CaseInsensitive)) continue;
        const QString key = prefix + u'.' + p.name;
        if (p.kind == TLngPropertyKind::Text && (kinds & skStringProperties)) {
            const QString t = RemoveEnter(TrimBlanks(GetText(object, p.name)));
            if (t.isEmpty() || p.name == QLatin1String("Name")) continue;
            if ((p.name == kHint || p.name == kCaption) && HasAction(object)) continue;
            if (!toControls && ini.ValueExists(kLngCaptions, t)) continue;
            if (!ini.WriteString(section, key, t)) refused << key;
        } else if (p.kind == TLngPropertyKind::Integer && (kinds & skIntegerProperties)) {
            ini.WriteInteger(section, key, GetInteger(object, p.name));
        }
    }
}

bool Fail(QString* error, const QString& message) {
    if (error) *error = message;
    return false;
}

// The template is written with what could be stored; the keys left out are reported.
bool ReportRefused(const QStringList& refused, QString* error) {
    if (refused.isEmpty()) return true;
    return Fail(error, QStringLiteral("These texts could not be stored in the language template: %1.")
                           .arg(refused.join(QStringLiteral(", "))));
}
} // namespace

bool TLangChanger::SaveProperties(QWidget* form, TSaveKindsProperties kinds, QString* error) {
    if (!form) return Fail(error, QStringLiteral("No form to save."));
    QStringList refused;
    try {
        TIniFile ini(NativeLngPath());
        ini.SetEncoding(TIniEncoding::Utf16LE);
        const QString formName = FormName(form);
        SaveObjectTo(ini, form, formName, kinds, fLngPostfix, fExcludeProperties, refused);
        for (QObject* component : Components(form))
            if (!IsWebBrowser(component))
                SaveObjectTo(ini, component, formName + u'.' + component->objectName(), kinds, fLngPostfix,
                             fExcludeProperties, refused);
        ini.UpdateFile();
    } catch (const EQuorvaneError& e) {
        return Fail(error, e.Message());
    }
    return ReportRefused(refused, error);
}

bool TLangChanger::SaveObject(QObject* object, const QString& objectName, TSaveKindsProperties kinds,
                              QString* error) {
    if (!object) return Fail(error, QStringLiteral("No object to save."));
    QStringList refused;
    try {
        TIniFile ini(NativeLngPath());
        ini.SetEncoding(TIniEncoding::Utf16LE);
        SaveObjectTo(ini, object, objectName, kinds, fLngPostfix, fExcludeProperties, refused);
        ini.UpdateFile();
    } catch (const EQuorvaneError& e) {
        return Fail(error, e.Message());
    }
    return ReportRefused(refused, error);
}

TLangChanger* LangChangerForMessages() {
    static TLangChanger untranslated;
    return gMessagesLangChanger ? gMessagesLangChanger : &untranslated;
}

void SetLangChangerForMessages(TLangChanger* langChanger) {
    gMessagesLangChanger = langChanger;
}

QString TranslateMessage(const QString& message) {
    return LangChangerForMessages()->TranslateMessage(message);
}

void TranslateDialog(QWidget* form, const QString& language) {
    TLangChanger* translator = LangChangerForMessages();
    translator->SetLanguage(language);
    translator->TranslateForm(form);
}
