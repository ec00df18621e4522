// Measurements of the desktop game on a private X server with openbox; it
// prints figures and judges none of them.
//   * start-up: from starting build/quorrel to its menu being mapped;
//   * 20 s of play of the real program, steered by a bot that follows the
//     ball with the arrow keys: the game's CPU share of one core, and its
//     peak resident memory;
//   * the runtime's timer at 60 ms on the same display: the error of each
//     period, median and 99th percentile.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/frmGame.h"
#include "platform/forms.h"
#include "platform/qt/precise_timer.h"
#include "platform/qt/qt_runtime.h"
#include "testkit/percentile.h"
#include "testkit/x/probe.h"
#include "testkit/x/x_session.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using namespace probe;
using testkit::Percentile;

constexpr int kStartRuns = 5;
constexpr auto kPlayTime = 20s;
constexpr int kTimerIntervalMs = frmGameForm::kStartIntervalMs;
constexpr int kTimerTicks = 500;

void MeasureStartUp() {
  std::vector<double> ms;
  for (int run = 0; run < kStartRuns; ++run) {
    XSession x;
    const auto t0 = Clock::now();
    Child game({QUORREL_BINARY}, x.ClientEnvironment());
    const Window menu = WaitForWindow(x, "Quorrel", geometry::Menu().width, geometry::Menu().height);
    if (menu == 0) {
      std::printf("start-up: the menu never came (%s)\n", game.Stderr().c_str());
      return;
    }
    ms.push_back(Ms(Clock::now() - t0));
    x.RequestClose(menu);
    game.Wait(10s);
  }
  std::printf("start to menu mapped: median %.1f ms, best %.1f ms, worst %.1f ms (%d runs)\n", Percentile(ms, 0.5),
              Percentile(ms, 0), Percentile(ms, 1), kStartRuns);
}

void MeasurePlay() {
  XSession x;
  Child game({QUORREL_BINARY}, x.ClientEnvironment());
  const Window menu = WaitForWindow(x, "Quorrel", geometry::Menu().width, geometry::Menu().height);
  ClickGo(x, menu);
  const Window field = WaitForWindow(x, "Quorrel", geometry::Game().width, geometry::Game().height);
  if (field == 0) {
    std::printf("play: the game window never came\n");
    return;
  }
  x.Run({"xdotool", "windowactivate", "--sync", std::to_string(field)});
  const double cpu0 = CpuSeconds(game.Pid());
  const auto t0 = Clock::now();
  int restarts = 0, presses = 0;
  while (Clock::now() - t0 < kPlayTime) {
    const BotMove move = NextBotMove(x, field);
    if (move.new_game) {  // a game over: play on
      ++restarts;
      continue;
    }
    if (move.key != nullptr) {
      x.Run({"xdotool", "key", move.key});
      ++presses;
    } else {
      x.WaitFor([] { return false; }, 15ms);
    }
  }
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  const double cpu = CpuSeconds(game.Pid()) - cpu0;
  std::printf("20 s of play: CPU %.1f%% of one core (%.2f s in %.1f s; bot: %d presses, %d new games)\n",
              100 * cpu / wall, cpu, wall, presses, restarts);
  std::printf("peak resident memory: %.1f MiB\n", static_cast<double>(PeakRssKiB(game.Pid())) / 1024);
  x.RequestClose(field);
  game.Wait(10s);
}

struct TimerForm : forms::Form {
  explicit TimerForm(forms::Runtime& rt)
      : Form(rt, {.Name = "Probe", .Caption = "Probe", .ClientWidth = 1500, .ClientHeight = 600}),
        tmr(*this, "tmr", kTimerIntervalMs, vb::Int16(-1)) {}  // enabled (Xlib has a macro named True)
  forms::Timer tmr;
};

void MeasureTimer(int argc, char** argv) {
  XSession x;
  setenv("DISPLAY", x.DisplayName().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  QApplication app(argc, argv);
  qtrt::QtRuntime rt;
  TimerForm form(rt);
  std::vector<std::int64_t> at;
  form.tmr.Tick = [&] {
    at.push_back(qtrt::PreciseTimer::Now());
    if (static_cast<int>(at.size()) == kTimerTicks + 1) form.Unload();
  };
  rt.Run(form);
  std::vector<double> error_ms;
  for (std::size_t i = 1; i < at.size(); ++i)
    error_ms.push_back(std::abs(static_cast<double>(at[i] - at[i - 1]) / 1e6 - kTimerIntervalMs));
  double total_ms = static_cast<double>(at.back() - at.front()) / 1e6;
  std::printf("timer at %d ms, %zu periods: error median %.3f ms, 99th percentile %.3f ms, worst %.3f ms; "
              "mean period %.4f ms\n",
              kTimerIntervalMs, error_ms.size(), Percentile(error_ms, 0.5), Percentile(error_ms, 0.99),
              Percentile(error_ms, 1), total_ms / static_cast<double>(error_ms.size()));
}

}  // namespace

int main(int argc, char** argv) {
  MeasureStartUp();
  MeasurePlay();
  MeasureTimer(argc, argv);
  return 0;
}
