// The game's geometry before Xlib, whose True and False are macros.
#include "testkit/window_geometry.h"
#include "testkit/x/desktop_session.h"

#include <X11/keysym.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace testkit {

namespace {

using namespace std::chrono_literals;

// Waits for a mapped window of `size`; 0 if none comes.
Window WaitForWindow(XSession& x, geometry::Size size, Child& program) {
  Window found = 0;
  x.WaitFor([&] {
    // If several windows match, the one with the highest id wins, since the map is walked in
    // order.
    for (const auto& [id, client] : x.Clients())
      if (client.mapped && client.width == size.width && client.height == size.height) found = id;
    // A program that has exited ends the wait early, instead of using up the full timeout.
    return found != 0 || !program.Running();
  }, 20s);
  return found;
}

void ClickOn(XSession& x, Window w, geometry::Point at) {
  int left = 0, top = 0;
  // FakeClick takes screen coordinates, while `at` counts from the window's client area.
  x.RootPosition(w, left, top);
  x.FakeClick(left + at.x, top + at.y, 1);
}

void Tap(XSession& x, unsigned long keysym) {
  const unsigned key = x.KeycodeOf(keysym);
  x.FakeKey(key, true);
  // Without the release the key would stay down for the rest of the session.
  x.FakeKey(key, false);
}

// How many lines a file another process writes holds now.
std::size_t LinesIn(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Counting newlines leaves out a last line still being written. A file that cannot be opened yet
  // counts as 0.
  return static_cast<std::size_t>(
      std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

}  // namespace

int PlayShortDesktopSession(XSession& x, Child& program, const std::string& expected_file, std::string& failure) {
  auto fail = [&](const std::string& what) {
    failure = what + "; standard error:\n" + program.Stderr();
    return -1;
  };
  const Window menu = WaitForWindow(x, geometry::Menu(), program);
  if (menu == 0) return fail("no menu");
  ClickOn(x, menu, geometry::Middle("frmMenu", "cmdGo"));
  const Window game = WaitForWindow(x, geometry::Game(), program);
  if (game == 0) return fail("Go! showed no game window");
  auto wait_lines = [&](std::size_t n) {
    // The wait also ends when the program exits, so Running is asked again: true means that the
    // lines came and the program is still there.
    return x.WaitFor([&] { return LinesIn(expected_file) >= n || !program.Running(); }, 30s) && program.Running();
  };
  if (!wait_lines(20)) return fail("the game did not play");
  Tap(x, XK_Right);
  Tap(x, XK_Right);
  // The count is the file's total, so this waits for 20 lines beyond the first 20, not for 40
  // more.
  if (!wait_lines(40)) return fail("the game did not play on");
  Tap(x, XK_Left);
  Tap(x, XK_p);
  const Window pause = WaitForWindow(x, geometry::Pause(), program);
  if (pause == 0) return fail("P opened no pause window");
  ClickOn(x, pause, geometry::Middle("frmGamePaused", "Close"));
  // The total is taken once, after the click, and the wait is for 20 lines on top of it. A fixed
  // number might already have been passed before the pause.
  if (!wait_lines(LinesIn(expected_file) + 20)) return fail("the game did not go on after the pause");
  x.RequestClose(game);
  const int status = program.Wait(30s);
  // Wait gives -1 on a timeout, which is returned as it is. A program ended by a signal gives 128
  // plus the signal and leaves `failure` alone.
  if (status < 0) failure = "the close box did not end the program";
  return status;
}

}  // namespace testkit
