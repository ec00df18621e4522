// The real program when its X server goes away under it: one line that says
// so, status 1, nothing else.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "testkit/window_geometry.h"
#include "testkit/x/x_session.h"

namespace {

using namespace std::chrono_literals;

// Qt's X11 platform reports the break and calls exit(); without more, the
// exit handlers then run into the dead connection in Xlib, which prints lines
// of its own and calls exit() again. The break is taken at each place the game
// may be when it comes: waiting in the menu, and playing, with the timer
// writing to the server every tick.
TEST(DisplayLoss, TheGameEndsWithOneLineAndStatusOne) {
  for (const bool playing : {false, true}) {
    SCOPED_TRACE(playing ? "playing" : "in the menu");
    XSession x;
    Child game({QUORREL_BINARY}, WithQuietLeakReport(x.ClientEnvironment()));
    Window menu = 0;
    ASSERT_TRUE(x.WaitFor([&] { return (menu = x.FindMapped("Quorrel", geometry::Menu().width,
                                                            geometry::Menu().height)) != 0; },
                          20s))
        << game.Stderr();
    if (playing) {
      const geometry::Point go = geometry::Middle("frmMenu", "cmdGo");
      ASSERT_EQ(x.Run({"xdotool", "mousemove", "--window", std::to_string(menu), std::to_string(go.x),
                       std::to_string(go.y), "click", "1"}),
                0);
      ASSERT_TRUE(x.WaitFor([&] { return x.FindMapped("Quorrel", geometry::Game().width, geometry::Game().height) != 0; },
                            20s))
          << game.Stderr();
    }
    x.KillServer();
    EXPECT_EQ(game.Wait(20s), 1);
    EXPECT_EQ(game.Stderr(), "quorrel: the connection to the display was lost\n");
  }
}

}  // namespace
