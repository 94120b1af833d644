// Full screen for both programs' windows, with and without a window manager, and modal dialogs.
#include "widgets/WindowModes.h"

#include <QAbstractNativeEventFilter>
#include <QDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>
#include <xcb/xcb.h>

namespace {
std::function<int(QDialog&)>& ModalHook() {
    static std::function<int(QDialog&)> hook;
    return hook;
}

QPushButton* DefaultButton(QDialog& dialog) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->isDefault() && button->isVisible() && button->isEnabled()) return button;
    return nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The values of a property of 32-bit items (windows, atoms).
std::vector<uint32_t> Property32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                 xcb_atom_t type) {
    std::vector<uint32_t> values;
    if (property == XCB_ATOM_NONE) return values;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

xcb_connection_t* X11Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

const xcb_screen_t* X11Screen(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data;
}

bool X11WindowManagerRuns() {
    xcb_connection_t* c = X11Connection();
    if (!c) return false;
    const xcb_screen_t* screen = X11Screen(c);
    if (!screen) return false;
    // A running manager names a check window on the root that names itself again; a manager that has gone
    // leaves at most a stale root property behind.
    const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
    const std::vector<uint32_t> onRoot = Property32(c, screen->root, check, XCB_ATOM_WINDOW);
    if (onRoot.empty()) return false;
    const std::vector<uint32_t> onChild = Property32(c, onRoot.front(), check, XCB_ATOM_WINDOW);
    return !onChild.empty() && onChild.front() == onRoot.front();
}

bool X11WindowManagerSizesFullScreen() {
    if (!X11WindowManagerRuns()) return false;
    xcb_connection_t* c = X11Connection();
    const xcb_screen_t* screen = X11Screen(c);
    const xcb_atom_t fullScreen = Atom(c, "_NET_WM_STATE_FULLSCREEN");
    const std::vector<uint32_t> supported =
        Property32(c, screen->root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    return std::find(supported.begin(), supported.end(), fullScreen) != supported.end();
}

// Asks the window manager to make a mapped window full screen, as the manager's own protocol says.
void RequestX11FullScreen(xcb_window_t window) {
    xcb_connection_t* c = X11Connection();
    const xcb_screen_t* screen = c ? X11Screen(c) : nullptr;
    if (!screen) return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom(c, "_NET_WM_STATE");
    message.data.data32[0] = 1; // add
    message.data.data32[1] = Atom(c, "_NET_WM_STATE_FULLSCREEN");
    message.data.data32[3] = 1; // from an application
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

// The Motif hints of a window that is to have a thin border and no title bar, and may be moved but not
// resized, minimised, maximised or closed by its manager.
void SetX11BorderOnly(xcb_window_t window) {
    xcb_connection_t* c = X11Connection();
    if (!c) return;
    enum : uint32_t { kFunctions = 1, kDecorations = 2, kFuncMove = 4, kDecorBorder = 2 };
    const uint32_t hints[5] = {kFunctions | kDecorations, kFuncMove, kDecorBorder, 0, 0};
    const xcb_atom_t property = Atom(c, "_MOTIF_WM_HINTS");
    if (property == XCB_ATOM_NONE) return;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, property, 32, 5, hints);
    xcb_flush(c);
}

// The caption of a window without a manager's title bar: the window title on the title colours; dragging it
// moves the window.
class TCaptionBar : public QWidget {
public:
    explicit TCaptionBar(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("CaptionBar"));
        QFont bold = font();
        bold.setBold(true);
        setFont(bold);
        setFixedHeight(fontMetrics().height() + 8);
        connect(window, &QWidget::windowTitleChanged, this, [this] { update(); });
        window->installEventFilter(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Active, QPalette::Highlight));
        painter.setPen(palette().color(QPalette::Active, QPalette::HighlightedText));
        const QRect text = rect().adjusted(8, 0, -8, 0);
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(window()->windowTitle(), Qt::ElideRight, text.width()));
    }
    void mousePressEvent(QMouseEvent* event) override {
        fDragging = false;
        if (event->button() != Qt::LeftButton) return;
        // The manager moves the window where there is one; without one the window follows the pointer.
        if (window()->windowHandle() && window()->windowHandle()->startSystemMove()) return;
        fDragging = true;
        fGrab = event->globalPosition().toPoint() - window()->pos();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (fDragging) window()->move(event->globalPosition().toPoint() - fGrab);
    }
    void mouseReleaseEvent(QMouseEvent*) override { fDragging = false; }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window()) return false;
        if (event->type() == QEvent::Show) {
            // Its designed size, or what its translated texts need, and no other.
            QWidget* w = window();
            w->setFixedSize(w->size().expandedTo(w->minimumSizeHint()));
            // Before the window is mapped, so the manager frames it as asked from the start.
            if (QGuiApplication::platformName() == QLatin1String("xcb"))
                SetX11BorderOnly(xcb_window_t(w->winId()));
        }
        if (event->type() == QEvent::Show || event->type() == QEvent::Resize) {
            setGeometry(0, 0, window()->width(), height());
            raise();
        }
        return false;
    }

private:
    bool fDragging = false;
    QPoint fGrab;
};

// Runs an action once, at the next event of one type on a watched object that is ready for it, then goes.
// It lives as the window's child, so it goes with the window; a filter that is deleted drops out of the
// watched object's filters by itself.
class TOnNextEvent : public QObject {
public:
    enum TPurpose { RequestFullScreen, RepaintAfterResize };

    TOnNextEvent(QWidget* window, TPurpose purpose, QObject* watched, QEvent::Type type,
                 std::function<bool(QObject*)> ready, std::function<void()> action)
        : QObject(window), fPurpose(purpose), fType(type), fReady(std::move(ready)),
          fAction(std::move(action)) {
        watched->installEventFilter(this);
    }

    // Drops what a window still waits for, of one purpose.
    static void Cancel(QWidget* window, TPurpose purpose) {
        for (QObject* child : window->children())
            if (auto* pending = dynamic_cast<TOnNextEvent*>(child); pending && pending->fPurpose == purpose)
                delete pending;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == fType && fReady(watched)) {
            fAction();
            deleteLater();
        }
        return false;
    }

private:
    TPurpose fPurpose;
    QEvent::Type fType;
    std::function<bool(QObject*)> fReady;
    std::function<void()> fAction;
};

// The server tells each new geometry of a window back, and Qt takes each such notice for the window's
// geometry when it handles it. Where no window manager runs, the program's requests alone size its windows,
// and a notice that answers an earlier request (the raise while the window is first shown, the size its
// layout asked for) may be handled only after the program has asked for another geometry, as on a busy
// machine, where the server lags behind: taken, it shrinks the window's widgets back until the answer to the
// new request comes. A show laid out meanwhile is laid out for the old size, and a layout that finds the
// window below its minimum size asks for that size again, which the server carries out after the new
// geometry, so the window keeps it. The notices the server sent before the program's latest request are
// dropped, as Qt drops a notice for which a later one already waits. It lives as the window's child.
class TSupersededGeometryFilter : public QObject, public QAbstractNativeEventFilter {
public:
    explicit TSupersededGeometryFilter(QWidget* window) : QObject(window) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    // The window's geometry as the program sets it: notices of requests before this one no longer count.
    static void Set(QWidget* window, const QRect& geometry) {
        xcb_connection_t* c = window->windowHandle() ? X11Connection() : nullptr;
        // A window that is not created yet, or already has the geometry, gets no request: what the server
        // tells of it then stands.
        if (c && window->geometry() != geometry) {
            // A plain search by type would take any child: the class has no meta-object of its own.
            TSupersededGeometryFilter* filter = nullptr;
            for (QObject* child : window->children())
                if (auto* own = dynamic_cast<TSupersededGeometryFilter*>(child)) filter = own;
            if (!filter) filter = new TSupersededGeometryFilter(window);
            filter->fWindow = xcb_window_t(window->winId());
            // A request that does nothing marks the place in the stream: the geometry request follows it.
            filter->fLastSuperseded = xcb_no_operation(c).sequence;
        }
        window->setGeometry(geometry);
    }

protected:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY) return false;
        if (reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window != fWindow) return false;
        // Sequence numbers wrap around; the difference tells which came first.
        return int32_t(event->full_sequence - fLastSuperseded) <= 0;
    }

private:
    xcb_window_t fWindow = 0;
    uint32_t fLastSuperseded = 0;
};
} // namespace

void SetWindowGeometryWithoutManager(QWidget* window, const QRect& geometry) {
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        TSupersededGeometryFilter::Set(window, geometry);
    else
        window->setGeometry(geometry);
}

bool WindowManagerSizesFullScreen() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    return X11WindowManagerSizesFullScreen();
}

QMargins ExpectedFrameMargins(QWidget* window) {
    // Its own frame once drawn, else the frame of the window it belongs to: the manager frames both alike.
    for (QWidget* w = window; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr) {
        if (const QWindow* handle = w->windowHandle()) {
            const QMargins drawn = handle->frameMargins();
            if (!drawn.isNull()) return drawn;
        }
    }
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !X11WindowManagerRuns()) return QMargins();
    // Not framed yet: managers draw a title bar about as high as the style's and borders a few pixels wide.
    const QStyle* style = window->style();
    const int border = std::max(1, style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window));
    const int title = std::max(16, style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window));
    return QMargins(border, title + border, border, border);
}

QRect KeepFrameOnScreens(const QRect& frame, int titleBar, const QList<QRect>& areas) {
    if (areas.isEmpty() || frame.isEmpty()) return frame;
    auto overlap = [&frame](const QRect& area) {
        const QRect common = area & frame;
        return common.isEmpty() ? qint64(0) : qint64(common.width()) * common.height();
    };
    auto distance = [&frame](const QRect& area) {
        const QPoint d = area.center() - frame.center();
        return qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
    };
    QRect area = areas.first();
    for (const QRect& a : areas)
        if (overlap(a) > overlap(area) ||
            (overlap(area) == 0 && overlap(a) == 0 && distance(a) < distance(area)))
            area = a;
    // The title bar is where the user takes hold of the window: all its height on the screen, and at least
    // half its length.
    const QRect title = QRect(frame.left(), frame.top(), frame.width(), std::max(1, titleBar)) & area;
    const bool titleShown = title.height() == std::max(1, titleBar) && title.width() * 2 >= frame.width();
    if (titleShown && overlap(area) * 2 > qint64(frame.width()) * frame.height()) return frame;
    QRect placed(frame.topLeft(), frame.size().boundedTo(area.size()));
    placed.moveLeft(std::clamp(placed.left(), area.left(), area.right() + 1 - placed.width()));
    placed.moveTop(std::clamp(placed.top(), area.top(), area.bottom() + 1 - placed.height()));
    return placed;
}

void SetWindowMaximized(QWidget* window) {
    if (QGuiApplication::platformName() == QLatin1String("xcb") && !X11WindowManagerRuns()) {
        QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        if (screen) SetWindowGeometryWithoutManager(window, screen->availableGeometry());
    }
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void UseOwnCaptionBar(QWidget* window) {
    auto* bar = new TCaptionBar(window);
    if (QLayout* layout = window->layout()) {
        QMargins margins = layout->contentsMargins();
        margins.setTop(margins.top() + bar->height());
        layout->setContentsMargins(margins);
    }
}

TWindowPlacement EnterWindowFullScreen(QWidget* window) {
    TWindowPlacement saved;
    saved.Maximized = window->isMaximized();
    saved.Bounds = saved.Maximized ? window->normalGeometry() : window->geometry();
    // Resizing a window the manager has made full screen would take it out of full screen again: the
    // program sizes the window only where no manager does.
    if (!WindowManagerSizesFullScreen())
        if (QScreen* screen = window->screen()) SetWindowGeometryWithoutManager(window, screen->geometry());
    window->showFullScreen();
    TOnNextEvent::Cancel(window, TOnNextEvent::RepaintAfterResize);
    TOnNextEvent::Cancel(window, TOnNextEvent::RequestFullScreen);
    // A window made full screen right after it was shown is not the manager's yet: the state goes on the
    // window as a property, which the manager may already have read, and the manager then reports the
    // window back as normal. Once the window is on screen the manager is asked again.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && window->windowHandle() &&
        !window->windowHandle()->isExposed() && WindowManagerSizesFullScreen())
        new TOnNextEvent(
            window, TOnNextEvent::RequestFullScreen, window->windowHandle(), QEvent::Expose,
            [](QObject* handle) { return static_cast<QWindow*>(handle)->isExposed(); },
            [window] { RequestX11FullScreen(xcb_window_t(window->winId())); });
    return saved;
}

void LeaveWindowFullScreen(QWidget* window, const TWindowPlacement& saved) {
    TOnNextEvent::Cancel(window, TOnNextEvent::RequestFullScreen);
    if (WindowManagerSizesFullScreen()) {
        // The manager puts the window back where it had it before full screen. Bounds of our own would be
        // wrong for a window made full screen before the manager had placed it (the "/fullscr" start): its
        // frame would end up off the screen.
        if (saved.Maximized)
            window->showMaximized();
        else
            window->showNormal();
        // When the manager shrinks the window, Qt moves the widgets at the bottom (the status bar) by
        // copying pixels from below the new size, which are gone: the whole window is drawn again.
        TOnNextEvent::Cancel(window, TOnNextEvent::RepaintAfterResize);
        new TOnNextEvent(
            window, TOnNextEvent::RepaintAfterResize, window, QEvent::Resize, [](QObject*) { return true; },
            [window] { QTimer::singleShot(0, window, [window] { window->update(); }); });
        return;
    }
    // Nothing else sizes the window: its bounds first, then the state, which a resize would clear.
    if (saved.Bounds.isValid()) SetWindowGeometryWithoutManager(window, saved.Bounds);
    if (saved.Maximized)
        window->showMaximized();
    else
        window->showNormal();
}

int ExecModal(QDialog& dialog) {
    if (!ModalHook()) return dialog.exec();
    // A copy: the hook may answer a nested dialog, or be replaced while it runs.
    const std::function<int(QDialog&)> hook = ModalHook();
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    const int answer = hook(dialog);
    if (dialog.isVisible()) {
        if (answer != QDialog::Accepted)
            dialog.done(answer);
        else if (QPushButton* button = DefaultButton(dialog))
            button->click();
        else
            dialog.accept();
    }
    // An OK handler that refused to close leaves the dialog open; the caller then sees Cancel, as after a
    // user who gave up on it.
    if (dialog.isVisible()) dialog.reject();
    return dialog.result();
}

void SetModalDialogHook(std::function<int(QDialog& dialog)> hook) {
    ModalHook() = std::move(hook);
}
