// The desktop game's timer, measured in the real event loop: the real game
// on the Qt runtime (its PreciseTimer, its windows, its painting) on a private
// Xvfb server with openbox. "Go!" is clicked, and every Timer event of the
// game's tick timer is stamped with the steady clock. A bot keeps the game in
// play: after each tick it puts the bat under the ball and stands the bricks
// up again, so no life is lost and no level ends; the game still moves and
// repaints the ball and bat on every tick. The interval is set to each value
// in turn; writing it restarts the schedule, and that moment starts the phase.
// Prints median, 95th and 99th percentile and worst of |period - interval|.
//
// With --keys, arrow keys are pressed through the X server about ten times a
// second meanwhile, as a player does: the timer's events then share the event
// loop with the keys'.
//
// Usage: timer_bench [--keys] [ticks per interval] [interval ms]...
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "game/program.h"
#include "platform/qt/qt_runtime.h"
#include "testkit/percentile.h"
#include "testkit/x/x_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using testkit::Percentile;

struct Phase {
  int interval_ms;
  std::vector<Clock::time_point> at;  // at[0]: the schedule's start
};

struct Options {
  bool keys = false;
  int ticks = 400;
  std::vector<int> intervals;
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  int first = 1;
  o.keys = argc > 1 && std::string(argv[1]) == "--keys";
  if (o.keys) ++first;
  if (argc > first) o.ticks = std::max(1, std::atoi(argv[first]));
  for (int i = first + 1; i < argc; ++i) o.intervals.push_back(std::max(1, std::atoi(argv[i])));
  // The first level's, the second's, and the shortest.
  if (o.intervals.empty())
    o.intervals = {frmGameForm::kStartIntervalMs, frmGameForm::kStartIntervalMs - frmGameForm::kIntervalStepMs,
                   frmGameForm::kIntervalFloorMs};
  return o;
}

// The bot, after each tick: every brick standing and unhurt again, the bat
// still under the ball, so that no life is lost and no level ends.
void KeepInPlay(Program& program) {
  frmGameForm& game = program.frmGame;
  for (int i = 0; i < frmGameForm::kBrickCount; ++i) {
    game.Bricks(vb::Int16(i)).Visible = vb::Int16(-1);  // (Xlib has a macro named True)
    game.Bricks(vb::Int16(i)).FillStyle = forms::Shape::kDiagonalCross;
  }
  program.BricksLeft = program.LastBrick;
  const double left = game.Ball.Left + game.Ball.Width / 2 - game.Bat.Width / 2;
  game.Bat.Left = static_cast<float>(std::clamp(left, 30.0, game.Width() - game.Bat.Width - 30.0));
  program.BatDX = 0;
}

// Wraps the game's tick: stamps every Timer event into the current phase,
// runs the tick and the bot, and moves on to the next interval (or ends the
// program) once a phase has its ticks. The first tick after "Go!" only
// starts the first phase.
void StampTicks(Program& program, const Options& o, std::vector<Phase>& phases) {
  frmGameForm& game = program.frmGame;
  game.tmrGameSpeed.Tick = [&program, &game, &o, &phases, started = false, tick = game.tmrGameSpeed.Tick]() mutable {
    const Clock::time_point now = Clock::now();
    if (!started) {
      started = true;
      game.tmrGameSpeed.Interval(o.intervals[0]);
      phases.push_back({o.intervals[0], {Clock::now()}});
      return;
    }
    phases.back().at.push_back(now);
    tick();
    KeepInPlay(program);
    if (static_cast<int>(phases.back().at.size()) > o.ticks) {
      if (phases.size() == o.intervals.size()) {
        game.Unload();
        return;
      }
      const int next = o.intervals[phases.size()];
      game.tmrGameSpeed.Interval(next);
      phases.push_back({next, {Clock::now()}});
    }
  };
}

// Arrow keys through the X server, one every 50 to 150 ms, until `done`.
std::thread PressArrowKeys(XSession& x, const std::atomic<bool>& done, int& presses) {
  return std::thread([&x, &done, &presses] {
    std::mt19937 random(1);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    while (!done) {
      x.Run({"xdotool", "key", random() % 2 == 0 ? "Left" : "Right"});
      ++presses;
      std::this_thread::sleep_for(std::chrono::milliseconds(50 + random() % 100));
    }
  });
}

void PrintPhase(const Phase& ph) {
  std::vector<double> error_ms, late_ms;
  for (std::size_t i = 1; i < ph.at.size(); ++i) {
    error_ms.push_back(
        std::abs(std::chrono::duration<double, std::milli>(ph.at[i] - ph.at[i - 1]).count() - ph.interval_ms));
    // How far behind the ideal schedule from the phase's start: a constant
    // wake-up latency, and any drift, show here and not in the periods.
    late_ms.push_back(std::chrono::duration<double, std::milli>(ph.at[i] - ph.at[0]).count() -
                      static_cast<double>(i) * ph.interval_ms);
  }
  if (error_ms.empty()) return;
  const double mean =
      std::chrono::duration<double, std::milli>(ph.at.back() - ph.at.front()).count() / static_cast<double>(error_ms.size());
  std::printf("timer at %2d ms, %zu periods: |period - interval| median %.4f ms, p95 %.4f ms, p99 %.4f ms, "
              "max %.4f ms; mean period %.5f ms; behind schedule median %.4f ms, last %.4f ms\n",
              ph.interval_ms, error_ms.size(), Percentile(error_ms, 0.5), Percentile(error_ms, 0.95),
              Percentile(error_ms, 0.99), Percentile(error_ms, 1), mean, Percentile(late_ms, 0.5), late_ms.back());
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);

  XSession x;
  setenv("DISPLAY", x.DisplayName().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  qtrt::QtRuntime rt;
  Program program(rt);

  std::vector<Phase> phases;
  StampTicks(program, options, phases);
  // "Go!" once the menu's modal loop runs.
  QTimer::singleShot(300, [&] { rt.Click(program.frmMenu.cmdGo); });
  std::atomic<bool> done = false;
  int presses = 0;
  std::thread player;
  if (options.keys) player = PressArrowKeys(x, done, presses);
  rt.Exec([&] { program.Run(); });
  done = true;
  if (player.joinable()) player.join();
  if (options.keys) std::printf("(%d arrow keys pressed meanwhile)\n", presses);

  for (const Phase& ph : phases) PrintPhase(ph);
  return phases.size() == options.intervals.size() ? 0 : 1;
}
