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
#include "testing/percentile.h"
#include "testing/x/x_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using support::Percentile;

struct Phase {
  int interval_ms;
  std::vector<Clock::time_point> at;  // at[0]: the schedule's start
};

}  // namespace

int main(int argc, char** argv) {
  int ticks = 400;
  std::vector<int> intervals;
  int first = 1;
  const bool keys = argc > 1 && std::string(argv[1]) == "--keys";
  if (keys) ++first;
  if (argc > first) ticks = std::max(1, std::atoi(argv[first]));
  for (int i = first + 1; i < argc; ++i) intervals.push_back(std::max(1, std::atoi(argv[i])));
  if (intervals.empty()) intervals = {60, 58, 16};

  XSession x;
  setenv("DISPLAY", x.DisplayName().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  qtrt::QtRuntime rt;
  Program program(rt);
  frmGame& game = program.frmGame;

  std::vector<Phase> phases;
  bool started = false;
  const std::function<void()> tick = game.tmrGameSpeed.Tick;
  game.tmrGameSpeed.Tick = [&] {
    const Clock::time_point now = Clock::now();
    if (!started) {  // the first tick after "Go!": start the first phase here
      started = true;
      game.tmrGameSpeed.Interval(intervals[0]);
      phases.push_back({intervals[0], {Clock::now()}});
      return;
    }
    phases.back().at.push_back(now);
    tick();
    // The bot.
    for (int i = 0; i < frmGame::kBrickCount; ++i) {
      game.Bricks(vb::Int16(i)).Visible = vb::Int16(-1);  // (Xlib has a macro named True)
      game.Bricks(vb::Int16(i)).FillStyle = forms::Shape::kDiagonalCross;
    }
    program.BricksLeft = program.LastBrick;
    const double left = game.Ball.Left + game.Ball.Width / 2 - game.Bat.Width / 2;
    game.Bat.Left = static_cast<float>(std::clamp(left, 30.0, game.Width() - game.Bat.Width - 30.0));
    program.BatDX = 0;

    if (static_cast<int>(phases.back().at.size()) > ticks) {
      if (phases.size() == intervals.size()) {
        game.Unload();
        return;
      }
      const int next = intervals[phases.size()];
      game.tmrGameSpeed.Interval(next);
      phases.push_back({next, {Clock::now()}});
    }
  };
  // "Go!" once the menu's modal loop runs.
  QTimer::singleShot(300, [&] { rt.Click(program.frmMenu.cmdGo); });
  std::atomic<bool> done = false;
  int presses = 0;
  std::thread player;
  if (keys)
    player = std::thread([&] {
      std::mt19937 random(1);
      std::this_thread::sleep_for(std::chrono::seconds(1));
      while (!done) {
        x.Run({"xdotool", "key", random() % 2 == 0 ? "Left" : "Right"});
        ++presses;
        std::this_thread::sleep_for(std::chrono::milliseconds(50 + random() % 100));
      }
    });
  rt.Exec([&] { program.Run(); });
  done = true;
  if (player.joinable()) player.join();
  if (keys) std::printf("(%d arrow keys pressed meanwhile)\n", presses);

  for (const Phase& ph : phases) {
    std::vector<double> error_ms, late_ms;
    for (std::size_t i = 1; i < ph.at.size(); ++i) {
      error_ms.push_back(
          std::abs(std::chrono::duration<double, std::milli>(ph.at[i] - ph.at[i - 1]).count() - ph.interval_ms));
      // How far behind the ideal schedule from the phase's start: a constant
      // wake-up latency, and any drift, show here and not in the periods.
      late_ms.push_back(std::chrono::duration<double, std::milli>(ph.at[i] - ph.at[0]).count() -
                        static_cast<double>(i) * ph.interval_ms);
    }
    if (error_ms.empty()) continue;
    const double mean =
        std::chrono::duration<double, std::milli>(ph.at.back() - ph.at.front()).count() / static_cast<double>(error_ms.size());
    std::printf("timer at %2d ms, %zu periods: |period - interval| median %.4f ms, p95 %.4f ms, p99 %.4f ms, "
                "max %.4f ms; mean period %.5f ms; behind schedule median %.4f ms, last %.4f ms\n",
                ph.interval_ms, error_ms.size(), Percentile(error_ms, 0.5), Percentile(error_ms, 0.95),
                Percentile(error_ms, 0.99), Percentile(error_ms, 1), mean, Percentile(late_ms, 0.5), late_ms.back());
  }
  return phases.size() == intervals.size() ? 0 : 1;
}
