// The game's rules under test: the real game code on a small runtime of the
// test's own, so that a test delivers each timer and key event itself, with any
// shift state, and looks at the game from inside every modal window it opens.
//
// RulesGame starts the program as the real runtime does (Form_Load, NewGame,
// the menu) and presses "Go!". After that nothing happens until the test calls
// Tick() or Key(). A modal window that the game opens is handed to OnOpen, if
// set, while it is open; whatever OnOpen leaves open is then closed the way a
// player would, with the button that carries on (testkit/answering_runtime.h).
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "game/program.h"
#include "testkit/answering_runtime.h"

// Failure messages show a 16-bit game value as its number.
namespace vb {
inline void PrintTo(Int16 v, std::ostream* os) { *os << v.value(); }
}  // namespace vb

namespace rules {

// The playfield sizes that the rules work with.
inline constexpr double kFormWidth = 7230;     // frmGame.Width, the right wall
inline constexpr double kScoreBarHeight = 495;  // the top wall
inline constexpr double kBallSize = 255;
inline constexpr double kBatWidth = 1807.5;  // a new game's bat: 7230 / 4
inline constexpr double kBatHeight = 375;
inline constexpr double kBatTop = 4920;           // 5595 - 675
inline constexpr double kServeBallLeft = 3487.5;  // 7230 / 2 - 255 / 2
inline constexpr double kServeBallTop = 1800;
inline constexpr double kServeBatLeft = 2711.25;  // 7230 / 2 - 1807.5 / 2
struct RulesGame {
  RulesGame() {
    rt.Run(p.frmGame);
    rt.opened.clear();
    // Play has started: the timer runs and nothing is open.
    EXPECT_EQ(g.tmrGameSpeed.Enabled(), vb::True);
    EXPECT_TRUE(rt.OpenModals().empty());
  }
  RulesGame(const RulesGame&) = delete;
  RulesGame& operator=(const RulesGame&) = delete;

  // n Timer events of tmrGameSpeed, each dropped while the timer is stopped.
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) rt.DeliverTimer(g.tmrGameSpeed);
  }
  // One key press (or auto-repeat) on the game window.
  void Key(int code, int shift = 0) { rt.DeliverKeyDown(code, shift); }
  void OnOpen(std::function<void(forms::Form&)> f) { rt.on_open = std::move(f); }

  // Puts the ball so that the next tick's move by BallDX and BallDY brings its
  // top-left corner to (left, top), where CheckBricks and CheckWallsAndBat see it.
  void BallAtCheck(double left, double top) {
    g.Ball.Left = left - p.BallDX.value();
    g.Ball.Top = top - p.BallDY.value();
  }
  void SetVelocity(int dx, int dy) {
    p.BallDX = dx;
    p.BallDY = dy;
  }
  // Takes the listed bricks out, as if destroyed (BricksLeft is left alone).
  void HideBricks(const std::vector<int>& indices) {
    for (int i : indices) g.Bricks(i).Visible = vb::False;
  }
  // Every brick but `keep` destroyed, `keep` hit twice: its next hit is the
  // last brick of the level.
  void OneBrickLeft(int keep) {
    for (int i = 0; i < frmGameForm::kBrickCount; ++i)
      if (i != keep) g.Bricks(i).Visible = vb::False;
    g.Bricks(keep).FillStyle = forms::Shape::kTransparent;
    p.BricksLeft = 0;
  }

  int BatDX() const { return p.BatDX.value(); }
  int BallDX() const { return p.BallDX.value(); }
  int BallDY() const { return p.BallDY.value(); }
  double BallLeft() const { return g.Ball.Left; }
  double BallTop() const { return g.Ball.Top; }
  double BatLeft() const { return g.Bat.Left; }

  testkit::AnsweringRuntime rt;
  Program p{rt};
  frmGameForm& g = p.frmGame;
};

// A table row's name as a test name: letters and digits, the rest '_'.
inline std::string TestName(std::string s) {
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
}

}  // namespace rules
