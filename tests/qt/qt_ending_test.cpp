// The end of the program on the Qt runtime while ticks wait in modal windows:
// a game over inside the new-high-score window or the level announcement
// opens the menu there, and Quit! ends the program. The tick that opened the
// outer window must not go on: its new game or its wall checks would now
// reach bricks beyond the array, a fatal error.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "session.h"

namespace {

struct Case {
  const char* name;
  forms::Form& (*outer)(Program&);                 // the window the first tick opens
  std::function<void(Session&)> open_outer;        // during play: make the next tick open it
};

}  // namespace

TEST(QtEnding, AnEndInsideAWindowOpenedInsideATickResumesNoTickOnTheStack) {
  const std::vector<Case> cases = {
      {"the new high score window", [](Program& p) -> forms::Form& { return p.frmNewHiscore; },
       [](Session& s) {
         s.p.Lives = 1;
         s.p.Score = 500;
         LoseTheBall(s);
       }},
      {"the level announcement", [](Program& p) -> forms::Form& { return p.frmGamePaused; },
       [](Session& s) {
         s.p.BricksLeft = 0;
         s.p.frmGame.Bricks(16).FillStyle = forms::Shape::kTransparent;  // hit twice: the next hit removes it
         s.p.BallDX = 0;
         s.p.BallDY = 0;
         s.p.frmGame.Ball.Left = 100;  // its bottom corners inside Bricks(16) only
         s.p.frmGame.Ball.Top = 900;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.rt.SetFatalHandler([](const std::string& message) {
      std::fprintf(stderr, "fatal error of the game after the end: %s\n", message.c_str());
      std::fflush(stderr);
      std::_Exit(3);
    });
    forms::Form& outer = c.outer(s.p);
    s.StartPlay();
    s.NextTick("play runs", [&] { c.open_outer(s); });
    s.drive.When("the first tick opens the outer window", [&] { return s.Shown(outer); }, [&] {
      // A second tick may run in there now, and loses the last ball.
      s.p.frmGame.InTick = vb::False;
      s.p.frmGame.tmrGameSpeed.Enabled(vb::True);
      s.p.Lives = 1;
      LoseTheBall(s);
    });
    s.MenuShown([&] {
      EXPECT_TRUE(s.Shown(outer));
      s.p.LastBrick = 25;
      s.p.Lives = 1;
      LoseTheBall(s);
      s.Click(s.p.frmMenu, "CmdQuit");
    });
    s.RunProgram();
    EXPECT_TRUE(s.rt.Ending());
    EXPECT_FALSE(s.p.frmGame.Loaded());
    EXPECT_TRUE(s.rt.OpenModals().empty());
    EXPECT_FALSE(s.Shown(outer));
    EXPECT_EQ(s.p.BricksLeft, 19);  // a new game would have set 25
    EXPECT_EQ(s.p.Lives, 1);        // the wall check would have lost it
  }
}

// The game window unloaded by a call from outside any event the runtime
// delivered (as a test does when a step never comes): the program ends and
// Run returns, though no further event comes to wake its loop.
TEST(QtEnding, AnEndReachedOutsideADeliveredEventEndsTheMainLoop) {
  Session s;
  s.StartPlay();
  s.drive.Then("unload the game window from outside an event", [&] { s.p.frmGame.Unload(); });
  s.RunProgram();
  EXPECT_TRUE(s.rt.Ending());
  EXPECT_FALSE(s.Shown(s.p.frmGame));
}
