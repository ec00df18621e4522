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
// session recorded by the Linux quorrel-record.
#include <gtest/gtest.h>

#include <QImage>
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testkit/window_geometry.h"
#include "testkit/x/desktop_session.h"
#include "testkit/x/probe.h"
#include "testkit/x/x_session.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The frame Wine draws itself around a tool window's client area at 96 dpi:
// the sides, and the small title bar above. The X window is the whole window.
constexpr int kFrameSide = 3, kFrameTop = 19, kFrameBottom = 3;
constexpr int OuterW(int client_w) { return client_w + 2 * kFrameSide; }
constexpr int OuterH(int client_h) { return client_h + kFrameTop + kFrameBottom; }

// Wine's own lines on standard error, none of them the program's: the
// launcher's note that this Wine has no 32-bit part, and the making of a
// fresh prefix.
bool IsWineLine(const std::string& line) {
  static const char* const kWine[] = {
      "it looks like wine32 is missing, you should install it.",
      "multiarch needs to be enabled first.  as root, please",
      "execute \"dpkg --add-architecture i386 && apt-get update &&",
      "apt-get install wine32:i386\"",
  };
  for (const char* w : kWine)
    if (line == w) return true;
  return line.rfind("wine: created the configuration directory", 0) == 0 ||
         (line.rfind("wine: configuration in", 0) == 0 && line.find("has been updated") != std::string::npos);
}

std::vector<std::string> NotWines(const std::string& err) {
  std::vector<std::string> lines;
  std::istringstream in(err);
  for (std::string l; std::getline(in, l);)
    if (!l.empty() && !IsWineLine(l)) lines.push_back(l);
  return lines;
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A Wine prefix for the tests of this process, made once (its first start
// takes seconds), and taken away at the end.
class WinePrefix : public ::testing::Environment {
 public:
  static std::string Path() { return path_; }
  void SetUp() override {
    char dir[] = "/tmp/quorrel-wine-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    path_ = std::string(dir) + "/prefix";
    ASSERT_EQ(Shell(std::string(kFixedLayout) + " env -u DISPLAY WINEPREFIX=" + path_ + " WINEDEBUG=-all WINEDLLOVERRIDES='" + kOverrides +
                  "' wineboot -i >/dev/null 2>&1 && WINEPREFIX=" + path_ + " wineserver -w"),
              0)
        << "wineboot could not make a prefix";
  }
  void TearDown() override {
    Shell("WINEPREFIX=" + path_ + " wineserver -k >/dev/null 2>&1");
    std::error_code ignored;
    fs::remove_all(fs::path(path_).parent_path(), ignored);
  }
  // Wine without address space randomisation: Debian's Wine has no preloader
  // to keep free the pages it maps at fixed addresses (cmake/wine.cmake).
  static constexpr const char* kFixedLayout = "setarch -R";
  // No Mono or Gecko to offer, and no desktop entries written outside the prefix.
  static constexpr const char* kOverrides = "mscoree,mshtml=;winemenubuilder.exe=d";

 private:
  static inline std::string path_;
};

std::vector<std::string> WineEnvironment(const XSession& x) {
  return x.ClientEnvironment({"WINEPREFIX=" + WinePrefix::Path(), "WINEDEBUG=-all",
                              std::string("WINEDLLOVERRIDES=") + WinePrefix::kOverrides});
}

// The client area of a Wine window as it shows on the screen.
QImage Client(XSession& x, Window w, int client_w, int client_h) {
  return x.Grab(w).copy(kFrameSide, kFrameTop, client_w, client_h);
}

void ClickClient(XSession& x, Window w, int cx, int cy) {
  int rx, ry;
  x.RootPosition(w, rx, ry);
  x.FakeClick(rx + kFrameSide + cx, ry + kFrameTop + cy, 1);
}

// A click on a window of the program once Wine has caught up with it. A
// window of Wine's can be mapped and drawn on the screen before Wine has
// handled what the window manager did on taking it in, and a click then is
// lost now and then (under load, about one in ten on the menu: the menu stays,
// no grab is held, a second click works). So first the window manager is let
// finish with everything sent to it, then the window is pinged: Wine answers
// from the window's own thread, in the order of the X events, so once it has
// answered it has handled every event the window had before the click. False,
// without clicking, when the window manager or the program does not answer.
bool ClickWhenTaken(XSession& x, Child& program, Window w, int cx, int cy) {
  if (!x.SyncWindowManager(60s) || !x.Ping(w, [&] { return program.Running(); }, 60s)) return false;
  ClickClient(x, w, cx, cy);
  return true;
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

// What a program printed on its two streams (Wine's own lines left out), how
// it ended, and which of the game's windows came on the screen meanwhile.
struct Outcome {
  std::string out, err;
  int status = -1;
  bool menu_shown = false, game_shown = false;
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

Outcome RunRunner(const std::string& script, const std::string& dir) {
  const std::string out = dir + "/runner.out", err = dir + "/runner.err";
  const int st = Shell(std::string(QUORREL_SCRIPT) + " '" + script + "' > '" + out + "' 2> '" + err + "'");
  return {ReadAll(out), ReadAll(err), WIFEXITED(st) ? WEXITSTATUS(st) : -1};
}

// quorrel-watch --check --speed 8 on a server of its own: the Windows one
// under Wine, or the Linux one.
Outcome RunWatch(const std::string& script, const std::string& dir, bool under_wine) {
  XSession x;
  const std::string out = dir + "/watch.out";
  const std::string program = under_wine ? "setarch -R wine '" QUORREL_WATCH_EXE "'" : "'" QUORREL_WATCH "'";
  Child watch({"/bin/sh", "-c", "exec " + program + " --check --speed 8 '" + script + "' > '" + out + "'"},
              under_wine ? WineEnvironment(x) : x.ClientEnvironment());
  Outcome run;
  x.WaitFor([&] { return !watch.Running(); }, 120s);
  x.SyncWindowManager(5s);
  const int frame_w = under_wine ? OuterW(0) : 0, frame_h = under_wine ? OuterH(0) : 0;
  for (const auto& [id, client] : x.Clients()) {
    if (!client.ever_mapped) continue;
    run.menu_shown |= client.width == geometry::Menu().width + frame_w && client.height == geometry::Menu().height + frame_h;
    run.game_shown |= client.width == geometry::Game().width + frame_w && client.height == geometry::Game().height + frame_h;
  }
  run.status = watch.Wait(1s);
  run.err = Joined(NotWines(watch.Stderr()));
  run.out = ReadAll(out);
  if (under_wine) Shell("WINEPREFIX=" + WinePrefix::Path() + " wineserver -w");
  return run;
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

  if (!ClickWhenTaken(x, program, menu, go.x, go.y)) {
    ADD_FAILURE() << "no answer from the window manager, or from Wine for the menu";
    return -1;
  }
  const Window game = probe::WaitForWindow(x, "Quorrel", OuterW(kGameW), OuterH(kGameH), 60s);
  EXPECT_NE(game, 0u) << "Go! showed no game window";
  if (game == 0) return -1;
  EXPECT_TRUE(x.WaitFor([&] { return x.FindMapped("Quorrel", OuterW(kMenuW), OuterH(kMenuH)) == 0; }, 10s));

  // The window manager gives a window that keeps out of the task bar no
  // focus of its own accord: the player clicks into it, in its middle, below
  // the bricks.
  if (!ClickWhenTaken(x, program, game, kGameW / 2, kGameH / 2)) {
    ADD_FAILURE() << "no answer from the window manager, or from Wine for the game window";
    return -1;
  }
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
  const Window pause = probe::WaitForWindow(x, "Game paused...", OuterW(kPauseW), OuterH(kPauseH), 60s);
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
  if (!ClickWhenTaken(x, program, pause, kPauseW / 4, kPauseH / 2)) {
    ADD_FAILURE() << "no answer from the window manager, or from Wine for the pause window";
    return -1;
  }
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
  Shell("WINEPREFIX=" + WinePrefix::Path() + " wineserver -w");
  return status;
}

TEST(WineWindow, MenuGoArrowPauseContinueAndCloseEndWithStatusZero) {
  XSession x;
  Child game({"setarch", "-R", "wine", QUORREL_EXE}, WineEnvironment(x));
  EXPECT_EQ(PlaySession(x, game), 0);
  EXPECT_EQ(NotWines(game.Stderr()), std::vector<std::string>{}) << "the program wrote to standard error";
}

TEST(WineWindow, ASessionRecordedThereReplaysOnLinuxToTheSameStates) {
  char dir[] = "/tmp/quorrel-record-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const fs::path out = fs::path(dir) / "session.txt";
  {
    XSession x;
    Child recorder({"setarch", "-R", "wine", QUORREL_RECORD_EXE, out.string()}, WineEnvironment(x));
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

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new WinePrefix);
  return RUN_ALL_TESTS();
}
