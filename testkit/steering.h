// Steering the bat under the ball, for the bots of the tests and benchmarks:
// where the ball will come down, and the arrow-key pushes that take the bat
// there. Written on plain numbers, so that a bot can read them from the
// program or from its dump line alike.
#pragma once

#include <vector>

#include "platform/forms.h"

namespace testkit::steering {

// What steering reads: twips, and twips per tick.
struct Play {
  double field_width;  // the game window's outer width, frmGame.Width
  forms::Box ball, bat;
  int ball_dx, ball_dy, bat_dx;
};

// Where the ball's centre will be across when its bottom reaches the bat's
// top, its path folded at the side walls; while it rises, where it is now.
double Landing(const Play& p);

// The bat's speed after one push of an arrow key (+1 right, -1 left): a push
// against the bat's course halves the speed first.
int Pushed(int bat_dx, int direction);

// The pushes (+1 right, -1 left; four at most) that bring the bat's speed to
// the one that takes its centre to `target`: a pushed bat glides about five
// times its speed. None when it is near enough already.
std::vector<int> Pushes(const Play& p, double target);

}  // namespace testkit::steering
