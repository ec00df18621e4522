// The real program, build/quorrel, on Wayland compositors: natively under
// sway (headless), which draws the windows' title bars, as a player would use
// it (the menu first, Go!, an arrow key, P and a click, the game window's
// close box), and through X under weston, which draws none.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "testkit/window_geometry.h"
#include "wayland_session.h"

namespace {

using namespace std::chrono_literals;
using View = WaylandSession::View;

constexpr auto kTimeout = 20s;
// Linux input event codes.
constexpr unsigned kKeyRight = 106, kKeyP = 25;

bool InCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

// Waits until `done` holds, reading the game's standard error meanwhile (the
// protocol log fills its pipe otherwise).
bool WaitFor(Child& game, const std::function<bool()>& done, std::chrono::milliseconds timeout = kTimeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    game.Stderr();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
}

// Qt's protocol log (WAYLAND_DEBUG=client) on standard error, split from
// whatever else the program printed there. libwayland stamps each line with
// milliseconds since an arbitrary start and names an object
// "xdg_toplevel@12"; newer ones (1.26) stamp it with the time of day and
// name it "xdg_toplevel#12":
//   [ 1234567.890]  -> xdg_toplevel@12.set_title("Quorrel")
//   [15:04:05.123456] {Default Queue}  -> xdg_toplevel#12.set_title("Quorrel")
struct Log {
  std::string protocol, other;
};
Log Split(const std::string& err) {
  static const std::regex protocol_line(R"(^\[ *[0-9:]+\.[0-9]+\] .*)");
  Log log;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);)
    (std::regex_match(line, protocol_line) ? log.protocol : log.other) += line + "\n";
  return log;
}

// The parent that the program last gave a toplevel titled `title`, named by
// the parent's size (its set_max_size arguments); "" for none.
std::string ParentOf(const std::string& protocol, const std::string& title) {
  static const std::regex created(R"(-> xdg_surface[@#][0-9]+\.get_toplevel\(new id xdg_toplevel[@#]([0-9]+)\))");
  static const std::regex request(R"(-> xdg_toplevel[@#]([0-9]+)\.(set_title|set_parent|set_max_size)\((.*)\))");
  struct Toplevel {
    std::string title, max_size;
    int parent = -1;
  };
  std::vector<Toplevel> toplevels;     // in the order they were made
  std::map<std::string, int> current;  // protocol id -> toplevel (ids are used again)
  std::istringstream in(protocol);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, created)) {
      current[m[1]] = static_cast<int>(toplevels.size());
      toplevels.emplace_back();
    } else if (std::regex_search(line, m, request) && current.count(m[1])) {
      Toplevel& t = toplevels[current[m[1]]];
      const std::string what = m[2], args = m[3];
      if (what == "set_title") t.title = args;
      if (what == "set_max_size") t.max_size = args;
      if (what == "set_parent") {
        const auto at = args.find_first_of("@#");
        t.parent = at == std::string::npos || !current.count(args.substr(at + 1)) ? -1 : current[args.substr(at + 1)];
      }
    }
  }
  for (auto t = toplevels.rbegin(); t != toplevels.rend(); ++t)
    if (t->title == "\"" + title + "\"") return t->parent < 0 ? "" : toplevels[t->parent].max_size;
  return "no toplevel titled " + title;
}

// The bat: the longest run of dark pixels across its middle row.
int BatLeft(const QImage& shot) {
  int best = -1, best_len = 0;
  for (int x = 0, run = 0; x < shot.width(); ++x) {
    run = shot.pixelColor(x, 340).lightness() < 64 ? run + 1 : 0;
    if (run > best_len) best_len = run, best = x - run + 1;
  }
  return best_len > 60 ? best : -1;
}

// Drawn: both dark text and a light background (the output around the
// windows is black).
bool Drawn(const QImage& shot) {
  bool dark = false, light = false;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const int l = shot.pixelColor(x, y).lightness();
      dark = dark || l < 64;
      light = light || l > 160;
    }
  return dark && light;
}

// The program's window with this title, once sway has put its title bar on
// it, it has been drawn and it stays where it is between two looks; `view`
// keeps the last look.
bool Settled(WaylandSession& wl, int pid, const std::string& title, std::optional<View>& view) {
  std::optional<View> now = wl.Titled(pid, title);
  const bool settled = now && view && now->title_bar && view->title_bar && now->content == view->content &&
                       Drawn(wl.Grab(now->content));
  view = now;
  return settled;
}

TEST(Wayland, PlaysNativelyUnderSway) {
  std::unique_ptr<WaylandSession> wl;
  try {
    wl = std::make_unique<WaylandSession>(QUORREL_WAYLAND_INPUT);
  } catch (const std::exception& e) {
    if (InCi()) FAIL() << "the compositor could not be started: " << e.what();
    GTEST_SKIP() << "the compositor could not be started: " << e.what();
  }
  // An X display is there too, as XWayland would give one: sway draws the
  // title bars, so the game runs natively all the same.
  XSession x;
  std::vector<std::string> env = wl->ClientEnvironment();
  env.push_back("DISPLAY=" + x.DisplayName());
  env.push_back("WAYLAND_DEBUG=client");
#ifdef QUORREL_SANITIZE
  // Qt's Wayland EGL integration loads Mesa's llvmpipe, which keeps an
  // allocation of LLVM's and is often unloaded before the leak check, which
  // can then name no library to suppress. The game's own code is checked for
  // leaks by the tests under X; here the other sanitizers still run.
  const char* asan = std::getenv("ASAN_OPTIONS");
  env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") + "detect_leaks=0");
#endif
  Child game({QUORREL_BINARY}, WithQuietLeakReport(env));
  const int pid = game.Pid();

  // The menu first, at its size, and nothing else of the program's.
  const int kMenuW = geometry::Menu().width, kMenuH = geometry::Menu().height;
  const int kGameW = geometry::Game().width, kGameH = geometry::Game().height;
  const int kPauseW = geometry::Pause().width, kPauseH = geometry::Pause().height;
  const geometry::Point go = geometry::Middle("frmMenu", "cmdGo");
  std::optional<View> menu;
  ASSERT_TRUE(WaitFor(game, [&] { return (menu = wl->Find(pid, "Quorrel", kMenuW, kMenuH)).has_value() || !game.Running(); }))
      << Split(game.Stderr()).other;
  ASSERT_TRUE(menu) << Split(game.Stderr()).other;
  int views = 0;
  for (const View& v : wl->Views()) views += v.pid == pid;
  EXPECT_EQ(views, 1);

  // Once drawn where it settled, the window takes input: Go!.
  ASSERT_TRUE(WaitFor(game, [&] { return Settled(*wl, pid, "Quorrel", menu); }));
  EXPECT_EQ(menu->content.size(), QSize(kMenuW, kMenuH));
  wl->Click(menu->content.x() + go.x, menu->content.y() + go.y);
  std::optional<View> field;
  ASSERT_TRUE(WaitFor(game, [&] { return (field = wl->Find(pid, "Quorrel", kGameW, kGameH)).has_value(); }))
      << Split(game.Stderr()).other;
  ASSERT_TRUE(WaitFor(game, [&] { return wl->Find(pid, "Quorrel", kMenuW, kMenuH) == std::nullopt; }));
  // The game window alone has the title now; wait until it has settled.
  field.reset();
  ASSERT_TRUE(WaitFor(game, [&] { return Settled(*wl, pid, "Quorrel", field); }));
  EXPECT_EQ(field->content.size(), QSize(kGameW, kGameH));

  // The right arrow pushes the bat to the right.
  int before = -1;
  ASSERT_TRUE(WaitFor(game, [&] { return (before = BatLeft(wl->Grab(field->content))) >= 0; }))
      << "no bat in the game window at " << field->content.x() << "," << field->content.y();
  for (int i = 0; i < 4; ++i) wl->Key(kKeyRight);
  EXPECT_TRUE(WaitFor(game, [&] { return BatLeft(wl->Grab(field->content)) > before + 10; }))
      << "the bat stayed at " << before;

  // P opens the pause window, transient for the game window; a click continues.
  wl->Key(kKeyP);
  // Sway gives a floating window at least 50 pixels of height (its
  // floating_minimum_size), so the pause window may be taller than it asks;
  // a click in the strip below the button's own height continues all the same.
  std::optional<View> pause;
  ASSERT_TRUE(WaitFor(game, [&] { return Settled(*wl, pid, "Game paused...", pause); })) << Split(game.Stderr()).other;
  EXPECT_EQ(pause->content.width(), kPauseW);
  EXPECT_GE(pause->content.height(), kPauseH);
  EXPECT_EQ(ParentOf(Split(game.Stderr()).protocol, "Game paused..."), std::to_string(kGameW) + ", " + std::to_string(kGameH));
  wl->Click(pause->content.x() + kPauseW / 2, pause->content.bottom() - 2);
  EXPECT_TRUE(WaitFor(game, [&] { return wl->Titled(pid, "Game paused...") == std::nullopt; }));
  // Play goes on: the ball moves.
  const QImage still = wl->Grab(field->content);
  EXPECT_TRUE(WaitFor(game, [&] { return wl->Grab(field->content) != still; }));

  // Closing the game window ends the program, with nothing on standard error
  // but the protocol log asked for.
  ASSERT_TRUE(wl->Command("[pid=" + std::to_string(pid) + "] kill"));
  int status = -1;
  WaitFor(game, [&] { return (status = game.Wait(0ms)) >= 0; });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Split(game.Stderr()).other, "");
  x.WaitFor([] { return false; }, 0ms);  // take in the last events
  EXPECT_TRUE(x.Clients().empty()) << "a window was made on the X display";
}

// Weston draws no title bars (it has no decoration protocol): with an X
// display there, the game runs through X, where the window manager draws
// the title bar with a close box only.
TEST(Wayland, RunsThroughXWhereTheCompositorDrawsNoTitleBars) {
  const std::string dir = std::filesystem::temp_directory_path() / "quorrel-weston-XXXXXX";
  std::string runtime = dir;
  ASSERT_NE(mkdtemp(runtime.data()), nullptr);
  auto weston = std::make_unique<Child>(std::vector<std::string>{"weston", "--backend=headless-backend.so", "--socket=wayland-test", "--width=1024", "--height=768",
                "--idle-time=0"},
               std::vector<std::string>{"XDG_RUNTIME_DIR=" + runtime, "WAYLAND_DISPLAY", "DISPLAY"});
  const bool up = WaitFor(*weston, [&] {
    return std::filesystem::exists(runtime + "/wayland-test") || !weston->Running();
  }) && weston->Running();
  if (!up) {
    const std::string why = weston->Stderr();
    weston.reset();
    std::filesystem::remove_all(runtime);
    if (InCi()) FAIL() << "weston could not be started: " << why;
    GTEST_SKIP() << "weston could not be started: " << why;
  }
  {
    XSession x;
    Child game({QUORREL_BINARY}, WithQuietLeakReport({"WAYLAND_DISPLAY=" + runtime + "/wayland-test",
                                                  "DISPLAY=" + x.DisplayName(), "QT_QPA_PLATFORM"}));
    Window menu = 0;
    const geometry::Size menu_size = geometry::Menu();
    EXPECT_TRUE(x.WaitFor([&] { return (menu = x.FindMapped("Quorrel", menu_size.width, menu_size.height)) != 0 || !game.Running(); },
                          kTimeout));
    ASSERT_NE(menu, 0u) << game.Stderr();
    x.RequestClose(menu);
    EXPECT_EQ(game.Wait(kTimeout), 0);
    EXPECT_EQ(game.Stderr(), "");
  }
  weston.reset();  // killed
  std::filesystem::remove_all(runtime);
}

}  // namespace
