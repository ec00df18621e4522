// The conformance suite (tests/runtime/conformance.h) on the Qt runtime in
// this process, on a private X server with a window manager: the same cases
// as on the offscreen platform, with real X windows mapped, placed and
// stacked by openbox, and the pictures read back from the X server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>

#include "platform/qt/form_window.h"
#include "platform/qt/look.h"
#include "testkit/x/x_session.h"
#include "tests/desktop/no_x_server.h"
#include "tests/qt/qt_driver.h"
#include "tests/runtime/conformance.h"
// After the harness: Xlib's macros would break the headers above.
#include <xcb/xcb.h>

namespace {

class QtOnXDriver : public QtDriver {
 public:
  // On the screen: mapped, and Qt has been told so by the server's Expose.
  bool Shown(const forms::Form& f) override {
    qtrt::FormWindow* w = Window(f);
    return QtDriver::Shown(f) && w->windowHandle() != nullptr && w->windowHandle()->isExposed();
  }

  // The dialogs stay above the game window (they are transient for it): on
  // the game window, what their frames cover, as the X server has them (Qt's
  // own idea of a frame is a guess until the window manager has told it),
  // and what lies beyond the screen's edges.
  std::vector<forms::IntRect> Covered(const forms::Form& f) override {
    std::vector<forms::IntRect> covered;
    qtrt::FormWindow* w = Window(f);
    if (w == nullptr || &f != Game().Rt.StartupForm()) return covered;
    const forms::IntRect client = InRoot(static_cast<xcb_window_t>(w->winId()));
    for (const forms::Form* other : Game().Rt.AllForms()) {
      qtrt::FormWindow* o = Window(*other);
      if (other == &f || o == nullptr || !o->isVisible()) continue;
      const forms::IntRect r = FrameOf(static_cast<xcb_window_t>(o->winId()));
      covered.push_back({r.x - client.x, r.y - client.y, r.w, r.h});
    }
    if (QScreen* screen = w->screen()) {
      const QRect s = screen->geometry();
      const QRect visible(s.x() - client.x, s.y() - client.y, s.width(), s.height());
      const QRect all = w->rect();
      if (!visible.contains(all)) {
        // Four strips around the part on the screen.
        covered.push_back({all.left(), all.top(), all.width(), std::max(0, visible.top() - all.top())});
        covered.push_back({all.left(), visible.bottom() + 1, all.width(), std::max(0, all.bottom() - visible.bottom())});
        covered.push_back({all.left(), all.top(), std::max(0, visible.left() - all.left()), all.height()});
        covered.push_back({visible.right() + 1, all.top(), std::max(0, all.right() - visible.right()), all.height()});
      }
    }
    return covered;
  }

 protected:
  // The server has done what Qt sent it (the backing store's flushes) once
  // it has answered a request sent after them on the same connection.
  void WindowSystemHasIt() override {
    xcb_connection_t* c = Connection();
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }

 private:
  static xcb_connection_t* Connection() {
    return qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  }
  // A window's box in the root window's coordinates.
  static forms::IntRect InRoot(xcb_window_t w) {
    xcb_connection_t* c = Connection();
    forms::IntRect box;
    if (auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr)) {
      if (auto* t = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, g->root, 0, 0), nullptr)) {
        box = {t->dst_x, t->dst_y, g->width + 2 * g->border_width, g->height + 2 * g->border_width};
        std::free(t);
      }
      std::free(g);
    }
    return box;
  }
  // The box of the window with the window manager's frame around it: its
  // ancestor just below the root.
  static forms::IntRect FrameOf(xcb_window_t w) {
    xcb_connection_t* c = Connection();
    for (xcb_window_t at = w;;) {
      auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, at), nullptr);
      if (tree == nullptr) return InRoot(w);
      const bool top = tree->parent == tree->root || tree->parent == XCB_WINDOW_NONE;
      const xcb_window_t parent = tree->parent;
      std::free(tree);
      if (top) return InRoot(at);
      at = parent;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  std::unique_ptr<XSession> x;
  try {
    x = std::make_unique<XSession>();
  } catch (const std::exception& e) {
    return NoXServer(e);
  }
  setenv("DISPLAY", x->DisplayName().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  // As the desktop program runs (desktop/main.cpp): its frames go over the socket.
  setenv("QT_XCB_NO_MITSHM", "1", 0);
  int status = 0;
  {
    QApplication app(argc, argv);
    QApplication::setFont(qtrt::ToQFont(forms::Font{}));
    conformance::SetDriverFactory([] { return std::make_unique<QtOnXDriver>(); });
    status = RUN_ALL_TESTS();
  }
  return status;
}
