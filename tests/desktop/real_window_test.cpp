// The real program, build/quorrel, on a private X server with a window
// manager: what a player sees and does.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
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

// Where a screenshot is kept for a look afterwards.
QString Shot(const char* name) {
  return QString::fromLocal8Bit(::testing::TempDir().c_str()) + "/quorrel-" + name + ".png";
}

bool Dark(QColor c) { return c.lightness() < 64; }

template <class Pred>
bool Any(const QImage& img, QRect r, Pred pred) {
  r = r.intersected(img.rect());
  for (int py = r.top(); py <= r.bottom(); ++py)
    for (int px = r.left(); px <= r.right(); ++px)
      if (pred(img.pixelColor(px, py))) return true;
  return false;
}

class RealWindow : public ::testing::Test {
 protected:
  XSession x;
  const int kMenuW = geometry::Menu().width, kMenuH = geometry::Menu().height;
  const int kGameW = geometry::Game().width, kGameH = geometry::Game().height;
  const int kPauseW = geometry::Pause().width, kPauseH = geometry::Pause().height;
  const geometry::Point kGoButton = geometry::Middle("frmMenu", "cmdGo");
  const geometry::Point kContinueButton = geometry::Middle("frmGamePaused", "Close");

  Child StartGame() { return Child({QUORREL_BINARY}, WithQuietLeakReport(x.ClientEnvironment())); }
  Window WaitForWindow(const std::string& title, int w, int h) {
    Window found = 0;
    x.WaitFor([&] { return (found = x.FindMapped(title, w, h)) != 0; }, kWindowTimeout);
    return found;
  }
  void ClickAt(Window w, int px, int py) {
    ASSERT_EQ(x.Run({"xdotool", "mousemove", "--window", std::to_string(w), std::to_string(px), std::to_string(py),
                     "click", "1"}),
              0);
  }
  // The centre of a window's client area on the screen.
  QPoint Centre(Window w, int width, int height) {
    int left, top;
    x.RootPosition(w, left, top);
    return {left + width / 2, top + height / 2};
  }
};

TEST_F(RealWindow, PlayPauseAndCloseTheGameWindow) {
  Child game = StartGame();
  const Window menu = WaitForWindow("Quorrel", kMenuW, kMenuH);
  ASSERT_NE(menu, 0u) << game.Stderr();

  // A fixed-size tool window with no task-bar entry, in the middle of the screen.
  const auto types = x.AtomList(menu, "_NET_WM_WINDOW_TYPE");
  ASSERT_FALSE(types.empty());
  EXPECT_EQ(types.front(), x.AtomNamed("_NET_WM_WINDOW_TYPE_UTILITY"));
  const auto states = x.AtomList(menu, "_NET_WM_STATE");
  EXPECT_NE(std::find(states.begin(), states.end(), x.AtomNamed("_NET_WM_STATE_SKIP_TASKBAR")), states.end());
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(x.Dpy(), menu, &hints, &supplied));
  EXPECT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
  EXPECT_EQ(hints.min_width, kMenuW);
  EXPECT_EQ(hints.max_width, kMenuW);
  EXPECT_EQ(hints.min_height, kMenuH);
  EXPECT_EQ(hints.max_height, kMenuH);
  const QPoint menu_mid = Centre(menu, kMenuW, kMenuH);
  EXPECT_NEAR(menu_mid.x(), 512, 12);
  EXPECT_NEAR(menu_mid.y(), 384, 24);

  // Drawn: the label's red text is there.
  EXPECT_TRUE(x.WaitFor([&] { return Any(x.Grab(menu), QRect(8, 0, 257, 33), [](QColor c) { return c == Qt::red; }); },
                        kWindowTimeout));
  x.Grab(menu).save(Shot("menu"));
  ClickAt(menu, kGoButton.x, kGoButton.y);
  const Window field = WaitForWindow("Quorrel", kGameW, kGameH);
  ASSERT_NE(field, 0u) << game.Stderr();
  const QPoint field_mid = Centre(field, kGameW, kGameH);
  EXPECT_NEAR(field_mid.x(), 512, 12);
  EXPECT_NEAR(field_mid.y(), 384, 24);

  // Wait until the playfield has been drawn: the score bar's text is red.
  QImage shot;
  ASSERT_TRUE(x.WaitFor(
      [&] {
        shot = x.Grab(field);
        return !shot.isNull() && shot.pixelColor(4, 16) != shot.pixelColor(470, 300) &&
               shot.pixelColor(200, 0) == QColor(Qt::black) &&
               [&] {
                 for (int px = 0; px < 200; ++px)
                   if (shot.pixelColor(px, 16) == QColor(Qt::red)) return true;
                 return false;
               }();
      },
      kWindowTimeout));
  shot.save(Shot("playfield"));
  const QColor back = shot.pixelColor(470, 300);
  // Bricks(0), 0..81 x 80..97: the diagonal cross inside a black outline.
  for (int py = 81; py < 96; ++py)
    for (int px = 1; px < 80; ++px) {
      const bool line = (py - px) % 8 == 0 || (px + py + 1) % 8 == 0;
      ASSERT_EQ(shot.pixelColor(px, py), line ? QColor(Qt::black) : back) << px << "," << py;
    }
  for (int px = 0; px < 81; ++px) ASSERT_EQ(shot.pixelColor(px, 96), QColor(Qt::black)) << px;
  // The ball: a white disc about 17 pixels across, somewhere below the bricks.
  int white = 0, top = kGameH, bottom = 0;
  for (int py = 120; py < kGameH; ++py)
    for (int px = 0; px < kGameW; ++px)
      if (shot.pixelColor(px, py) == QColor(Qt::white)) ++white, top = std::min(top, py), bottom = std::max(bottom, py);
  EXPECT_GT(white, 120);
  EXPECT_LT(white, 17 * 17);
  EXPECT_LE(bottom - top, 17);
  // The bat at (2711.25, 4920), 1807.5 wide: black across its middle row.
  for (int px = 190; px < 292; ++px) ASSERT_TRUE(Dark(shot.pixelColor(px, 340))) << px;
  EXPECT_EQ(shot.pixelColor(170, 340), back);
  // The score bar: white, red text, Shape1's black frame.
  EXPECT_EQ(shot.pixelColor(470, 16), QColor(Qt::white));
  EXPECT_EQ(shot.pixelColor(0, 16), QColor(Qt::black));
  EXPECT_EQ(shot.pixelColor(300, 32), QColor(Qt::black));

  // P: the pause window, centred on the game window; a click continues.
  ASSERT_EQ(x.Run({"xdotool", "windowactivate", "--sync", std::to_string(field)}), 0);
  ASSERT_EQ(x.Run({"xdotool", "key", "p"}), 0);
  const Window pause = WaitForWindow("Game paused...", kPauseW, kPauseH);
  ASSERT_NE(pause, 0u);
  const QPoint pause_mid = Centre(pause, kPauseW, kPauseH);
  EXPECT_NEAR(pause_mid.x(), field_mid.x(), 4);
  EXPECT_NEAR(pause_mid.y(), field_mid.y(), 16);
  EXPECT_TRUE(x.WaitFor([&] { return Any(x.Grab(pause), QRect(20, 10, 137, 21), Dark); }, kWindowTimeout));
  x.Grab(pause).save(Shot("pause"));
  ClickAt(pause, kContinueButton.x, kContinueButton.y);
  EXPECT_TRUE(x.WaitFor([&] { return x.FindMapped("Game paused...", kPauseW, kPauseH) == 0; }, kWindowTimeout));

  // Shown a second time, after the window manager has let it go, the pause
  // window is still kept out of the task bar.
  ASSERT_EQ(x.Run({"xdotool", "windowactivate", "--sync", std::to_string(field)}), 0);
  ASSERT_EQ(x.Run({"xdotool", "key", "p"}), 0);
  const Window again = WaitForWindow("Game paused...", kPauseW, kPauseH);
  ASSERT_NE(again, 0u);
  const auto again_states = x.AtomList(again, "_NET_WM_STATE");
  EXPECT_NE(std::find(again_states.begin(), again_states.end(), x.AtomNamed("_NET_WM_STATE_SKIP_TASKBAR")),
            again_states.end());
  ClickAt(again, kContinueButton.x, kContinueButton.y);
  EXPECT_TRUE(x.WaitFor([&] { return x.FindMapped("Game paused...", kPauseW, kPauseH) == 0; }, kWindowTimeout));

  // The close box of the game window ends the program, quietly.
  x.RequestClose(field);
  EXPECT_EQ(game.Wait(kWindowTimeout), 0);
  EXPECT_EQ(game.Stderr(), "");
}

TEST_F(RealWindow, ClosingTheMenuAtStartUpEndsTheProgramBeforeTheGameWindowIsMapped) {
  Child game = StartGame();
  const Window menu = WaitForWindow("Quorrel", kMenuW, kMenuH);
  ASSERT_NE(menu, 0u) << game.Stderr();
  x.RequestClose(menu);
  EXPECT_EQ(game.Wait(kWindowTimeout), 0);
  EXPECT_EQ(game.Stderr(), "");
  x.WaitFor([] { return false; }, 0ms);  // take in the last events
  for (const auto& [id, c] : x.Clients())
    EXPECT_FALSE(c.ever_mapped && c.width == kGameW && c.height == kGameH) << "the game window was mapped";
}

// At twice the pixel ratio every window is twice the size and the picture is
// the same, drawn at the finer pixels: the hatch and outlines stay sharp.
TEST_F(RealWindow, SharpAtScaleFactorTwo) {
  constexpr int kScale = 2;
  Child game({QUORREL_BINARY},
             WithQuietLeakReport(x.ClientEnvironment({"QT_SCALE_FACTOR=2"})));
  const Window menu = WaitForWindow("Quorrel", kScale * kMenuW, kScale * kMenuH);
  ASSERT_NE(menu, 0u) << game.Stderr();
  ClickAt(menu, kScale * kGoButton.x, kScale * kGoButton.y);
  const Window field = WaitForWindow("Quorrel", kScale * kGameW, kScale * kGameH);
  ASSERT_NE(field, 0u) << game.Stderr();
  QImage shot;
  ASSERT_TRUE(x.WaitFor(
      [&] {
        shot = x.Grab(field);
        return Any(shot, QRect(0, 0, 400, 60), [](QColor c) { return c == Qt::red; });
      },
      kWindowTimeout));
  shot.save(Shot("playfield-x2"));
  const QColor back = shot.pixelColor(940, 600);
  // Bricks(0): 0..162 x 160..194 device pixels. The outline is two device
  // pixels thick; inside, every pixel is black or the background, and the
  // hatch repeats every 16 device pixels (8 logical ones).
  for (int px = 0; px < 160; ++px)
    for (int py : {160, 161, 192, 193}) ASSERT_EQ(shot.pixelColor(px, py), QColor(Qt::black)) << px << "," << py;
  int hatch = 0;
  for (int py = 162; py < 192; ++py)
    for (int px = 2; px < 158; ++px) {
      const QColor c = shot.pixelColor(px, py);
      ASSERT_TRUE(c == QColor(Qt::black) || c == back) << "blurred at " << px << "," << py;
      hatch += c == QColor(Qt::black);
      if (px + 16 < 158) {
        ASSERT_EQ(c, shot.pixelColor(px + 16, py)) << px << "," << py;
      }
    }
  EXPECT_GT(hatch, 1000);
  x.RequestClose(field);
  EXPECT_EQ(game.Wait(kWindowTimeout), 0);
  EXPECT_EQ(game.Stderr(), "");
}

TEST(NoDisplay, SaysSoInOneLineAndExitsWithStatusOne) {
  // The environment, and what the line must name.
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
      {{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, {"DISPLAY", "WAYLAND_DISPLAY"}},
      {{"DISPLAY=:9876", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, {"\":9876\"", "WAYLAND_DISPLAY"}},
      {{"DISPLAY", "WAYLAND_DISPLAY=quorrel-nowhere", "QT_QPA_PLATFORM"}, {"\"quorrel-nowhere\"", "DISPLAY"}},
      {{"DISPLAY=:9876", "WAYLAND_DISPLAY=quorrel-nowhere", "QT_QPA_PLATFORM"}, {"\":9876\"", "\"quorrel-nowhere\""}},
  };
  for (const auto& [env, named] : cases) {
    SCOPED_TRACE(env[0] + " " + env[1]);
    // A session's runtime directory, where a Wayland display is looked for
    // (without one, libwayland says so on standard error itself).
    std::vector<std::string> with_runtime_dir = env;
    with_runtime_dir.push_back("XDG_RUNTIME_DIR=" + ::testing::TempDir());
    Child game({QUORREL_BINARY}, WithQuietLeakReport(with_runtime_dir));
    EXPECT_EQ(game.Wait(20s), 1);
    const std::string err = game.Stderr();
    EXPECT_NE(err.find("quorrel: cannot open"), std::string::npos) << err;
    for (const std::string& name : named) EXPECT_NE(err.find(name), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

}  // namespace
