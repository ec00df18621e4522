// The desktop game against a bare Qt program (bare_qt_window), measured from
// the outside in one run, each on its own private Xvfb server with openbox:
//   * start: from exec to its first window being mapped, as seen in the
//     server's events (CreateNotify on the root, then MapNotify);
//   * CPU share of one core over 20 s of play, from /proc/<pid>/task/*/schedstat,
//     all the programs running at once so that they share the machine's
//     load: for the game, from "Go!" on with a bot following the ball with the
//     arrow keys (and clicking "Go!" again after a game over); for the
//     baseline, while its oval moves and it is given the same keys;
//   * peak resident memory (VmHWM in /proc/<pid>/status) at the end of that.
// Also measured the same way: the baseline with a line of text and two push
// buttons (bare_qt_window --text), the least a Qt program with a score bar and
// a menu pays. Prints each figure for each, and the ratios; judges nothing.
//
// Usage: desktop_vs_baseline [quorrel binary] [baseline binary] [start-up runs] [--start-only]
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/percentile.h"
#include "testkit/x/probe.h"
#include "testkit/x/x_session.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using namespace probe;
constexpr auto kPlayTime = 20s;

double Median(const std::vector<double>& v) { return v.empty() ? 0 : testkit::Percentile(v, 0.5); }

// The first client window to be mapped since the session began, or 0.
Window FirstMapped(XSession& x, std::chrono::milliseconds timeout) {
  Window found = 0;
  x.WaitFor(
      [&] {
        for (const auto& [id, c] : x.Clients())
          if (c.ever_mapped) return (found = id) != 0;
        return false;
      },
      timeout);
  return found;
}

// One of the programs measured: the game, or a yardstick.
struct MeasuredProgram {
  const char* name;
  std::vector<std::string> argv;
  bool is_game;
};

// Milliseconds from exec to the first window mapped; -1 if none came.
double StartUp(const MeasuredProgram& p) {
  XSession x;
  const auto t0 = Clock::now();
  Child child(p.argv, x.ClientEnvironment());
  const Window w = FirstMapped(x, 20s);
  const double ms = w != 0 ? Ms(Clock::now() - t0) : -1;
  if (w != 0) x.RequestClose(w);
  if (child.Wait(3s) < 0) kill(child.Pid(), SIGTERM);
  child.Wait(3s);
  return ms;
}

struct PlayFigures {
  double cpu_share = -1, peak_mib = -1;
};

struct PlayOutcome {
  std::vector<PlayFigures> figures;  // one per program, in the order given
  int presses = 0, new_games = 0;
};

// One running program on its own server, its first window up and focused.
struct Player {
  std::unique_ptr<XSession> x;
  std::unique_ptr<Child> child;
  Window field = 0;
  double cpu0 = 0;
};

// 20 s of play of all the programs at once, so that they share whatever else
// the machine is doing. The bot follows the ball in the game; every key it
// presses there is pressed in the others too, at the same moment.
PlayOutcome PlayTogether(const std::vector<const MeasuredProgram*>& programs) {
  PlayOutcome out;
  out.figures.resize(programs.size());
  std::vector<Player> players(programs.size());
  std::size_t game = programs.size();
  for (std::size_t i = 0; i < programs.size(); ++i) {
    Player& pl = players[i];
    pl.x = std::make_unique<XSession>();
    pl.child = std::make_unique<Child>(programs[i]->argv, pl.x->ClientEnvironment());
    if (programs[i]->is_game) {
      game = i;
      const Window menu = WaitForWindow(*pl.x, "Quorrel", geometry::Menu().width, geometry::Menu().height);
      if (menu == 0) return out;
      ClickGo(*pl.x, menu);
      pl.field = WaitForWindow(*pl.x, "Quorrel", geometry::Game().width, geometry::Game().height);
    } else {
      pl.field = FirstMapped(*pl.x, 20s);
    }
    if (pl.field == 0) return out;
    pl.x->Run({"xdotool", "windowactivate", "--sync", std::to_string(pl.field)});
  }
  if (game == programs.size()) return out;
  for (Player& pl : players) pl.cpu0 = CpuSeconds(pl.child->Pid());
  XSession& gx = *players[game].x;
  const Window field = players[game].field;
  const auto t0 = Clock::now();
  while (Clock::now() - t0 < kPlayTime) {
    const BotMove move = NextBotMove(gx, field);
    if (move.new_game) {  // a game over: play on
      ++out.new_games;
      continue;
    }
    if (move.key != nullptr) {
      for (Player& pl : players) pl.x->Run({"xdotool", "key", move.key});
      ++out.presses;
    } else {
      gx.WaitFor([] { return false; }, 15ms);
    }
  }
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  for (std::size_t i = 0; i < players.size(); ++i) {
    out.figures[i].cpu_share = 100 * (CpuSeconds(players[i].child->Pid()) - players[i].cpu0) / wall;
    out.figures[i].peak_mib = static_cast<double>(PeakRssKiB(players[i].child->Pid())) / 1024;
  }
  for (Player& pl : players) {
    kill(pl.child->Pid(), SIGTERM);
    pl.child->Wait(3s);
  }
  return out;
}

void Row(const char* what, const char* unit, double game, double base, double text) {
  std::printf("%-30s %8.2f %-3s %8.2f %-3s %7.3fx %8.2f %-3s %7.3fx\n", what, game, unit, base, unit, game / base, text,
              unit, game / text);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string base_binary = argc > 2 ? argv[2] : BASELINE_BINARY;
  const MeasuredProgram game{"quorrel", {argc > 1 ? argv[1] : QUORREL_BINARY}, true};
  const MeasuredProgram base{"bare Qt", {base_binary}, false};
  const MeasuredProgram text{"bare Qt + text", {base_binary, "--text"}, false};
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
  const bool start_only = argc > 4 && std::string(argv[4]) == "--start-only";

  // Start-up, turn about, so that no program always meets the warmest caches.
  const MeasuredProgram* programs[] = {&game, &base, &text};
  std::vector<double> ms[3];
  for (int r = 0; r < runs; ++r)
    for (int i = 0; i < 3; ++i) {
      const int which = (r + i) % 3;
      ms[which].push_back(StartUp(*programs[which]));
    }
  PlayOutcome play;
  if (!start_only) play = PlayTogether({&game, &base, &text});
  const bool played = play.figures.size() == 3;
  const PlayFigures g = played ? play.figures[0] : PlayFigures{}, b = played ? play.figures[1] : PlayFigures{},
                    t = played ? play.figures[2] : PlayFigures{};

  std::printf("%-30s %12s %12s %8s %12s %8s\n", "", "quorrel", "bare Qt", "ratio", "+ text", "ratio");
  Row("exec to first window mapped", "ms", Median(ms[0]), Median(ms[1]), Median(ms[2]));
  if (!start_only) {
    Row("peak memory (VmHWM)", "MiB", g.peak_mib, b.peak_mib, t.peak_mib);
    Row("CPU, one core, 20 s of play", "%", g.cpu_share, b.cpu_share, t.cpu_share);
  }
  std::printf("(ratio: quorrel / the column before it; \"+ text\" is the bare Qt program drawing a line of text and\n"
              " showing a second window with two push buttons, as the score bar and the menu do)\n");
  for (int i = 0; i < 3; ++i) {
    std::printf("(start-up ms, %s, %d runs:", programs[i]->name, runs);
    for (double v : ms[i]) std::printf(" %.1f", v);
    std::printf(")\n");
  }
  if (!start_only)
    std::printf("(play: all three at once, each on its own server; the bot pressed %d keys in each and clicked "
                "\"Go!\" %d more times)\n",
                play.presses, play.new_games);
  return 0;
}
