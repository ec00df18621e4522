// The real program's windows as an X window manager (openbox) handles them:
// the dialogs' stacking above the game window, placement on a screen smaller
// than the game window, and a screen Qt cannot paint on.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "testkit/window_geometry.h"
#include "testkit/x/x_session.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kWindowTimeout = 20s;

// A property of 32-bit items (windows, cardinals) as a list.
std::vector<long> Longs(XSession& x, Window w, const char* property, Atom type) {
  Atom actual;
  int format;
  unsigned long n = 0, after;
  unsigned char* data = nullptr;
  std::vector<long> items;
  if (XGetWindowProperty(x.Dpy(), w, x.AtomNamed(property), 0, 1024, False, type, &actual, &format, &n, &after,
                         &data) == Success &&
      data != nullptr && format == 32)
    items.assign(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + n);
  if (data != nullptr) XFree(data);
  return items;
}

class WindowManager : public ::testing::Test {
 protected:
  const int kMenuW = geometry::Menu().width, kMenuH = geometry::Menu().height;
  const int kGameW = geometry::Game().width, kGameH = geometry::Game().height;
  const int kPauseW = geometry::Pause().width, kPauseH = geometry::Pause().height;
  const geometry::Point kGoButton = geometry::Middle("frmMenu", "cmdGo");
  const geometry::Point kContinueButton = geometry::Middle("frmGamePaused", "Close");

  std::vector<std::string> Environment(XSession& x) { return WithQuietLeakReport(x.ClientEnvironment()); }
  Window WaitForWindow(XSession& x, const std::string& title, int w, int h) {
    Window found = 0;
    x.WaitFor([&] { return (found = x.FindMapped(title, w, h)) != 0; }, kWindowTimeout);
    return found;
  }
  // A window's frame on the screen: its client area widened by the frame
  // that the window manager says it has drawn.
  QRect Frame(XSession& x, Window w, int width, int height) {
    std::vector<long> extents;  // left, right, top, bottom
    x.WaitFor([&] { return (extents = Longs(x, w, "_NET_FRAME_EXTENTS", XA_CARDINAL)).size() == 4; }, kWindowTimeout);
    if (extents.size() != 4) return {};
    int left, top;
    x.RootPosition(w, left, top);
    return QRect(left, top, width, height)
        .adjusted(static_cast<int>(-extents[0]), static_cast<int>(-extents[2]), static_cast<int>(extents[1]),
                  static_cast<int>(extents[3]));
  }
  void Click(XSession& x, Window w, int px, int py) {
    int left, top;
    x.RootPosition(w, left, top);
    x.FakeClick(left + px, top + py, 1);
  }
  void PressP(XSession& x, Window field) {
    ASSERT_EQ(x.Run({"xdotool", "windowactivate", "--sync", std::to_string(field)}), 0);
    ASSERT_EQ(x.Run({"xdotool", "key", "p"}), 0);
  }
  // A click in the pause window continues the game; the close box of the
  // game window then ends the program with status 0 and nothing said.
  void ContinueThenCloseQuietly(XSession& x, Child& game, Window pause, Window field) {
    Click(x, pause, kContinueButton.x, kContinueButton.y);
    EXPECT_TRUE(x.WaitFor([&] { return x.FindMapped("Game paused...", kPauseW, kPauseH) == 0; }, kWindowTimeout));
    x.RequestClose(field);
    EXPECT_EQ(game.Wait(kWindowTimeout), 0);
    EXPECT_EQ(game.Stderr(), "");
  }
  // Where the windows stand in the window manager's stacking order, bottom
  // first; -1 for a window it does not list.
  static int StackPosition(const std::vector<long>& stacking, Window w) {
    const auto it = std::find(stacking.begin(), stacking.end(), static_cast<long>(w));
    return it == stacking.end() ? -1 : static_cast<int>(it - stacking.begin());
  }
};

// Every dialog opened over the game window is transient for it, so a click
// on the game window does not hide the pause window under it.
TEST_F(WindowManager, ThePauseWindowStaysAboveTheGameWindowWhenTheGameWindowIsClicked) {
  XSession x;
  Child game({QUORREL_BINARY}, Environment(x));
  const Window menu = WaitForWindow(x, "Quorrel", kMenuW, kMenuH);
  ASSERT_NE(menu, 0u) << game.Stderr();
  Window leader = 0;
  EXPECT_FALSE(XGetTransientForHint(x.Dpy(), menu, &leader) && leader != 0 &&
               leader != DefaultRootWindow(x.Dpy()) && x.Clients().count(leader) && x.Clients().at(leader).mapped)
      << "the start-up menu has no window of the game to be transient for";
  Click(x, menu, kGoButton.x, kGoButton.y);
  const Window field = WaitForWindow(x, "Quorrel", kGameW, kGameH);
  ASSERT_NE(field, 0u) << game.Stderr();
  PressP(x, field);
  const Window pause = WaitForWindow(x, "Game paused...", kPauseW, kPauseH);
  ASSERT_NE(pause, 0u) << game.Stderr();

  Window parent = 0;
  ASSERT_TRUE(XGetTransientForHint(x.Dpy(), pause, &parent));
  EXPECT_EQ(parent, field);
  const Window root = DefaultRootWindow(x.Dpy());
  auto stacking = [&] { return Longs(x, root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW); };
  ASSERT_TRUE(x.WaitFor([&] { return StackPosition(stacking(), pause) > StackPosition(stacking(), field); },
                        kWindowTimeout));

  // A click on the game window, away from the pause window (halfway between
  // the left edges of the two): the window manager raises the game window
  // and, with it, its transient above it.
  const std::vector<long> before = stacking();
  Click(x, field, (kGameW - kPauseW) / 4, kGameH / 2);
  // Give the window manager the time to restack, if it is going to.
  x.WaitFor([&] { return stacking() != before; }, 2s);
  const std::vector<long> now = stacking();
  EXPECT_GT(StackPosition(now, pause), StackPosition(now, field));
  EXPECT_GE(StackPosition(now, field), 0);

  // The pause window still takes the click that continues the game.
  ContinueThenCloseQuietly(x, game, pause, field);
}

// On a screen smaller than the game window, the title bar and the close box
// (at the right end of openbox's title bar here) of every window stay on the
// screen; a window that fits is centred as usual.
TEST_F(WindowManager, OnA320By240ScreenEveryTitleBarAndCloseBoxStaysOnTheScreen) {
  XSession x(XSession::DefaultOpenboxConfig(), "320x240x24");
  const QRect screen(0, 0, 320, 240);
  Child game({QUORREL_BINARY}, Environment(x));
  const Window menu = WaitForWindow(x, "Quorrel", kMenuW, kMenuH);
  ASSERT_NE(menu, 0u) << game.Stderr();
  const QRect menu_frame = Frame(x, menu, kMenuW, kMenuH);
  EXPECT_TRUE(screen.contains(menu_frame)) << menu_frame.x() << "," << menu_frame.y();

  Click(x, menu, kGoButton.x, kGoButton.y);
  const Window field = WaitForWindow(x, "Quorrel", kGameW, kGameH);
  ASSERT_NE(field, 0u) << game.Stderr();
  const QRect field_frame = Frame(x, field, kGameW, kGameH);
  int client_left, client_top;
  x.RootPosition(field, client_left, client_top);
  // The title bar: the frame's strip above the client area.
  EXPECT_GE(field_frame.top(), screen.top());
  EXPECT_LE(client_top, screen.bottom());
  // The close box: the title bar's right end.
  EXPECT_LE(field_frame.right(), screen.right());
  EXPECT_GE(field_frame.right(), screen.right() - 24);

  PressP(x, field);
  const Window pause = WaitForWindow(x, "Game paused...", kPauseW, kPauseH);
  ASSERT_NE(pause, 0u) << game.Stderr();
  const QRect pause_frame = Frame(x, pause, kPauseW, kPauseH);
  EXPECT_TRUE(screen.contains(pause_frame)) << pause_frame.x() << "," << pause_frame.y();
  ContinueThenCloseQuietly(x, game, pause, field);
}

// An 8-bit PseudoColor screen, which Qt cannot paint on: one line, status 1,
// and no window left black on the screen.
TEST_F(WindowManager, AnEightBitScreenIsRefusedInOneLineWithStatusOne) {
  XSession x(XSession::DefaultOpenboxConfig(), "640x480x8");
  Child game({QUORREL_BINARY}, Environment(x));
  EXPECT_EQ(game.Wait(kWindowTimeout), 1);
  const std::string err = game.Stderr();
  EXPECT_EQ(err.rfind("quorrel: cannot draw", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  x.WaitFor([] { return false; }, 0ms);  // take in the last events
  for (const auto& [id, c] : x.Clients()) EXPECT_FALSE(c.ever_mapped) << "a window was mapped";
}

}  // namespace
