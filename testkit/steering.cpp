/*
 * Works from the numbers in Play alone. Landing predicts where the ball comes down; Pushes tries
 * out key pushes on a copy of the bat's speed, taking each step with Pushed, until the speed suits
 * the target.
 */
#include "testkit/steering.h"

#include <algorithm>
#include <cmath>

#include "game/frmGame.h"

namespace testkit::steering {

namespace {
constexpr int kNearEnough = 25;  // a speed this close to the wanted one is left alone
constexpr double kGlide = 5;     // how far a pushed bat glides, in ticks of its speed
constexpr double kFastest = 540;
constexpr int kMostPushes = 4;
}  // namespace

double Landing(const Play& p) {
  const double now = p.ball.Left + p.ball.Width / 2;
  // This also keeps a zero speed out of the division below.
  if (p.ball_dy <= 0) return now;
  const double ticks = (p.bat.Top - (p.ball.Top + p.ball.Height)) / p.ball_dy;
  const double span = p.field_width - p.ball.Width;
  // The folded path repeats every 2 * span. With a span of 1000, a left edge at 1300 folds to 700,
  // and one at -200 becomes 1800, then 200.
  double x = std::fmod(p.ball.Left + p.ball_dx * std::max(ticks, 0.0), 2 * span);
  if (x < 0) x += 2 * span;
  if (x > span) x = 2 * span - x;
  return x + p.ball.Width / 2;
}

int Pushed(int bat_dx, int direction) {
  // Halves round to the even number in the default rounding mode: -45 pushed right becomes -22
  // before the impulse is added.
  if (bat_dx * direction < 0) bat_dx = static_cast<int>(std::nearbyint(bat_dx / 2.0));
  return bat_dx + frmGameForm::kBatImpulse * direction;
}

std::vector<int> Pushes(const Play& p, double target) {
  const double error = target - (p.bat.Left + p.bat.Width / 2);
  // An error of 1000 twips wants speed 200; one of 100 wants 20, too near a standing bat's 0 for a
  // push.
  const int want = static_cast<int>(std::clamp(error / kGlide, -kFastest, kFastest));
  std::vector<int> pushes;
  // The limit also ends the loop if pushes keep overshooting to either side in turn.
  for (int v = p.bat_dx; static_cast<int>(pushes.size()) < kMostPushes;) {
    constexpr int kTopSpeed = frmGameForm::kBatTopSpeed;
    const int direction = want > v + kNearEnough && v < kTopSpeed    ? 1
                          : want < v - kNearEnough && v > -kTopSpeed ? -1
                                                                     : 0;
    if (direction == 0) break;
    v = Pushed(v, direction);
    pushes.push_back(direction);
  }
  return pushes;
}

}  // namespace testkit::steering
