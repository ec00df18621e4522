// How the Qt runtime's windows stand towards the window system: the dialogs'
// parent for stacking and the pause window's button at any window size, on
// the offscreen platform.
#include <gtest/gtest.h>

#include <QTest>
#include <QWindow>
#include <string>
#include <vector>

#include "session.h"
#include "testkit/window_geometry.h"

namespace {

// The last life goes with a score above the high score: the next tick opens
// the new-high-score window.
void LoseTheLastBallWithAHighScore(Session& s) {
  s.p.Lives = 1;
  s.p.Score = 200;
  LoseTheBall(s);
}

// One brick left, hit twice, and the ball on its way into it: the next tick
// clears the level.
void HitTheLastBrick(Session& s) {
  auto& g = s.p.frmGame;
  for (int i = 0; i < 20; ++i)
    if (i != 8) g.Bricks(i).Visible = vb::False;
  s.p.BricksLeft = 0;
  g.Bricks(8).FillStyle = 1;
  s.p.BallDX = 0;
  s.p.BallDY = -200;
  g.Ball.Left = 3100;
  g.Ball.Top = 1200;
}

QWindow* ParentOf(Session& s, const forms::Form& f) { return s.Win(f)->windowHandle()->transientParent(); }

// Every dialog shown over the game window has it as its parent, for the
// window manager's stacking; the start-up menu, shown before the game window,
// has none.
TEST(QtWindows, EveryDialogOverTheGameWindowHasItAsItsParent) {
  Session s;
  QWindow* game = nullptr;
  std::vector<std::pair<std::string, QWindow*>> seen;  // dialog, its parent
  s.MenuShown([&] {
    seen.emplace_back("start-up menu", ParentOf(s, s.p.frmMenu));
    s.Click(s.p.frmMenu, "cmdGo");
  });
  s.drive.When("the game window is shown", [&] { return s.Shown(s.p.frmGame); },
               [&] { game = s.Win(s.p.frmGame)->windowHandle(); s.Key(Qt::Key_P); });
  s.drive.When("the pause window is shown", [&] { return s.Shown(s.p.frmGamePaused); }, [&] {
    seen.emplace_back("pause", ParentOf(s, s.p.frmGamePaused));
    s.Click(s.p.frmGamePaused, "Close");
  });
  s.NextTick("play goes on", [&] { HitTheLastBrick(s); });
  s.drive.When("the level announcement is shown", [&] { return s.Shown(s.p.frmGamePaused); }, [&] {
    seen.emplace_back("level announcement", ParentOf(s, s.p.frmGamePaused));
    s.Click(s.p.frmGamePaused, "Close");
  });
  s.NextTick("the next level runs", [&] { LoseTheLastBallWithAHighScore(s); });
  s.drive.When("the new high score window is shown", [&] { return s.Shown(s.p.frmNewHiscore); }, [&] {
    seen.emplace_back("new high score", ParentOf(s, s.p.frmNewHiscore));
    s.Click(s.p.frmNewHiscore, "Command1");
  });
  s.MenuShown([&] {
    seen.emplace_back("menu after the game over", ParentOf(s, s.p.frmMenu));
    s.Click(s.p.frmMenu, "CmdQuit");
  });
  s.RunProgram();
  ASSERT_NE(game, nullptr);
  const std::vector<std::pair<std::string, QWindow*>> expected = {{"start-up menu", nullptr},
                                                                  {"pause", game},
                                                                  {"level announcement", game},
                                                                  {"new high score", game},
                                                                  {"menu after the game over", game}};
  EXPECT_EQ(seen, expected);
}

// A window manager may give the pause window more room than it asks for (a
// minimum window size); a click anywhere in it still continues.
TEST(QtWindows, AClickInTheStripBelowTheButtonOfAnEnlargedPauseWindowContinues) {
  // Sway gave it 50 pixels of height through XWayland.
  const QSize as_sway(geometry::Pause().width, 50);
  Session s;
  QSize enlarged;
  s.StartPlay();
  s.drive.Then("press P", [&] { s.Key(Qt::Key_P); });
  s.drive.When("the pause window is shown", [&] { return s.Shown(s.p.frmGamePaused); }, [&] {
    s.Win(s.p.frmGamePaused)->windowHandle()->resize(as_sway);
  });
  s.drive.When("the window has its new size", [&] { return s.Win(s.p.frmGamePaused)->height() == as_sway.height(); }, [&] {
    enlarged = s.Win(s.p.frmGamePaused)->size();
    QTest::mouseClick(s.Win(s.p.frmGamePaused)->windowHandle(), Qt::LeftButton, {}, QPoint(as_sway.width() - 7, as_sway.height() - 3));
  });
  s.drive.When("the game goes on", [&] { return !s.Shown(s.p.frmGamePaused); }, [&] {
    EXPECT_EQ(s.p.frmGame.tmrGameSpeed.Enabled(), vb::True);
  });
  s.CloseGameWindow();
  s.RunProgram();
  EXPECT_EQ(enlarged, as_sway);
}

}  // namespace
