// The language component: reading language files, the three translation passes over a form, message
// translation, and the template writer, with the adapter from the language files' property names to Qt.
#include "show/LangChanger.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <sys/stat.h>

#include "platform/core/Colors.h"
#include "platform/core/Errors.h"
#include "platform/core/IniFile.h"
#include "platform/core/Numeric.h"
#include "platform/core/Paths.h"
#include "platform/core/PlainText.h"
#include "platform/core/TextCodec.h"
#include "widgets/WindowModes.h"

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
const QString kFont = QStringLiteral("Font");
const QString kName = QStringLiteral("Name");
const QString kSize = QStringLiteral("Size");
const QString kColor = QStringLiteral("Color");
const QString kStyle = QStringLiteral("Style");
const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
const QString kIncrement = QStringLiteral("Increment");
const QString kMaxValue = QStringLiteral("MaxValue");
const QString kMinValue = QStringLiteral("MinValue");

// What a language file may ask of a window's geometry and fonts: sizes a screen can show and a window
// system can allocate, places within reach of the largest desktops.
constexpr int kMaxExtent = 4000;
constexpr int kMaxPlace = 20000;
constexpr int kMaxFontPixels = 400;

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

void SortByName(QList<TLngProperty>& list) {
    std::sort(list.begin(), list.end(), [](const TLngProperty& a, const TLngProperty& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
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
        for (const QString& name : {kHeight, kLeft, kTop, kWidth}) add(name, TLngPropertyKind::Integer);
        add(kFont, TLngPropertyKind::Object);
        const bool whole = qobject_cast<QSpinBox*>(widget);
        if (whole || qobject_cast<QDoubleSpinBox*>(widget))
            for (const QString& name : {kIncrement, kMaxValue, kMinValue})
                add(name, whole ? TLngPropertyKind::Integer : TLngPropertyKind::Float);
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
    SortByName(list);
    return list;
}

// A widget's font, as the object its Font property holds.
QList<TLngProperty> FontProperties() {
    QList<TLngProperty> list = {{kColor, TLngPropertyKind::Integer},
                                {kHeight, TLngPropertyKind::Integer},
                                {kName, TLngPropertyKind::Text},
                                {kSize, TLngPropertyKind::Integer},
                                {kStyle, TLngPropertyKind::Other}};
    SortByName(list);
    return list;
}

// What a path reaches: a component (or the form), or an object property of one (a widget's Font).
struct TLngObject {
    QObject* object = nullptr;
    QString sub; // empty, or the object property ("Font")
};

QList<TLngProperty> Properties(const TLngObject& target) {
    return target.sub == kFont ? FontProperties() : Properties(target.object);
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
    if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
        if (name == kIncrement) return spin->singleStep();
        if (name == kMaxValue) return spin->maximum();
        if (name == kMinValue) return spin->minimum();
    }
    if (name == kLeft) return widget->x();
    if (name == kTop) return widget->y();
    if (name == kWidth) return widget->width();
    return widget->height();
}

double GetFloat(QObject* object, const QString& name) {
    auto* spin = qobject_cast<QDoubleSpinBox*>(object);
    if (!spin) return 0;
    if (name == kIncrement) return spin->singleStep();
    if (name == kMaxValue) return spin->maximum();
    return spin->minimum();
}

// Numbers of a language file: decimal integers; floating-point numbers with "." written for the decimal
// separator of the user's locale (which is also accepted), never grouped, always finite.
std::optional<int> ReadLngInteger(const QString& value) {
    bool ok = false;
    const int number = TrimBlanks(value).toInt(&ok, 10);
    return ok ? std::optional<int>(number) : std::nullopt;
}

std::optional<double> ReadLngFloat(const QString& value) {
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    QString text = TrimBlanks(value);
    text.replace(u'.', locale.decimalPoint());
    bool ok = false;
    const double number = locale.toDouble(text, &ok);
    return ok && std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

// A widget placed by a layout (its own or one nested in it) of its parent.
bool LayoutHolds(const QLayout* layout, const QWidget* widget) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget) return true;
        if (item->layout() && LayoutHolds(item->layout(), widget)) return true;
    }
    return false;
}

bool IsLaidOut(const QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    return !widget->isWindow() && parent && parent->layout() && LayoutHolds(parent->layout(), widget);
}

bool SetInteger(QObject* object, const QString& name, int value) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return false;
    if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
        if (name == kIncrement) return spin->setSingleStep(value), true;
        if (name == kMaxValue) return spin->setMaximum(value), true;
        if (name == kMinValue) return spin->setMinimum(value), true;
    }
    const bool laidOut = IsLaidOut(widget);
    if (name == kLeft || name == kTop) {
        // A layout places the widget again whenever the window changes.
        if (laidOut) return false;
        const int place = std::clamp(value, -kMaxPlace, kMaxPlace);
        widget->move(name == kLeft ? place : widget->x(), name == kTop ? place : widget->y());
        return true;
    }
    int extent = std::clamp(value, 0, kMaxExtent);
    // A window, or a control its layout must make room for, no larger than the screen the window opens on
    // (frame included): its buttons stay within reach.
    if ((name == kWidth || name == kHeight) && (laidOut || widget->isWindow())) {
        if (const QScreen* screen = widget->screen()) {
            const QSize room =
                screen->availableGeometry().size().shrunkBy(ExpectedFrameMargins(widget->window()));
            extent = std::min(extent, std::max(0, name == kWidth ? room.width() : room.height()));
        }
    }
    if (name == kWidth) {
        if (laidOut)
            widget->setFixedWidth(extent);
        else
            widget->resize(extent, widget->height());
        return true;
    }
    if (name == kHeight) {
        if (laidOut)
            widget->setFixedHeight(extent);
        else
            widget->resize(widget->width(), extent);
        return true;
    }
    return false;
}

bool SetFloat(QObject* object, const QString& name, double value) {
    auto* spin = qobject_cast<QDoubleSpinBox*>(object);
    if (!spin) return false;
    if (name == kIncrement) return spin->setSingleStep(value), true;
    if (name == kMaxValue) return spin->setMaximum(value), true;
    if (name == kMinValue) return spin->setMinimum(value), true;
    return false;
}

// A widget's font: Size in points (96 dpi), Height in pixels (negative for the character height, as the
// forms store it), Color the text's colour value.
bool SetFontInteger(QWidget* widget, const QString& name, int value) {
    if (name == kColor) {
        QPalette palette = widget->palette();
        const QColor color = ColorToQColor(value);
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            palette.setColor(role, color);
        widget->setPalette(palette);
        return true;
    }
    // A font of no height has no size to give; a negative size counts as its amount.
    const int64_t pixels =
        name == kSize ? std::llround(std::abs(double(value)) * 96.0 / 72.0) : std::abs(int64_t(value));
    if (pixels == 0) return false;
    QFont font = widget->font();
    font.setPixelSize(int(std::min<int64_t>(pixels, kMaxFontPixels)));
    widget->setFont(font);
    return true;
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

QStringList LanguageFolders() {
    return {Paths::DataFolder(), Paths::ProgramFolder()};
}

QString LanguageFilePath(const QString& language) {
    const QStringList parts = language.trimmed().split(QRegularExpression(QStringLiteral("[/\\\\]")));
    if (parts.contains(QStringLiteral(".."))) return QString();
    const QString name = parts.last();
    const QString ext = QStringLiteral(".lng");
    if (name.size() <= ext.size() || !name.endsWith(ext, Qt::CaseInsensitive)) return QString();
    // Names match without regard to case, as the settings of other systems may write them; the exact name
    // first.
    for (const QString& folder : LanguageFolders()) {
        if (QFileInfo(folder + name).isFile()) return folder + name;
        for (const QString& other : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            if (other.compare(name, Qt::CaseInsensitive) == 0) return folder + other;
    }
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

namespace {
// The object an object property holds: a widget's font. Nothing for any other name or kind.
std::optional<TLngObject> ObjectProperty(const TLngObject& target, const QString& name) {
    const QList<TLngProperty> list = Properties(target);
    const TLngProperty* p = FindProperty(list, name);
    if (!p || p->kind != TLngPropertyKind::Object) return std::nullopt;
    return TLngObject{target.object, p->name};
}

// Follows the segments of a path but the last through object properties, starting at target.
std::optional<TLngObject> FollowObjects(TLngObject target, QStringList& segments) {
    while (segments.size() > 1) {
        const std::optional<TLngObject> next = ObjectProperty(target, segments.first());
        if (!next) return std::nullopt;
        target = *next;
        segments.removeFirst();
    }
    return target;
}

QString GetText(const TLngObject& target, const QString& name) {
    if (target.sub == kFont) return qobject_cast<QWidget*>(target.object)->font().family();
    return GetText(target.object, name);
}

void SetText(const TLngObject& target, const QString& name, const QString& value) {
    if (target.sub == kFont) {
        auto* widget = qobject_cast<QWidget*>(target.object);
        QFont font = widget->font();
        font.setFamily(value);
        widget->setFont(font);
        return;
    }
    SetText(target.object, name, value);
}
} // namespace

TLngPropertyKind TLangChanger::GetPropertyType(QObject* object, const QString& propertyName) {
    if (!object) return TLngPropertyKind::None;
    QStringList segments = propertyName.split(u'.');
    const std::optional<TLngObject> target = FollowObjects({object, {}}, segments);
    if (!target) return TLngPropertyKind::None;
    const QList<TLngProperty> list = Properties(*target);
    const TLngProperty* p = FindProperty(list, segments.first());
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
    QStringList segments = path.split(u'.');
    // A first segment that names no component names a property of the form itself.
    TLngObject start{form, {}};
    if (segments.size() > 1)
        if (QObject* component = FindComponent(form, segments.first())) {
            start.object = component;
            segments.removeFirst();
        }
    const std::optional<TLngObject> target = FollowObjects(start, segments);
    if (!target) return false;
    const QList<TLngProperty> list = Properties(*target);
    const TLngProperty* p = FindProperty(list, segments.first());
    if (!p) return false;
    switch (p->kind) {
    case TLngPropertyKind::Text: {
        const TBlankSplit now = SplitBlanks(GetText(*target, p->name));
        SetText(*target, p->name, now.lead + TrimBlanks(value) + now.trail);
        return true;
    }
    case TLngPropertyKind::Strings: {
        QStringList items = value.split(fSeparator);
        for (QString& item : items) item = TrimBlanks(item);
        if (!items.isEmpty() && items.last().isEmpty()) items.removeLast();
        SetStrings(target->object, p->name, items);
        return true;
    }
    case TLngPropertyKind::Integer: {
        const std::optional<int> number = ReadLngInteger(value);
        if (!number) return false;
        if (target->sub == kFont)
            return SetFontInteger(qobject_cast<QWidget*>(target->object), p->name, *number);
        return SetInteger(target->object, p->name, *number);
    }
    case TLngPropertyKind::Float: {
        const std::optional<double> number = ReadLngFloat(value);
        return number && SetFloat(target->object, p->name, *number);
    }
    case TLngPropertyKind::Object:
    case TLngPropertyKind::Other:
    case TLngPropertyKind::None:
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
        } else if (p.kind == TLngPropertyKind::Float && (kinds & skFloatProperties)) {
            // In the user's number format, as the translator reads it back.
            ini.WriteString(
                section, key,
                QString::asprintf("%.15g", GetFloat(object, p.name)).replace(u'.', QLocale().decimalPoint()));
        }
    }
}

bool Fail(QString* error, const QString& message) {
    if (error) *error = message;
    return false;
}

// The template is written with what could be stored; the keys left out are reported, in the user's language.
bool ReportRefused(const TLangChanger& translator, const QStringList& refused, QString* error) {
    if (refused.isEmpty()) return true;
    return Fail(error, translator.TranslateMessage(
                           QStringLiteral("These texts could not be stored in the language template:")) +
                           u' ' + refused.join(QStringLiteral(", ")) + u'.');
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
    return ReportRefused(*this, refused, error);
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
    return ReportRefused(*this, refused, error);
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
