// quorrel-script's whole run, script::Runner, on a script of real play held
// in memory: the bot of bench_support.h plays the game over 1,000,000 ticks
// of the game tick that really run, with the arrow keys and the dialogs'
// buttons, and the script it wrote is replayed.
//
// The script is made once, before timing, and checked: replayed under a tick
// counter it must run exactly as many real ticks and end in the same state as
// the bot's own game. The timed runs replay it on a fresh, unwatched Runner
// each iteration (construction included, as in the real program); output
// goes to a discarded stream.
//
// Figures: items_per_second is real ticks per second; lines_per_second counts
// the script's lines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>

#include "bench/bench_support.h"
#include "script/dump_line.h"
#include "script/script_runner.h"

namespace {

constexpr std::int64_t kTicks = 1000000;

struct PlayScript {
  std::string text;
  std::int64_t real_ticks = 0, lines = 0;
  std::string error;
};

PlayScript MakeScript(std::int64_t ticks) {
  PlayScript ps;
  bench::PlayBot bot(ticks);
  std::ostringstream out, err;
  script::Runner made(bot, out);
  bot.Attach(made.program());
  if (made.Run(err) != script::kExitOk) {
    ps.error = "the bot's game failed: " + err.str();
    return ps;
  }
  ps.text = bot.script();
  ps.real_ticks = bot.real_ticks();
  ps.lines = std::count(ps.text.begin(), ps.text.end(), '\n');

  headless::ViewSource source(ps.text);
  std::ostringstream out2, err2;
  script::Runner replay(source, out2);
  bench::TickCounter counter(replay.program());
  if (replay.Run(err2) != script::kExitOk) ps.error = "the replay failed: " + err2.str();
  else if (counter.real != ps.real_ticks) ps.error = "the replay ran another number of ticks";
  else if (DumpLine(replay.program()) != DumpLine(made.program())) ps.error = "the replay ended in another state";
  return ps;
}

const PlayScript& Script() {
  static const PlayScript ps = MakeScript(kTicks);
  return ps;
}

void BM_ReplayScript(benchmark::State& state) {
  const PlayScript& ps = Script();
  if (!ps.error.empty()) return state.SkipWithError(ps.error.c_str());
  for (auto _ : state) {
    headless::ViewSource source(ps.text);
    std::ostringstream out, err;
    script::Runner runner(source, out);
    const int status = runner.Run(err);
    benchmark::DoNotOptimize(status);
    if (status != script::kExitOk) return state.SkipWithError("the replay failed");
  }
  state.SetItemsProcessed(state.iterations() * ps.real_ticks);
  state.counters["real_ticks"] = static_cast<double>(ps.real_ticks);
  state.counters["lines"] = static_cast<double>(ps.lines);
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(ps.lines), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["ns_per_tick"] = benchmark::Counter(static_cast<double>(ps.real_ticks),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

BENCHMARK(BM_ReplayScript)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
