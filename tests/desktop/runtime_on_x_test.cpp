// The Qt runtime in this process, on a private X server with a window
// manager: what only a real window system shows, such as the server's word
// on a window coming after the runtime has acted on that window again.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QTest>
#include <QWindow>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "platform/qt/display_loss.h"
#include "platform/qt/form_window.h"
#include "platform/qt/qt_runtime.h"
#include "testkit/x/x_session.h"
#include "tests/qt/driver.h"
#include "tests/typing_forms.h"
// After the harness: Xlib's macros would break the headers above.
#include <xcb/xcb.h>

namespace {

std::vector<std::string>* g_said = nullptr;

void Keep(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtDebugMsg && type != QtInfoMsg && g_said != nullptr) g_said->push_back(message.toStdString());
}

// Sits before the runtime's own handling of the X events Qt reads: acts on
// the MapNotify of a window, and holds back the UnmapNotify that follows, as
// a slow server or a busy window manager would make it come late.
class LateUnmap : public QAbstractNativeEventFilter {
 public:
  std::function<std::uint32_t()> window;  // 0 while it has none
  std::function<void()> on_map;    // once, before Qt reads the MapNotify
  std::function<void()> on_unmap;  // once, with the UnmapNotify held back

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    const std::uint32_t id = window ? window() : 0;
    if (type != "xcb_generic_event_t" || id == 0) return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    const auto* m = reinterpret_cast<const xcb_map_notify_event_t*>(e);
    const auto* u = reinterpret_cast<const xcb_unmap_notify_event_t*>(e);
    if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY && m->event == id && m->window == id && on_map) {
      std::exchange(on_map, {})();
      return false;
    }
    if ((e->response_type & 0x7f) == XCB_UNMAP_NOTIFY && u->event == id && u->window == id && on_unmap) {
      std::exchange(on_unmap, {})();
      return true;
    }
    return false;
  }
};

// A dialog unloaded before Qt has read the MapNotify of its showing, and
// shown again before Qt has read the UnmapNotify of its hiding (a click on
// Continue... and P in quick succession while the program is slow to read its
// events): Qt takes the hidden window for mapped in between. The dialog
// comes back on the screen, takes input, and Qt says nothing.
TEST(RuntimeOnX, ADialogShownAgainWhileItsUnmappingIsStillToComeComesBackWithoutAWordFromQt) {
  XSession x;
  setenv("DISPLAY", x.DisplayName().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  int argc = 1;
  char name[] = "runtime_on_x_test";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  std::vector<std::string> said;
  g_said = &said;
  const QtMessageHandler before = qInstallMessageHandler(Keep);

  bool shown_again = false, late = false;
  {
    qtrt::QtRuntime rt;
    typing::Dialog dlg(rt);
    typing::Owner owner(rt, dlg);
    LateUnmap filter;
    filter.window = [&]() -> std::uint32_t {
      const qtrt::FormWindow* w = rt.WindowOf(dlg);
      return w != nullptr && w->testAttribute(Qt::WA_WState_Created) ? static_cast<std::uint32_t>(w->internalWinId()) : 0;
    };
    app.installNativeEventFilter(&filter);  // after the runtime's: it sees each event first
    auto close_owner = [&] { rt.WindowOf(owner)->close(); };
    Driver drive([&] {
      if (dlg.Loaded()) dlg.Unload();
      owner.Unload();
    });
    // Shown, and both Qt and the server take it for mapped: Qt has read its
    // MapNotify and Expose, and the server says it is viewable.
    auto on_screen = [&](const forms::Form& f) {
      const qtrt::FormWindow* w = rt.WindowOf(f);
      if (w == nullptr || !w->isVisible() || w->windowHandle() == nullptr || !w->windowHandle()->isExposed())
        return false;
      XWindowAttributes a{};
      return XGetWindowAttributes(x.Dpy(), w->internalWinId(), &a) != 0 && a.map_state == IsViewable;
    };
    auto click = [&](const forms::Form& f, const char* button) {
      QTest::mouseClick(rt.WindowOf(f)->ControlWidget(button), Qt::LeftButton);
    };
    // The dialog's window exists from its first showing on; its MapNotify is
    // read after that showing has returned to the event loop.
    drive.When("the owner is on the screen", [&] { return on_screen(owner); }, [&] {
      filter.on_map = [&] { click(dlg, "Done"); };
      filter.on_unmap = [&] {
        // Once Qt has read the late MapNotify: the dialog again, with the
        // server's UnmapNotify still to come.
        QMetaObject::invokeMethod(
            &app,
            [&] {
              late = true;
              const Window w = filter.window();
              XEvent e{};
              e.xunmap.type = UnmapNotify;
              e.xunmap.event = e.xunmap.window = w;
              e.xunmap.from_configure = False;
              XSendEvent(x.Dpy(), w, False, StructureNotifyMask, &e);
              XFlush(x.Dpy());
              click(owner, "Open");
            },
            Qt::QueuedConnection);
      };
      click(owner, "Open");
    });
    drive.When("the dialog is on the screen again", [&] { return late && on_screen(dlg); }, [&] {
      shown_again = true;
      click(dlg, "Done");
    });
    drive.When("the dialog is gone", [&] { return !dlg.Loaded(); }, close_owner);
    drive.Start();
    EXPECT_EQ(rt.Exec([&] { rt.Run(owner); }), 0);
    EXPECT_TRUE(drive.Done()) << "never got to: " << drive.Stuck();
    app.removeNativeEventFilter(&filter);
  }
  qInstallMessageHandler(before);
  g_said = nullptr;
  EXPECT_TRUE(shown_again);
  EXPECT_EQ(said, std::vector<std::string>{});
}

// Qt's X11 platform can crash when its server goes away while it makes its
// connection, taking a missing reply for granted. While the program starts,
// such a crash ends it with the lost-display line and status 1; a crash with
// the server still there stays a crash. A child process watches the display
// as the program does, and then faults as Qt does.
TEST(DisplayLossWhileStarting, ACrashEndsWithTheLineOnlyWhenTheServerIsGone) {
  for (const bool gone : {true, false}) {
    SCOPED_TRACE(gone ? "the server gone" : "the server still there");
    XSession x;
    int err[2], ready[2], go[2];
    ASSERT_EQ(pipe(err), 0);
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      dup2(err[1], STDERR_FILENO);
      qtrt::EndOnLostDisplay("quorrel");
      qtrt::WatchDisplayWhileStarting(x.DisplayName().c_str());
      char byte = 0;
      if (write(ready[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1) _exit(70);
      // Unmapped memory, which no sanitizer takes for a fault of its own.
      void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      *static_cast<volatile char*>(page) = 1;
      _exit(71);
    }
    for (const int fd : {err[1], ready[1], go[0]}) close(fd);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    if (gone) x.KillServer();
    ASSERT_EQ(write(go[1], &byte, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::string said;
    char buf[4096];
    for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
    for (const int fd : {err[0], ready[0], go[1]}) close(fd);
    if (gone) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
      EXPECT_EQ(said, "quorrel: the connection to the display was lost\n");
    } else {
      EXPECT_TRUE(WIFSIGNALED(status)) << status << " " << said;  // SIGSEGV; SIGABRT after AddressSanitizer's report
    }
  }
}

}  // namespace
