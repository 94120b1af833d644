// A window the program sizes itself on a real X server without a window manager (full screen, maximised,
// back from full screen): the geometry it is given holds, however late the program handles the server's
// notice of an earlier geometry, as on a busy machine.
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "EventWait.h"
#include "WindowOnX11.h"
#include "widgets/WindowModes.h"

namespace {

// A notice of a window's earlier geometry that reaches the program after it has asked for a new one. A second
// connection holds the server meanwhile: the server then carries out no request of the program's, so the
// answer to the new geometry cannot come, and the notice it passes on is stamped, as the server stamps its
// own, with the last request of the program's it carried out: one before the new geometry. Once Qt gives the
// window a new size, the server is let go, as the window then asks it for its frame.
class TLateNotice : public QObject, public QAbstractNativeEventFilter {
public:
    explicit TLateNotice(QWidget& window)
        : fOwn(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection()),
          fHolder(xcb_connect(nullptr, nullptr)), fWindow(xcb_window_t(window.winId())) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        window.windowHandle()->installEventFilter(this);
    }
    ~TLateNotice() override {
        ReleaseServer();
        xcb_disconnect(fHolder);
    }

    // Waits until the program has handled every event the server had sent it.
    bool Settle() {
        const char name[] = "QV_TEST_SETTLED";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(fOwn, xcb_intern_atom(fOwn, 0, sizeof name - 1, name), nullptr);
        if (!atom) return false;
        fMarker = atom->atom;
        std::free(atom);
        xcb_client_message_event_t marker{};
        marker.response_type = XCB_CLIENT_MESSAGE;
        marker.format = 32;
        marker.window = fWindow;
        marker.type = fMarker;
        xcb_send_event(fOwn, 0, fWindow, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&marker));
        xcb_flush(fOwn);
        return WaitForEvent([this] { return fSettled; });
    }

    bool HoldServer() {
        if (xcb_connection_has_error(fHolder)) return false;
        xcb_grab_server(fHolder);
        // The grab is in force once a later request is answered.
        std::free(xcb_get_input_focus_reply(fHolder, xcb_get_input_focus(fHolder), nullptr));
        return true;
    }

    void ReleaseServer() {
        xcb_ungrab_server(fHolder);
        xcb_flush(fHolder);
    }

    // Passes the notice on, and sees it before anyone else in the program.
    void Send(const QRect& earlier) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        QCoreApplication::instance()->installNativeEventFilter(this);
        xcb_configure_notify_event_t notice{};
        notice.response_type = XCB_CONFIGURE_NOTIFY;
        notice.event = fWindow;
        notice.window = fWindow;
        notice.x = int16_t(earlier.x());
        notice.y = int16_t(earlier.y());
        notice.width = uint16_t(earlier.width());
        notice.height = uint16_t(earlier.height());
        xcb_send_event(fHolder, 0, fWindow, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&notice));
        xcb_flush(fHolder);
    }

    QRect ServerGeometry() const {
        xcb_get_geometry_reply_t* reply =
            xcb_get_geometry_reply(fHolder, xcb_get_geometry(fHolder, fWindow), nullptr);
        const QRect geometry = reply ? QRect(reply->x, reply->y, reply->width, reply->height) : QRect();
        std::free(reply);
        return geometry;
    }

    bool NoticeHandled = false;
    // The server's own notice of a geometry as wide as the screen.
    bool AnswerHandled = false;
    int ScreenWidth = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) ReleaseServer();
        return false;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const int type = event->response_type & 0x7f;
        if (type == XCB_CLIENT_MESSAGE &&
            reinterpret_cast<const xcb_client_message_event_t*>(event)->type == fMarker) {
            fSettled = true;
            return true;
        }
        if (type != XCB_CONFIGURE_NOTIFY) return false;
        const auto* notice = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        if (notice->window != fWindow) return false;
        if (event->response_type & 0x80)
            NoticeHandled = true;
        else if (notice->width == ScreenWidth)
            AnswerHandled = true;
        return false;
    }

private:
    xcb_connection_t* fOwn;
    xcb_connection_t* fHolder;
    xcb_window_t fWindow;
    xcb_atom_t fMarker = XCB_ATOM_NONE;
    bool fSettled = false;
};

std::string Text(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// The sizes a window's widgets are given.
class TSizeRecord : public QObject {
public:
    explicit TSizeRecord(QWidget& window) { window.installEventFilter(this); }
    QList<QSize> Sizes;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) Sizes << static_cast<QResizeEvent*>(event)->size();
        return false;
    }
};

// The child half, on the parent's server.
TEST(WindowGeometryOnX11Child, DISABLED_LateNoticeOfAnEarlierGeometry) {
    ASSERT_FALSE(X11ChildRole().isEmpty()) << "started by the test below only";
    QWidget window;
    // Widgets in it, as in the programs' windows.
    QWidget view(&window);
    window.resize(900, 640);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The notice of the first geometry comes last, after the window has grown, as its layout asks.
    const QRect earlier = window.geometry();
    window.resize(960, 640);
    // Drawing asks the server things, which it would not answer while it is held.
    window.setUpdatesEnabled(false);
    TLateNotice late(window);
    ASSERT_TRUE(late.Settle());
    ASSERT_TRUE(late.HoldServer()) << "no second connection to the server";
    const QRect screen = window.screen()->geometry();
    late.ScreenWidth = screen.width();
    SetWindowGeometryWithoutManager(&window, screen);
    TSizeRecord record(window);
    late.Send(earlier);
    // Qt hands the geometry of the events it handles to the window in the same pass: by now the window has
    // taken the notice or not.
    ASSERT_TRUE(WaitForEvent([&] { return late.NoticeHandled; }));
    EXPECT_EQ(Text(window.windowHandle()->geometry()), Text(screen)) << "the window took the late notice";
    for (const QSize& size : record.Sizes)
        EXPECT_EQ(size, screen.size()) << "the window went back to " << size.width() << "x" << size.height()
                                       << " after it was given the whole screen";
    late.ReleaseServer();
    ASSERT_TRUE(WaitForEvent([&] { return late.AnswerHandled; }));
    EXPECT_EQ(Text(window.geometry()), Text(screen));
    EXPECT_EQ(Text(late.ServerGeometry()), Text(screen));
}

TEST(WindowGeometryOnX11, GivenGeometryHoldsAgainstALateNoticeOfAnEarlierOne) {
    TXServer x;
    QString error;
    ASSERT_TRUE(x.Start(false, &error)) << error.toStdString();
    TX11Child child;
    ASSERT_TRUE(child.Start(x, "WindowGeometryOnX11Child.DISABLED_LateNoticeOfAnEarlierGeometry",
                            "late-notice", &error))
        << error.toStdString();
    ASSERT_TRUE(child.Process().waitForFinished(kProgramWaitMs)) << "the child hangs";
    EXPECT_EQ(child.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.Process().exitCode(), 0) << "the child's failures are printed above";
}

} // namespace
