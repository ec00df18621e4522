// The Windows game under Wine, in real windows on a private X server with a
// window manager, played with real X input: the menu comes first at its size,
// Go! shows the game window, an arrow key moves the bat on the screen, P
// opens the pause window above the game window and a click on it continues,
// the game window's close box ends the program with status 0, and nothing
// but Wine's own lines comes on standard error. Then the same session taken
// down by quorrel-record.exe and replayed by the Linux quorrel-script, which
// must go through exactly the recorded states, and watched by
// quorrel-watch.exe --check under Wine and by the Linux quorrel-watch --check,
// which must print what quorrel-script prints with the game's windows on the
// screen; so must quorrel-watch.exe on every script kept as data and on a
// session recorded by the Linux quorrel-record. And quorrel-watch.exe's
// controls, the player's keys, reach it from the menu as from the game
// window.
#include <gtest/gtest.h>

#include <QImage>
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "testkit/window_geometry.h"
#include "testkit/x/desktop_session.h"
#include "testkit/x/probe.h"
#include "testkit/x/x_session.h"
#include "tests/windows/host/wine_session.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using wine::NotWines;
using wine::OuterH;
using wine::OuterW;
using wine::Outcome;
using wine::ReadAll;
using wine::Shell;

Outcome RunRunner(const std::string& script, const std::string& dir) {
  return wine::RunRunner(QUORREL_SCRIPT, script, dir);
}

Outcome RunWatch(const std::string& script, const std::string& dir, bool under_wine) {
  return wine::RunWatch(under_wine ? QUORREL_WATCH_EXE : QUORREL_WATCH, under_wine, script, dir);
}

// The client area of a Wine window as it shows on the screen.
QImage Client(XSession& x, Window w, int client_w, int client_h) {
  return x.Grab(w).copy(wine::kFrameSide, wine::kFrameTop, client_w, client_h);
}

void ClickClient(XSession& x, Window w, int cx, int cy) {
  int rx, ry;
  x.RootPosition(w, rx, ry);
  x.FakeClick(rx + wine::kFrameSide + cx, ry + wine::kFrameTop + cy, 1);
}

void TapKey(XSession& x, unsigned long keysym) {
  const unsigned code = x.KeycodeOf(keysym);
  x.FakeKey(code, true);
  x.FakeKey(code, false);
}

std::vector<Window> Stacking(XSession& x) {
  Atom type;
  int format;
  unsigned long n = 0, after;
  unsigned char* data = nullptr;
  std::vector<Window> order;
  if (XGetWindowProperty(x.Dpy(), DefaultRootWindow(x.Dpy()), x.AtomNamed("_NET_CLIENT_LIST_STACKING"), 0, 64,
                         False, XA_WINDOW, &type, &format, &n, &after, &data) == Success &&
      data != nullptr) {
    const auto* w = reinterpret_cast<const Window*>(data);
    order.assign(w, w + n);
  }
  if (data != nullptr) XFree(data);
  return order;
}

Window TransientFor(XSession& x, Window w) {
  Window owner = 0;
  XGetTransientForHint(x.Dpy(), w, &owner);
  return owner;
}

// The share of light pixels in a picture: a button is mostly light, a window
// whose contents never reached the screen is black.
double LightShare(const QImage& picture) {
  long light = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) light += qGray(picture.pixel(x, y)) > 128;
  return picture.isNull() ? 0 : static_cast<double>(light) / (picture.width() * picture.height());
}

// The bat's centre column on the screen, or -1.
int BatX(XSession& x, Window game) {
  int ball = -1, bat = -1;
  probe::FindBallAndBat(Client(x, game, geometry::Game().width, geometry::Game().height), ball, bat);
  return bat;
}

// The session both tests play: the menu, Go!, the bat pushed right, a pause
// and its click, a few more ticks, then the game window's close box. Checks
// what a player sees on the way; returns the program's exit status.
int PlaySession(XSession& x, Child& program) {
  const int kMenuW = geometry::Menu().width, kMenuH = geometry::Menu().height;
  const int kGameW = geometry::Game().width, kGameH = geometry::Game().height;
  const int kPauseW = geometry::Pause().width, kPauseH = geometry::Pause().height;
  const geometry::Point go = geometry::Middle("frmMenu", "cmdGo");
  const Window menu = probe::WaitForWindow(x, "Quorrel", OuterW(kMenuW), OuterH(kMenuH), 60s);
  EXPECT_NE(menu, 0u) << "no menu of " << kMenuW << " x " << kMenuH << " pixels; stderr:\n" << program.Stderr();
  if (menu == 0) return -1;
  EXPECT_TRUE(x.WaitFor([&] { return LightShare(Client(x, menu, kMenuW, kMenuH)) > 0.5; }, 10s))
      << "the menu does not show on the screen";
  EXPECT_EQ(x.FindMapped("Quorrel", OuterW(kGameW), OuterH(kGameH)), 0u) << "the game window came before the menu";

  ClickClient(x, menu, go.x, go.y);
  const Window game = probe::WaitForWindow(x, "Quorrel", OuterW(kGameW), OuterH(kGameH), 20s);
  if (game == 0) {
    // Tells a lost click (the menu still up, and whether a grab holds the
    // pointer) from a slow start of the game window.
    const bool menu_up = x.FindMapped("Quorrel", OuterW(kMenuW), OuterH(kMenuH)) != 0;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x.Dpy(), &focus, &revert);
    ADD_FAILURE() << "Go! showed no game window; the menu " << (menu_up ? "is still up" : "has gone")
                  << ", the input focus is on " << (focus == menu ? "the menu" : "another window")
                  << ", grabs held:\n" << x.ActiveGrabs() << "stderr:\n" << program.Stderr();
    return -1;
  }
  EXPECT_TRUE(x.WaitFor([&] { return x.FindMapped("Quorrel", OuterW(kMenuW), OuterH(kMenuH)) == 0; }, 10s));

  // The window manager gives a window that keeps out of the task bar no
  // focus of its own accord: the player clicks into it, in its middle, below
  // the bricks.
  ClickClient(x, game, kGameW / 2, kGameH / 2);
  int before = -1;
  if (!x.WaitFor([&] { return (before = BatX(x, game)) >= 0; }, 10s)) {
    ADD_FAILURE() << "no bat on the screen";
    return -1;
  }
  for (int i = 0; i < 6; ++i) {
    TapKey(x, XK_Right);
    std::this_thread::sleep_for(30ms);
  }
  int after = before;
  EXPECT_TRUE(x.WaitFor([&] { return (after = BatX(x, game)) > before + 20; }, 10s))
      << "the right arrow moved the bat from " << before << " to " << after;

  TapKey(x, XK_p);
  const Window pause = probe::WaitForWindow(x, "Game paused...", OuterW(kPauseW), OuterH(kPauseH), 20s);
  EXPECT_NE(pause, 0u) << "P opened no pause window";
  if (pause == 0) return -1;
  EXPECT_EQ(TransientFor(x, pause), game) << "the pause window is not kept with the game window";
  const std::vector<Window> stacking = Stacking(x);
  const auto game_at = std::find(stacking.begin(), stacking.end(), game);
  const auto pause_at = std::find(stacking.begin(), stacking.end(), pause);
  EXPECT_TRUE(game_at != stacking.end() && pause_at != stacking.end() && pause_at > game_at)
      << "the pause window is not above the game window";
  int gx, gy, px, py;
  x.RootPosition(game, gx, gy);
  x.RootPosition(pause, px, py);
  EXPECT_NEAR(px + OuterW(kPauseW) / 2, gx + OuterW(kGameW) / 2, 2) << "the pause window is not centred on the game";
  EXPECT_NEAR(py + OuterH(kPauseH) / 2, gy + OuterH(kGameH) / 2, 2) << "the pause window is not centred on the game";

  EXPECT_TRUE(x.WaitFor([&] { return LightShare(Client(x, pause, kPauseW, kPauseH)) > 0.5; }, 10s))
      << "the pause window's button does not show on the screen";
  // Paused: the picture stands still, once the pause window has been drawn.
  // A click anywhere on the button continues, and the ball moves again.
  std::this_thread::sleep_for(500ms);
  const QImage still = Client(x, game, kGameW, kGameH);
  std::this_thread::sleep_for(300ms);
  const QImage later = Client(x, game, kGameW, kGameH);
  EXPECT_EQ(later, still) << "the game moved on while paused";
  ClickClient(x, pause, kPauseW / 4, kPauseH / 2);
  if (!x.WaitFor([&] { return x.FindMapped("Game paused...", OuterW(kPauseW), OuterH(kPauseH)) == 0; }, 10s)) {
    ADD_FAILURE() << "the click did not close the pause window";
  }
  EXPECT_TRUE(x.WaitFor([&] { return Client(x, game, kGameW, kGameH) != still; }, 10s))
      << "the game did not go on after the pause";

  x.RequestClose(game);
  const int status = program.Wait(30s);
  EXPECT_TRUE(x.WaitFor([&] { return x.FindMapped("Quorrel", OuterW(kGameW), OuterH(kGameH)) == 0; }, 10s));
  // Wine serves a prefix's windows on one X server at a time: the prefix's
  // Wine goes before this X server does.
  wine::Prefix::WaitForWine();
  return status;
}

TEST(WineWindow, MenuGoArrowPauseContinueAndCloseEndWithStatusZero) {
  XSession x;
  Child game({"setarch", "-R", "wine", QUORREL_EXE}, wine::Environment(x));
  EXPECT_EQ(PlaySession(x, game), 0);
  EXPECT_EQ(NotWines(game.Stderr()), std::vector<std::string>{}) << "the program wrote to standard error";
}

TEST(WineWindow, ASessionRecordedThereReplaysOnLinuxToTheSameStates) {
  char dir[] = "/tmp/quorrel-record-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const fs::path out = fs::path(dir) / "session.txt";
  {
    XSession x;
    Child recorder({"setarch", "-R", "wine", QUORREL_RECORD_EXE, out.string()}, wine::Environment(x));
    EXPECT_EQ(PlaySession(x, recorder), 0);
    EXPECT_EQ(NotWines(recorder.Stderr()), std::vector<std::string>{});
  }
  const std::string expected = ReadAll(out.string() + ".expected");
  ASSERT_FALSE(expected.empty()) << "nothing was recorded";
  EXPECT_NE(ReadAll(out).find("\nkey 39\n"), std::string::npos) << "the arrow keys were not recorded";
  EXPECT_NE(ReadAll(out).find("\nkey 80\n"), std::string::npos) << "the P key was not recorded";
  EXPECT_NE(ReadAll(out).find("\nclick Close\n"), std::string::npos) << "the click on the pause was not recorded";
  EXPECT_EQ(expected.substr(expected.size() - 6), "ended\n");

  const fs::path replayed = fs::path(dir) / "replayed.txt";
  ASSERT_EQ(Shell(std::string(QUORREL_SCRIPT) + " " + out.string() + " > " + replayed.string()), 0);
  const std::string got = ReadAll(replayed);
  EXPECT_EQ(got, expected) << "the replay went through other states than the session";

  // Watched in the windows of both, as the runner plays it.
  const Outcome runner = RunRunner(out.string(), dir);
  for (const bool under_wine : {true, false}) {
    const Outcome watched = RunWatch(out.string(), dir, under_wine);
    EXPECT_EQ(watched.status, 0) << (under_wine ? "quorrel-watch.exe" : "quorrel-watch") << ": " << watched.err;
    EXPECT_EQ(watched.out, expected) << (under_wine ? "quorrel-watch.exe" : "quorrel-watch");
    EXPECT_EQ(watched.err, runner.err);
    EXPECT_TRUE(watched.game_shown) << (under_wine ? "quorrel-watch.exe" : "quorrel-watch");
  }
  if (!HasFailure()) fs::remove_all(dir);
}

TEST(WineWatch, ASessionRecordedInTheDesktopGamePrintsWhatTheRunnerPrints) {
  char dir[] = "/tmp/quorrel-watch-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string rec = std::string(dir) + "/rec.txt";
  {
    XSession x;
    Child recorder({QUORREL_RECORD, rec}, x.ClientEnvironment());
    std::string failure;
    ASSERT_EQ(testkit::PlayShortDesktopSession(x, recorder, rec + ".expected", failure), 0) << failure;
  }
  const Outcome runner = RunRunner(rec, dir);
  ASSERT_EQ(runner.out, ReadAll(rec + ".expected"));
  const Outcome watched = RunWatch(rec, dir, true);
  EXPECT_EQ(watched.status, 0) << watched.err;
  EXPECT_EQ(watched.out, runner.out);
  EXPECT_EQ(watched.err, runner.err);
  EXPECT_TRUE(watched.game_shown);
  if (!HasFailure()) fs::remove_all(dir);
}

TEST(WineWatch, EveryScriptKeptAsDataPrintsWhatTheRunnerPrints) {
  char dir[] = "/tmp/quorrel-watch-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::vector<fs::path> scripts;
  for (const auto& e : fs::directory_iterator(QUORREL_SOURCE_DIR "tests/scripts"))
    if (e.path().extension() == ".txt") scripts.push_back(e.path());
  std::sort(scripts.begin(), scripts.end());
  ASSERT_FALSE(scripts.empty());
  for (const fs::path& script : scripts) {
    const Outcome runner = RunRunner(script.string(), dir);
    const Outcome watched = RunWatch(script.string(), dir, true);
    EXPECT_EQ(watched.status, runner.status) << script << ": " << watched.err;
    EXPECT_EQ(watched.out, runner.out) << script;
    EXPECT_EQ(watched.err, runner.err) << script;
    EXPECT_TRUE(watched.menu_shown) << script;
    if (runner.out.find("\"Open\":[]") != std::string::npos) {
      EXPECT_TRUE(watched.game_shown) << script;
    }
  }
  if (!HasFailure()) fs::remove_all(dir);
}

// How often `what` is in `text`.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A menu of quorrel-watch.exe other than `but`, clicked on its label so
// that it has the input focus (its first button has the keys then); 0 if
// none comes or it does not get the focus.
Window FocusedMenu(XSession& x, Window but = 0) {
  const int w = OuterW(geometry::Menu().width), h = OuterH(geometry::Menu().height);
  Window menu = 0;
  x.WaitFor([&] {
    const Window found = x.FindMapped("Quorrel", w, h);
    menu = found != but ? found : 0;
    return menu != 0;
  }, 60s);
  if (menu == 0) return 0;
  const geometry::Point label = geometry::Middle("frmMenu", "lblHiscore");
  ClickClient(x, menu, label.x, label.y);
  const bool focused = x.WaitFor([&] {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x.Dpy(), &focus, &revert);
    return focus == menu;
  }, 10s);
  return focused ? menu : 0;
}

// The player's keys reach it from a dialog too, not only from the game
// window: here from the menu, whose button has the focus, while the script
// has run out and the game is held there.
TEST(WineWatch, ThePlayersKeysReachItFromTheMenu) {
  char dir[] = "/tmp/quorrel-watch-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string script = std::string(dir) + "/menu.txt", out = std::string(dir) + "/watch.out";
  std::ofstream(script) << "dump\n";
  XSession x;
  Child watch({"/bin/sh", "-c", "exec setarch -R wine '" QUORREL_WATCH_EXE "' '" + script + "' > '" + out + "'"},
              wine::Environment(x));
  auto told = [&](const std::string& what, std::size_t times) {
    return x.WaitFor([&] { return Count(watch.Stderr(), what) >= times; }, 20s);
  };
  ASSERT_TRUE(told("the script has run out", 1)) << watch.Stderr();
  const Window menu = FocusedMenu(x);
  ASSERT_NE(menu, 0u) << "no menu with the input focus; stderr:\n" << watch.Stderr();
  TapKey(x, XK_s);
  EXPECT_TRUE(told("paused at tick 0", 1)) << watch.Stderr();
  TapKey(x, XK_4);
  EXPECT_TRUE(told("speed x4", 1)) << watch.Stderr();
  // R plays the script again on a fresh game, whose menu comes anew; Esc,
  // which the dialog manager would have taken, ends it.
  TapKey(x, XK_r);
  ASSERT_TRUE(told("starting again", 1)) << watch.Stderr();
  ASSERT_TRUE(told("the script has run out", 2)) << watch.Stderr();
  ASSERT_NE(FocusedMenu(x, menu), 0u) << watch.Stderr();
  TapKey(x, XK_Escape);
  EXPECT_EQ(watch.Wait(20s), 0) << watch.Stderr();
  EXPECT_EQ(Count(ReadAll(out), "\"Open\":[\"frmMenu\"]"), 2u) << ReadAll(out);
  wine::Prefix::WaitForWine();
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new wine::Prefix);
  return RUN_ALL_TESTS();
}
