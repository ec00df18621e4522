// quorrel-watch --check on the real program under Xvfb and openbox: for every
// script kept as data and for a session just played in the desktop game and
// taken down by quorrel-record, it prints byte for byte what quorrel-script
// prints, on both streams, and ends with its status, with the game's windows
// on the screen meanwhile. And with the player's keys: a key pauses it and
// the close box ends it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testkit/window_geometry.h"
#include "testkit/x/desktop_session.h"
#include "testkit/x/x_session.h"
// After the harness, which includes Qt before Xlib.
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string FreshDir(const std::string& name) {
  const std::string dir = ::testing::TempDir() + "/watch-" + std::to_string(getpid()) + "-" + name;
  std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
  return dir;
}

std::vector<std::string> GoldenScripts() {
  std::vector<std::string> scripts;
  const std::string dir = QUORREL_SOURCE_DIR "tests/scripts/";
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::string name = e->d_name; name.ends_with(".txt")) scripts.push_back(dir + name);
    closedir(d);
  }
  std::sort(scripts.begin(), scripts.end());
  return scripts;
}

// What a program printed and how it ended.
struct Outcome {
  std::string out, err;
  int status = -1;
  bool menu_shown = false, game_shown = false;  // its windows on the screen
};

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// The program with its standard output into a file, on the session's server.
Outcome RunOn(XSession& x, const std::vector<std::string>& args, const std::string& out_file) {
  std::string command = "exec";
  for (const std::string& a : args) command += " " + Quoted(a);
  Child child({"/bin/sh", "-c", command + " > " + Quoted(out_file)}, WithQuietLeakReport(x.ClientEnvironment()));
  Outcome run;
  const geometry::Size menu = geometry::Menu(), game = geometry::Game();
  // The windows are followed while it plays, up to the events of its end.
  x.WaitFor([&] { return !child.Running(); }, 120s);
  x.SyncWindowManager(5s);
  for (const auto& [id, client] : x.Clients()) {
    if (!client.ever_mapped) continue;
    run.menu_shown |= client.width == menu.width && client.height == menu.height;
    run.game_shown |= client.width == game.width && client.height == game.height;
  }
  run.status = child.Wait(1s);
  run.err = child.Stderr();
  run.out = ReadFile(out_file);
  return run;
}

Outcome Runner(XSession& x, const std::string& script, const std::string& dir) {
  return RunOn(x, {QUORREL_SCRIPT, script}, dir + "/runner.out");
}

// On a fresh server each, so that the windows seen are this run's.
Outcome Watched(const std::string& script, const std::string& dir) {
  XSession x;
  return RunOn(x, {QUORREL_WATCH, "--check", "--speed", "8", script}, dir + "/watch.out");
}

void ExpectSameRun(const Outcome& watched, const Outcome& runner, const std::string& what) {
  EXPECT_EQ(watched.status, runner.status) << what << "\n" << watched.err;
  EXPECT_EQ(watched.out, runner.out) << what;
  EXPECT_EQ(watched.err, runner.err) << what;
}

TEST(WatchCheck, EveryScriptKeptAsDataPrintsWhatTheRunnerPrints) {
  const std::vector<std::string> scripts = GoldenScripts();
  ASSERT_FALSE(scripts.empty());
  const std::string dir = FreshDir("golden");
  XSession runner_x;
  for (const std::string& script : scripts) {
    const Outcome runner = Runner(runner_x, script, dir);
    ASSERT_EQ(runner.out, ReadFile(script.substr(0, script.size() - 4) + ".out")) << script;
    const Outcome watched = Watched(script, dir);
    ExpectSameRun(watched, runner, script);
    EXPECT_TRUE(watched.menu_shown) << script;
    // Past Go!, the game window is on the screen.
    if (runner.out.find("\"Open\":[]") != std::string::npos) {
      EXPECT_TRUE(watched.game_shown) << script;
    }
  }
}

TEST(WatchCheck, AFatalErrorOfTheGameEndsItAsTheRunnerIsEnded) {
  const std::string dir = FreshDir("fatal"), script = dir + "/fatal.txt";
  // -(-32768) does not fit: the left-wall bounce overflows.
  std::ofstream(script) << "click cmdGo\nset Ball.Left 100\nset BallDX -32768\ndump\ntick\ndump\n";
  XSession x;
  const Outcome runner = Runner(x, script, dir);
  ASSERT_EQ(runner.status, 3);
  ExpectSameRun(Watched(script, dir), runner, script);
}

// Waits for a mapped window of `size` other than `but`; 0 if none comes.
Window WaitForWindow(XSession& x, geometry::Size size, Child& program, Window but = 0) {
  Window found = 0;
  x.WaitFor([&] {
    for (const auto& [id, client] : x.Clients())
      if (client.mapped && id != but && client.width == size.width && client.height == size.height) found = id;
    return found != 0 || !program.Running();
  }, 20s);
  return found;
}

void Tap(XSession& x, unsigned long keysym) {
  const unsigned key = x.KeycodeOf(keysym);
  x.FakeKey(key, true);
  x.FakeKey(key, false);
}

TEST(WatchCheck, ASessionRecordedInTheDesktopGamePrintsWhatTheRunnerPrints) {
  const std::string dir = FreshDir("recorded"), rec = dir + "/rec.txt";
  {
    XSession x;
    Child recorder({QUORREL_RECORD, rec}, WithQuietLeakReport(x.ClientEnvironment()));
    std::string failure;
    ASSERT_EQ(testkit::PlayShortDesktopSession(x, recorder, rec + ".expected", failure), 0) << failure;
  }
  const std::string script = ReadFile(rec);
  ASSERT_NE(script.find("key 80"), std::string::npos) << script;
  ASSERT_NE(script.find("click Close"), std::string::npos) << script;

  XSession x;
  const Outcome runner = Runner(x, rec, dir);
  ASSERT_EQ(runner.out, ReadFile(rec + ".expected"));
  const Outcome watched = Watched(rec, dir);
  ExpectSameRun(watched, runner, rec);
  EXPECT_TRUE(watched.game_shown);
}

// The game window of a watch on `x`, once it has the input focus; 0 if not.
Window FocusedGameWindow(XSession& x, Child& watch) {
  const Window game = WaitForWindow(x, geometry::Game(), watch);
  if (game == 0) return 0;
  // The keys go where the input focus is: to the game window, once it has it.
  const bool focused = x.WaitFor([&] {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x.Dpy(), &focus, &revert);
    return focus == game;
  }, 10s);
  return focused ? game : 0;
}

// How often `what` is in `text`.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Watch, ThePlayersKeysAreItsControlsAndTheCloseBoxEndsIt) {
  const std::string dir = FreshDir("keys"), script = dir + "/long.txt", out = dir + "/watch.out";
  std::ofstream(script) << "dump\nclick cmdGo\ntick 100000\n";
  XSession x;
  Child watch({"/bin/sh", "-c", "exec " + Quoted(QUORREL_WATCH) + " " + Quoted(script) + " > " + Quoted(out)},
              WithQuietLeakReport(x.ClientEnvironment()));
  const Window game = FocusedGameWindow(x, watch);
  ASSERT_NE(game, 0u) << watch.Stderr();
  auto told = [&](const std::string& what, std::size_t times) {
    return x.WaitFor([&] { return Count(watch.Stderr(), what) >= times; }, 10s);
  };
  Tap(x, XK_space);
  ASSERT_TRUE(told("paused at tick", 1)) << watch.Stderr();
  Tap(x, XK_s);
  ASSERT_TRUE(told("paused at tick", 2)) << watch.Stderr();
  Tap(x, XK_4);
  ASSERT_TRUE(told("speed x4", 1)) << watch.Stderr();
  // The arrows are the player's, not the game's: nothing happens.
  Tap(x, XK_Right);
  // R plays the script again from its first line, on a fresh game.
  Tap(x, XK_r);
  ASSERT_TRUE(told("starting again", 1)) << watch.Stderr();
  const Window again = WaitForWindow(x, geometry::Game(), watch, game);
  ASSERT_NE(again, 0u) << watch.Stderr();
  x.RequestClose(again);
  EXPECT_EQ(watch.Wait(20s), 0) << watch.Stderr();
  EXPECT_EQ(Count(ReadFile(out), "\"Open\":[\"frmMenu\"]"), 2u) << ReadFile(out);
}

TEST(Watch, ItHoldsTheGameWhereTheScriptRanOutUntilTheCloseBox) {
  const std::string dir = FreshDir("ran-out"), script = dir + "/short.txt";
  std::ofstream(script) << "click cmdGo\ntick 3\n";
  XSession x;
  Child watch({QUORREL_WATCH, "--speed", "8", script}, WithQuietLeakReport(x.ClientEnvironment()));
  const Window game = WaitForWindow(x, geometry::Game(), watch);
  ASSERT_NE(game, 0u) << watch.Stderr();
  ASSERT_TRUE(x.WaitFor([&] { return Count(watch.Stderr(), "the script has run out at tick 3") == 1; }, 10s))
      << watch.Stderr();
  EXPECT_TRUE(watch.Running());
  EXPECT_NE(x.FindMapped(x.Title(game), geometry::Game().width, geometry::Game().height), 0u);
  x.RequestClose(game);
  EXPECT_EQ(watch.Wait(20s), 0) << watch.Stderr();
}

}  // namespace
