#include <gtest/gtest.h>

#include <QApplication>
#include <QSystemTrayIcon>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "common/MissingFake.hpp"
#include "desktop/DesktopSession.hpp"
#include "desktop/FakeStatusNotifierWatcher.hpp"

namespace Velmorand::test {

namespace {
DesktopSession* session = nullptr;
}

DesktopSession& DesktopSession::current() { return *session; }

}  // namespace Velmorand::test

// Qt keeps a few objects of its own to the end of the process: the D-Bus interface its desktop
// theme makes to look for a tray watcher, and the X connection of the xcb plugin, which it
// never closes.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6DBus.so\n"
           "leak:libQt6XcbQpa.so\n"
           "leak:libX11.so\n"
           "leak:libxcb.so\n";
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // ctest lists the tests before it runs them; a listing needs no display.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();

    // Ends while the application still runs, since it holds Qt's connections to the bus.
    auto session = std::make_unique<Velmorand::test::DesktopSession>();
    if (session->unavailable()) {
        if (VelmorandCore::test::fakesRequired()) {
            std::fprintf(stderr, "the desktop tests need their private X server and bus: %s\n",
                         session->unavailable()->c_str());
            return 1;
        }
        // The tests that need them skip with the reason; the rest run offscreen.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    } else {
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("DISPLAY", session->display.display().c_str(), 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", session->bus.address().c_str(), 1);
    }
    // Qt's generic desktop, whatever desktop the tests were started from.
    ::unsetenv("XDG_CURRENT_DESKTOP");
    ::unsetenv("DESKTOP_SESSION");
    ::unsetenv("QT_QPA_PLATFORMTHEME");
    ::unsetenv("WAYLAND_DISPLAY");
    QApplication app(argc, argv);
    if (!session->unavailable()) {
        // Qt asks once per process whether a tray watcher runs, and keeps a no; ask with one
        // running, so that each test's own watcher, or the lack of one, decides.
        Velmorand::test::FakeStatusNotifierWatcher watcher(session->bus);
        QSystemTrayIcon::isSystemTrayAvailable();
    }
    Velmorand::test::session = session.get();
    const int failed = RUN_ALL_TESTS();
    session.reset();
    return failed;
}
