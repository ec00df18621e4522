// One game tick, the real frmGameForm::tmrGameSpeed_Timer, delivered through the
// runtime's event delivery (forms::Runtime::DeliverTimer) as every runtime
// delivers it.
//
// The steady cases run on the headless runtime of quorrel-script: a program
// started by a script of one line, "click cmdGo", whose main loop ends at once
// on the end of the script, leaving the game in play with the timer running.
// Each iteration first puts back the state the previous tick changed (ball
// position and velocity, bat position and velocity, Visible and FillStyle of
// all 20 bricks: 46 plain field writes, included in the figure; BM_RestoreOnly
// measures them alone), then delivers one timer event. So every iteration is
// the same tick on the same state, with all 20 bricks standing.
//
// BM_TickLongPlay is the other kind of figure: a long run of plain play on a
// runtime that answers every dialog at once, the state carried on from tick
// to tick, with bricks breaking, levels clearing and lives being lost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <sstream>

#include "game/program.h"
#include "platform/headless/headless_runtime.h"
#include "script/script_driver.h"
#include "script/script_reader.h"
#include "testkit/answering_runtime.h"

namespace {

// The game of quorrel-script after "click cmdGo", in play.
struct HeadlessGame {
  headless::StringSource source{"click cmdGo\n"};
  headless::ScriptReader reader{source};
  std::ostringstream out;
  script::ScriptDriver driver{reader, out};
  headless::HeadlessRuntime rt{driver};
  Program p{rt};

  HeadlessGame() {
    try {
      p.Run();
    } catch (const script::ScriptEnd&) {
      // The script has run out: the menu is gone and the timer runs.
    }
  }
  bool InPlay() const {
    return p.frmGame.Loaded() && rt.OpenModals().empty() && !rt.Ending() &&
           p.frmGame.tmrGameSpeed.Enabled() == vb::True;
  }
};

// The state one tick starts from.
// What the tick must do from there, checked once before timing: which bricks
// it damages (at most two here, -1 for none) and the ball's vertical speed
// after it.
struct TickStart {
  double ball_left, ball_top;
  int ball_dx, ball_dy;
  int damaged[2];
  int dy_after;
};

// The ball rising into the bottom row: its top corners go into Bricks(13)
// (3000..4215 x 1440..1695), which is damaged once, and the ball bounces down.
constexpr TickStart kBrickHit{3107, 1700, -7, -200, {13, -1}, 200};
// The ball deep among the rows, rising: its top corners land in Bricks(8) of
// the top row and its bottom corners in Bricks(2) of the middle row; both are
// damaged and, the hits cancelling out, the ball flies on.
constexpr TickStart kAmongBricks{3100, 1300, -7, -200, {8, 2}, -200};
// The ball in the open between the bricks and the bat: no collision at all.
constexpr TickStart kOpenField{3107, 3000, -7, 200, {-1, -1}, 200};

void Restore(Program& p, const TickStart& s) {
  frmGameForm& g = p.frmGame;
  g.Ball.Left = s.ball_left;
  g.Ball.Top = s.ball_top;
  p.BallDX = s.ball_dx;
  p.BallDY = s.ball_dy;
  g.Bat.Left = 2711.25;
  p.BatDX = 0;
  for (int i = 0; i < frmGameForm::kBrickCount; ++i) {
    g.Bricks(i).Visible = vb::True;
    g.Bricks(i).FillStyle = forms::Shape::kDiagonalCross;
  }
}

void RunSteady(benchmark::State& state, const TickStart& start) {
  HeadlessGame game;
  if (!game.InPlay()) return state.SkipWithError("the game is not in play after \"click cmdGo\"");
  forms::Timer& timer = game.p.frmGame.tmrGameSpeed;
  Restore(game.p, start);
  game.rt.DeliverTimer(timer);
  for (int i = 0; i < frmGameForm::kBrickCount; ++i) {
    const bool damaged = i == start.damaged[0] || i == start.damaged[1];
    if (game.p.frmGame.Bricks(i).FillStyle != (damaged ? forms::Shape::kDownwardDiagonal : forms::Shape::kDiagonalCross))
      return state.SkipWithError("the tick did not damage the bricks it should");
  }
  if (game.p.BallDY != start.dy_after) return state.SkipWithError("the ball did not move as it should");
  for (auto _ : state) {
    Restore(game.p, start);
    game.rt.DeliverTimer(timer);
    benchmark::ClobberMemory();
  }
  // The tick must have stayed in play and left the bricks as it found them,
  // but for damage: no brick removed, so no level and no score change.
  if (!game.InPlay() || game.p.BricksLeft != 19 || game.p.Score != 0 || game.p.Lives != 3)
    state.SkipWithError("the steady tick changed the game beyond its restored state");
  state.SetItemsProcessed(state.iterations());
}

void BM_TickBrickHit(benchmark::State& state) { RunSteady(state, kBrickHit); }
void BM_TickAmongBricks(benchmark::State& state) { RunSteady(state, kAmongBricks); }
void BM_TickOpenField(benchmark::State& state) { RunSteady(state, kOpenField); }

// The restoring writes alone, to subtract from the figures above.
void BM_RestoreOnly(benchmark::State& state) {
  HeadlessGame game;
  for (auto _ : state) {
    Restore(game.p, kBrickHit);
    benchmark::ClobberMemory();
  }
}

// Plain play over a long run. Before each tick a perfect player puts the bat
// under the ball (one write of Bat.Left, while the ball comes down), at an
// offset from the bat's centre that changes on every bounce so the ball
// spreads over the bricks. Every 1000 levels the level number is put back to
// 1, since the level bonus (20 x level) would overflow at level 1639.
void BM_TickLongPlay(benchmark::State& state) {
  testkit::AnsweringRuntime rt;
  Program p(rt);
  p.Run();  // loads the game, answers the menu with "Go!", and returns
  frmGameForm& g = p.frmGame;
  const double field = g.Width();
  std::uint64_t rng = 12345;
  double offset = 0;
  int last_dy = 0;
  std::int64_t levels = 0, lives_lost = 0;
  for (auto _ : state) {
    const int dy = p.BallDY.value();
    if (dy > 0) {
      if (last_dy <= 0) {
        rng = rng * 6364136223846793005ull + 1442695040888963407ull;
        offset = (static_cast<double>(rng >> 40) / (1 << 24) - 0.5) * g.Bat.Width / 2;
      }
      const double left = g.Ball.Left + g.Ball.Width / 2 - g.Bat.Width / 2 + offset;
      g.Bat.Left = std::clamp(left, 1.0, field - g.Bat.Width - 1);
    }
    last_dy = dy;
    const int level = p.Level.value(), lives = p.Lives.value();
    rt.DeliverTimer(g.tmrGameSpeed);
    levels += p.Level.value() == level + 1;
    lives_lost += p.Lives.value() < lives;
    if (p.Level.value() >= 1000) p.Level = 1;
  }
  if (rt.Ending() || g.tmrGameSpeed.Enabled() != vb::True) state.SkipWithError("play stopped");
  state.SetItemsProcessed(state.iterations());
  state.counters["levels"] = static_cast<double>(levels);
  state.counters["lives_lost"] = static_cast<double>(lives_lost);
  state.counters["ticks_per_level"] = levels ? static_cast<double>(state.iterations()) / levels : 0;
}

BENCHMARK(BM_TickBrickHit);
BENCHMARK(BM_TickAmongBricks);
BENCHMARK(BM_TickOpenField);
BENCHMARK(BM_RestoreOnly);
BENCHMARK(BM_TickLongPlay);

}  // namespace

BENCHMARK_MAIN();
