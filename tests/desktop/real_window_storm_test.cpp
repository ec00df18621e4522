// The real program on a private X server, under a storm of input: random
// keys (every key code, with modifiers and auto-repeat) and clicks at random
// points of whatever windows it has open, for a bounded time. It must answer
// the window manager's ping after every burst, end with status 0 whenever
// the storm happens to quit it, and afterwards still play: Go!, P and the
// pause window, Continue..., a game window that repaints, and status 0 at
// the end. And one run under valgrind's memcheck, from start-up to Quit!.
#include <gtest/gtest.h>

#include <QImage>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/window_geometry.h"
#include "testkit/x/x_session.h"

namespace {

using namespace std::chrono_literals;

// The windows of the program, told apart by their client sizes in pixels.
enum class Kind { Menu, Game, Pause, HighScore };
struct Look {
  Kind kind;
  int width, height;
};
constexpr auto kStormTime = 20s;
// A program that takes longer than this to answer is taken to hang.
constexpr auto kAnswerTimeout = 20s;

struct Open {
  Window id;
  Kind kind;
  int width, height;
};

class WindowsOfTheGame : public ::testing::Test {
 protected:
  // openbox's own handling of a press in a client window freezes the
  // pointer until openbox lets the press go on; under the storm's clicks it
  // once in a while never did, and every later click waited behind it (the
  // server listed openbox's grab of the game window, frozen). That is the
  // window manager's, not the game's: the storm's window manager leaves the
  // clients' windows alone.
  XSession x{XSession::OpenboxConfigWithoutClickFocus()};

  const Look kLooks[4] = {{Kind::Menu, geometry::Menu().width, geometry::Menu().height},
                          {Kind::Game, geometry::Game().width, geometry::Game().height},
                          {Kind::Pause, geometry::Pause().width, geometry::Pause().height},
                          {Kind::HighScore, geometry::HighScore().width, geometry::HighScore().height}};
  // Buttons' middles, in pixels of their windows.
  const geometry::Point kGo = geometry::Middle("frmMenu", "cmdGo");
  const geometry::Point kQuit = geometry::Middle("frmMenu", "CmdQuit");
  const geometry::Point kOkay = geometry::Middle("frmNewHiscore", "Command1");
  const geometry::Point kContinue = geometry::Middle("frmGamePaused", "Close");

  std::vector<Open> Windows() {
    x.WaitFor([] { return true; }, 0ms);  // take in what has happened
    std::vector<Open> open;
    for (const auto& [id, c] : x.Clients()) {
      if (!c.mapped) continue;
      for (const Look& l : kLooks)
        if (c.width == l.width && c.height == l.height) open.push_back({id, l.kind, l.width, l.height});
    }
    return open;
  }
  static const Open* Find(const std::vector<Open>& open, Kind k) {
    for (const Open& o : open)
      if (o.kind == k) return &o;
    return nullptr;
  }
  static std::string Names(const std::vector<Open>& open) {
    static const char* const kNames[] = {"menu", "game", "pause", "high-score"};
    std::string s;
    for (const Open& o : open) s += std::string(kNames[static_cast<int>(o.kind)]) + " ";
    return s;
  }
  void ClickIn(const Open& o, int px, int py, unsigned button = 1) {
    int left, top;
    x.RootPosition(o.id, left, top);
    x.FakeClick(left + px, top + py, button);
  }
  void Press(unsigned keycode) {
    x.FakeKey(keycode, true);
    x.FakeKey(keycode, false);
  }
  void Focus(const Open& o) {
    ASSERT_EQ(x.Run({"xdotool", "windowactivate", "--sync", std::to_string(o.id)}), 0);
  }
  // Waits until the set of open windows differs from `before`.
  bool WindowsChangeFrom(const std::string& before, Child& game) {
    return x.WaitFor([&] { return Names(Windows()) != before || !game.Running(); }, kAnswerTimeout);
  }
  bool WaitForWindow(Kind k, Child& game, std::chrono::milliseconds timeout = kAnswerTimeout) {
    return x.WaitFor([&] { return Find(Windows(), k) != nullptr || !game.Running(); }, timeout) &&
           Find(Windows(), k) != nullptr;
  }
  // The game window, once it has repainted on its own: a later picture of it
  // differs from an earlier one. False as soon as it is no longer shown.
  bool Repaints(const Open& game_window) {
    const QImage first = x.Grab(game_window.id);
    bool changed = false;
    x.WaitFor(
        [&] {
          const auto c = x.Clients().find(game_window.id);
          return c == x.Clients().end() || !c->second.mapped || (changed = x.Grab(game_window.id) != first);
        },
        kAnswerTimeout);
    return !first.isNull() && changed;
  }
};

TEST_F(WindowsOfTheGame, StaysResponsiveAndPlayableThroughAStormOfKeysAndClicks) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("storm seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  auto chance = [&](double p) { return std::uniform_real_distribution<>(0, 1)(rng) < p; };
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<>(lo, hi)(rng); };
  const unsigned modifiers[] = {x.KeycodeOf(XK_Shift_L), x.KeycodeOf(XK_Control_L), x.KeycodeOf(XK_Alt_L)};

  auto start = [&] {
    return std::make_unique<Child>(std::vector<std::string>{QUORREL_BINARY},
                                   WithQuietLeakReport(x.ClientEnvironment()));
  };
  std::unique_ptr<Child> game = start();
  // Every end of the program the storm brings about (Quit!, as it happens)
  // must be a clean one; the storm then starts the program again.
  auto ended_cleanly = [&] {
    const int status = game->Wait(kAnswerTimeout);
    EXPECT_EQ(status, 0) << game->Stderr();
    EXPECT_EQ(game->Stderr(), "");
    return status == 0;
  };

  long presses = 0, repeats = 0, clicks = 0, runs = 1;
  const auto stop = std::chrono::steady_clock::now() + kStormTime;
  while (std::chrono::steady_clock::now() < stop) {
    if (!game->Running()) {
      ASSERT_TRUE(ended_cleanly());
      game = start();
      ++runs;
    }
    std::vector<Open> open = Windows();
    if (open.empty()) {
      ASSERT_TRUE(x.WaitFor([&] { return !Windows().empty() || !game->Running(); }, kAnswerTimeout))
          << "no window of the game comes up";
      continue;
    }
    for (int i = 0; i < 16; ++i) {
      const Open& o = open[static_cast<std::size_t>(pick(0, static_cast<int>(open.size()) - 1))];
      if (chance(0.3)) {
        ClickIn(o, pick(0, o.width - 1), pick(0, o.height - 1), chance(0.8) ? 1 : static_cast<unsigned>(pick(2, 3)));
        ++clicks;
        continue;
      }
      if (chance(0.2)) XSetInputFocus(x.Dpy(), o.id, RevertToParent, CurrentTime);
      std::vector<unsigned> held;
      for (unsigned m : modifiers)
        if (chance(0.15)) held.push_back(m);
      for (unsigned m : held) x.FakeKey(m, true);
      const auto key = static_cast<unsigned>(pick(8, 255));
      // Pressed again while down, the key auto-repeats.
      const int times = chance(0.2) ? pick(2, 8) : 1;
      for (int t = 0; t < times; ++t) x.FakeKey(key, true);
      x.FakeKey(key, false);
      for (auto m = held.rbegin(); m != held.rend(); ++m) x.FakeKey(*m, false);
      presses += times;
      repeats += times - 1;
    }
    const Open& asked = open.front();
    ASSERT_TRUE(x.Ping(asked.id, [&] { return game->Running(); }, kAnswerTimeout) || !game->Running())
        << "the game does not answer; windows open: " << Names(open);
    ASSERT_TRUE(x.SyncWindowManager(kAnswerTimeout)) << "the window manager does not answer";
  }
  std::printf("keyboard after the storm: %s\n", x.KeyboardState().c_str());
  x.ResetKeyboard();
  std::printf("storm: %ld key presses (%ld of them auto-repeats), %ld clicks, %ld runs of the program, seed %u\n",
              presses, repeats, clicks, runs, seed);

  // After the storm: from wherever it left the game, on to play, and P. The
  // storm may have left the last ball on its way out, so a game over can
  // come before the pause window: then on to play again.
  auto reach_play = [&] {
    for (int step = 0; step < 12; ++step) {
      if (!game->Running()) {
        ASSERT_TRUE(ended_cleanly());
        game = start();
        ASSERT_TRUE(WaitForWindow(Kind::Menu, *game));
      }
      const std::vector<Open> open = Windows();
      const std::string before = Names(open);
      if (const Open* h = Find(open, Kind::HighScore)) {
        ClickIn(*h, kOkay.x, kOkay.y);
      } else if (const Open* p = Find(open, Kind::Pause)) {
        ClickIn(*p, kContinue.x, kContinue.y);
      } else if (const Open* m = Find(open, Kind::Menu)) {
        ClickIn(*m, kGo.x, kGo.y);
      } else if (Find(open, Kind::Game) != nullptr) {
        return;
      }
      ASSERT_TRUE(WindowsChangeFrom(before, *game)) << "nothing answers the click; windows open: " << before;
    }
  };
  // What is open, by title, for the failure messages; and whether some
  // client holds the pointer grabbed (a popup, say), which would take the
  // clicks.
  auto describe = [&] {
    std::string t;
    for (const Open& o : Windows()) {
      char id[24];
      std::snprintf(id, sizeof id, " %#lx ", o.id);
      t += "\"" + x.Title(o.id) + "\"" + id;
    }
    const Window root = DefaultRootWindow(x.Dpy());
    const int grab = XGrabPointer(x.Dpy(), root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, 0, 0,
                                  CurrentTime);
    if (grab == GrabSuccess) XUngrabPointer(x.Dpy(), CurrentTime);
    const int keyboard_grab = XGrabKeyboard(x.Dpy(), root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (keyboard_grab == GrabSuccess) XUngrabKeyboard(x.Dpy(), CurrentTime);
    Window r, c;
    int rx, ry, wx, wy;
    unsigned mask = 0;
    XQueryPointer(x.Dpy(), root, &r, &c, &rx, &ry, &wx, &wy, &mask);
    XSync(x.Dpy(), False);
    t += game->Running() ? "(running" : "(ended";
    t += grab == AlreadyGrabbed ? ", pointer grabbed" : "";
    t += keyboard_grab == AlreadyGrabbed ? ", keyboard grabbed" : "";
    if (grab == AlreadyGrabbed || keyboard_grab == AlreadyGrabbed) t += ", the server's grabs:\n" + x.ActiveGrabs();
    if ((mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask)) != 0)
      t += ", buttons held " + std::to_string(mask >> 8 & 0x1f);
    // Windows the window manager does not manage (menus, tool tips) shown.
    Window root_back, parent, *children = nullptr;
    unsigned n = 0;
    if (XQueryTree(x.Dpy(), DefaultRootWindow(x.Dpy()), &root_back, &parent, &children, &n)) {
      for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(x.Dpy(), children[i], &a) && a.override_redirect && a.map_state == IsViewable &&
            a.width > 1)
          t += ", unmanaged " + std::to_string(a.width) + "x" + std::to_string(a.height) + " \"" +
               x.Title(children[i]) + "\"";
      }
      if (children != nullptr) XFree(children);
    }
    return t + ")";
  };
  // P, the pause window, Continue... and the game window repainting. Where
  // the storm left the last ball on its way out, the game can be over before
  // the pause window comes, or just after Continue...: then on to play again.
  Open field{};
  bool played_on = false;
  for (int attempt = 0; attempt < 5 && !played_on; ++attempt) {
    reach_play();
    if (HasFatalFailure()) return;
    const std::vector<Open> open = Windows();
    ASSERT_EQ(Names(open), "game ");
    field = open.front();
    Focus(field);
    Press(x.KeycodeOf(XK_p));
    ASSERT_TRUE(WindowsChangeFrom("game ", *game)) << "P opens nothing; " << x.KeyboardState() << "\n"
                                                   << game->Stderr();
    const std::vector<Open> now = Windows();
    const Open* pause = Find(now, Kind::Pause);
    if (pause == nullptr) continue;
    EXPECT_EQ(x.Title(pause->id), "Game paused...");
    ClickIn(*pause, kContinue.x, kContinue.y);
    ASSERT_TRUE(x.WaitFor([&] { return Find(Windows(), Kind::Pause) == nullptr; }, kAnswerTimeout)) << describe();
    played_on = Repaints(field);
    ASSERT_TRUE(played_on || Find(Windows(), Kind::Game) == nullptr)
        << "the game window stands still after Continue...; " << describe();
  }
  ASSERT_TRUE(played_on) << "no play after Continue... in five games; " << describe();

  x.RequestClose(field.id);
  EXPECT_EQ(game->Wait(kAnswerTimeout), 0) << describe();
  EXPECT_EQ(game->Stderr(), "");
}

// What a memcheck log says: its error summary, the "definitely lost" line,
// the invalid reads, writes and frees, and the leak records of the game's own
// allocations.
struct MemcheckLog {
  std::string summary, lost, leaks_in_game;
  long invalid = 0;
};

// A leak is the game's when the first frame past the allocator and the C and
// C++ runtimes is in the game's own sources (under `source_dir`).
bool AllocatedByGame(const std::string& record, const std::string& source_dir) {
  std::istringstream frames(record);
  std::string f;
  std::getline(frames, f);  // the heading
  while (std::getline(frames, f)) {
    if (f.find("vgpreload") != std::string::npos || f.find("/libstdc++") != std::string::npos ||
        f.find("/libc.so") != std::string::npos)
      continue;
    return f.find(source_dir) != std::string::npos;
  }
  return false;
}

MemcheckLog ReadMemcheckLog(std::istream& in, const std::string& source_dir) {
  MemcheckLog m;
  std::string line, leak;
  bool in_leak = false;
  while (std::getline(in, line)) {
    const auto body = line.find("== ");
    const std::string text = body == std::string::npos ? line : line.substr(body + 3);
    if (text.find("Invalid read") != std::string::npos || text.find("Invalid write") != std::string::npos ||
        text.find("Invalid free") != std::string::npos)
      ++m.invalid;
    if (text.rfind("ERROR SUMMARY:", 0) == 0) m.summary = text;
    if (text.find("definitely lost:") != std::string::npos) m.lost = text;
    if (text.find("are definitely lost in loss record") != std::string::npos) {
      in_leak = true;
      leak = text + "\n";
      continue;
    }
    if (in_leak) {
      if (text.empty()) {
        in_leak = false;
        if (AllocatedByGame(leak, source_dir)) m.leaks_in_game += leak;
      } else {
        leak += text + "\n";
      }
    }
  }
  return m;
}

TEST(MemcheckLog, CountsInvalidAccessesAndKeepsOnlyTheGamesOwnLeaks) {
  std::istringstream log(
      "==12== Invalid read of size 4\n"
      "==12==    at 0x1: f (/src/game/frmGame.cpp:10)\n"
      "==12== \n"
      "==12== 8 bytes in 1 blocks are definitely lost in loss record 1 of 2\n"
      "==12==    at 0x2: malloc (vgpreload_memcheck-amd64-linux.so)\n"
      "==12==    by 0x3: QObject::QObject (/usr/lib/libQt6Core.so.6)\n"
      "==12==    by 0x4: frmGame::frmGame (/src/game/frmGame.cpp:50)\n"
      "==12== \n"
      "==12== 16 bytes in 1 blocks are definitely lost in loss record 2 of 2\n"
      "==12==    at 0x2: operator new (vgpreload_memcheck-amd64-linux.so)\n"
      "==12==    by 0x5: std::string (/usr/lib/libstdc++.so.6)\n"
      "==12==    by 0x6: frmMenu::frmMenu (/src/dialogs/frmMenu.cpp:7)\n"
      "==12== \n"
      "==12==    definitely lost: 24 bytes in 2 blocks\n"
      "==12== Invalid write of size 1\n"
      "==12== Invalid free() / delete / delete[] / realloc()\n"
      "==12== ERROR SUMMARY: 5 errors from 5 contexts\n");
  const MemcheckLog m = ReadMemcheckLog(log, "/src/");
  EXPECT_EQ(m.invalid, 3);
  EXPECT_EQ(m.summary, "ERROR SUMMARY: 5 errors from 5 contexts");
  EXPECT_EQ(m.lost, "   definitely lost: 24 bytes in 2 blocks");
  EXPECT_EQ(m.leaks_in_game,
            "16 bytes in 1 blocks are definitely lost in loss record 2 of 2\n"
            "   at 0x2: operator new (vgpreload_memcheck-amd64-linux.so)\n"
            "   by 0x5: std::string (/usr/lib/libstdc++.so.6)\n"
            "   by 0x6: frmMenu::frmMenu (/src/dialogs/frmMenu.cpp:7)\n")
      << "the first leak's first frame past the allocator is Qt's, not the game's";
}

// Valgrind's memcheck on the real program: start-up, Go!, some play, P,
// Continue..., then the bat held against the left wall until the last ball
// is lost, and Quit! in the menu that follows. No invalid read or write
// anywhere, and nothing definitely lost that was allocated by the game's
// own code.
TEST_F(WindowsOfTheGame, UnderValgrindFromStartUpToQuit) {
#ifdef QUORREL_SANITIZE
  GTEST_SKIP() << "a sanitizer build does not run under valgrind";
#endif
  constexpr auto kSlow = 120s;  // everything is many times slower under memcheck
  const std::string logs = ::testing::TempDir() + "/quorrel-valgrind.%p.log";
  Child game({"valgrind", "--tool=memcheck", "--leak-check=full", "--show-leak-kinds=definite",
              "--child-silent-after-fork=yes", "--num-callers=40", "--fullpath-after=", "--log-file=" + logs,
              QUORREL_BINARY},
             x.ClientEnvironment());
  ASSERT_TRUE(WaitForWindow(Kind::Menu, game, kSlow)) << game.Stderr();
  ClickIn(*Find(Windows(), Kind::Menu), kGo.x, kGo.y);
  ASSERT_TRUE(WaitForWindow(Kind::Game, game, kSlow));
  const Open field = *Find(Windows(), Kind::Game);

  // Some play: the picture changes again and again.
  for (int frame = 0; frame < 20; ++frame) ASSERT_TRUE(Repaints(field)) << "frame " << frame;
  Focus(field);
  Press(x.KeycodeOf(XK_p));
  ASSERT_TRUE(WaitForWindow(Kind::Pause, game, kSlow));
  ClickIn(*Find(Windows(), Kind::Pause), kContinue.x, kContinue.y);
  ASSERT_TRUE(x.WaitFor([&] { return Find(Windows(), Kind::Pause) == nullptr; }, kSlow));

  // Lose the game: the bat pushed left at every turn misses the balls served
  // from the middle.
  Focus(field);
  const unsigned left = x.KeycodeOf(XK_Left);
  ASSERT_TRUE(x.WaitFor(
      [&] {
        const auto open = Windows();
        if (Find(open, Kind::Menu) != nullptr || !game.Running()) return true;
        if (const Open* h = Find(open, Kind::HighScore)) {
          ClickIn(*h, kOkay.x, kOkay.y);
        } else {
          Press(left);
          x.Ping(field.id, [&] { return game.Running(); }, kSlow);
        }
        return false;
      },
      kSlow * 3))
      << "the game never ended";
  ASSERT_TRUE(WaitForWindow(Kind::Menu, game, kSlow));
  ClickIn(*Find(Windows(), Kind::Menu), kQuit.x, kQuit.y);
  EXPECT_EQ(game.Wait(kSlow), 0) << game.Stderr();

  // valgrind runs the program in its own process: the log of that pid.
  const std::string log = ::testing::TempDir() + "/quorrel-valgrind." + std::to_string(game.Pid()) + ".log";
  std::ifstream in(log);
  ASSERT_TRUE(in) << "no valgrind log " << log;
  const MemcheckLog m = ReadMemcheckLog(in, QUORREL_SOURCE_DIR);
  const std::string &summary = m.summary, &lost = m.lost;
  std::printf("valgrind: %s; %s\n", summary.c_str(), lost.c_str());
  EXPECT_FALSE(summary.empty()) << "valgrind did not finish its log";
  EXPECT_EQ(m.invalid, 0) << "see " << log;
  EXPECT_EQ(m.leaks_in_game, "");
}

}  // namespace
