// The desktop game against a bare Qt program (bare_qt_window), measured from
// the outside in one run, each on its own private Xvfb server with openbox:
//   * start: from exec to its first window being mapped, as seen in the
//     server's events (CreateNotify on the root, then MapNotify);
//   * CPU share of one core over 20 s of play, from /proc/<pid>/task/*/schedstat: for the
//     game, from "Go!" on with a bot following the ball with the arrow keys
//     (and clicking "Go!" again after a game over); for the baseline, while
//     its oval moves and it is given the same keys at the same moments;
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
#include <sstream>
#include <string>
#include <vector>

#include "x_session.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kMenuW = 272, kMenuH = 66, kGameW = 476, kGameH = 350;
constexpr auto kPlayTime = 20s;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// CPU time of a process, all its threads, in seconds: the first field of
// /proc/<pid>/task/<tid>/schedstat is the time run, in nanoseconds.
double CpuSeconds(pid_t pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  double total = 0;
  if (DIR* dir = opendir(tasks.c_str())) {
    while (const dirent* e = readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream in(tasks + "/" + e->d_name + "/schedstat");
      unsigned long long ns = 0;
      if (in >> ns) total += static_cast<double>(ns) / 1e9;
    }
    closedir(dir);
  }
  return total;
}

double PeakRssMiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long value = 0;
  while (in >> key) {
    if (key == "VmHWM:") {
      in >> value;
      return static_cast<double>(value) / 1024;
    }
    std::getline(in, key);
  }
  return -1;
}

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

Window WaitForWindow(XSession& x, const char* title, int w, int h, std::chrono::milliseconds timeout = 20s) {
  Window found = 0;
  x.WaitFor([&] { return (found = x.FindMapped(title, w, h)) != 0; }, timeout);
  return found;
}

void ClickGo(XSession& x, Window menu) {
  x.Run({"xdotool", "mousemove", "--window", std::to_string(menu), "44", "48", "click", "1"});
}

// The ball's centre column (white pixels below the bricks) and the bat's
// (dark pixels along its middle row); -1 when not found.
void Find(const QImage& shot, int& ball_x, int& bat_x) {
  long sum = 0, n = 0;
  for (int y = 120; y < kGameH; y += 2)
    for (int x = 0; x < kGameW; ++x)
      if (shot.pixel(x, y) == qRgb(255, 255, 255)) sum += x, ++n;
  ball_x = n > 0 ? static_cast<int>(sum / n) : -1;
  sum = n = 0;
  for (int x = 0; x < kGameW; ++x)
    if (qGray(shot.pixel(x, 340)) < 64) sum += x, ++n;
  bat_x = n > 20 ? static_cast<int>(sum / n) : -1;
}

struct Program {
  const char* name;
  std::vector<std::string> argv;
  bool is_game;
};

const std::string kOpenboxRc = QUORREL_OPENBOX_RC;

// Milliseconds from exec to the first window mapped; -1 if none came.
double StartUp(const Program& p) {
  XSession x(kOpenboxRc);
  const auto t0 = Clock::now();
  Child child(p.argv, {"DISPLAY=" + x.DisplayName(), "QT_QPA_PLATFORM"});
  const Window w = FirstMapped(x, 20s);
  const double ms = w != 0 ? Ms(Clock::now() - t0) : -1;
  if (w != 0) x.RequestClose(w);
  if (child.Wait(3s) < 0) kill(child.Pid(), SIGTERM);
  child.Wait(3s);
  return ms;
}

struct PlayFigures {
  double cpu_share = -1, peak_mib = -1;
  int presses = 0, new_games = 0;
  // The bot's key presses, from the start of the 20 s: the baseline is given
  // the same keys at the same moments, so both handle the same input.
  std::vector<std::pair<Clock::duration, std::string>> keys;
};

PlayFigures Play(const Program& p, const std::vector<std::pair<Clock::duration, std::string>>& replay = {}) {
  PlayFigures out;
  XSession x(kOpenboxRc);
  Child child(p.argv, {"DISPLAY=" + x.DisplayName(), "QT_QPA_PLATFORM"});
  Window field = 0;
  if (p.is_game) {
    const Window menu = WaitForWindow(x, "Quorrel", kMenuW, kMenuH);
    if (menu == 0) return out;
    ClickGo(x, menu);
    field = WaitForWindow(x, "Quorrel", kGameW, kGameH);
    if (field == 0) return out;
    x.Run({"xdotool", "windowactivate", "--sync", std::to_string(field)});
  } else {
    field = FirstMapped(x, 20s);
    if (field == 0) return out;
    x.Run({"xdotool", "windowactivate", "--sync", std::to_string(field)});
  }
  const double cpu0 = CpuSeconds(child.Pid());
  const auto t0 = Clock::now();
  std::size_t replayed = 0;
  while (Clock::now() - t0 < kPlayTime) {
    if (!p.is_game) {
      if (replayed < replay.size() && Clock::now() - t0 >= replay[replayed].first) {
        x.Run({"xdotool", "key", replay[replayed++].second});
        ++out.presses;
      } else {
        x.WaitFor([] { return false; }, 5ms);
      }
      continue;
    }
    if (const Window menu = x.FindMapped("Quorrel", kMenuW, kMenuH); menu != 0) {  // a game over: play on
      ClickGo(x, menu);
      ++out.new_games;
      x.WaitFor([&] { return x.FindMapped("Quorrel", kMenuW, kMenuH) == 0; }, 5s);
      x.Run({"xdotool", "windowactivate", "--sync", std::to_string(field)});
      continue;
    }
    int ball = -1, bat = -1;
    Find(x.Grab(field), ball, bat);
    if (ball >= 0 && bat >= 0 && std::abs(ball - bat) > 12) {
      out.keys.emplace_back(Clock::now() - t0, ball < bat ? "Left" : "Right");
      x.Run({"xdotool", "key", out.keys.back().second});
      ++out.presses;
    } else {
      x.WaitFor([] { return false; }, 15ms);
    }
  }
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  out.cpu_share = 100 * (CpuSeconds(child.Pid()) - cpu0) / wall;
  out.peak_mib = PeakRssMiB(child.Pid());
  kill(child.Pid(), SIGTERM);
  child.Wait(3s);
  return out;
}

void Row(const char* what, const char* unit, double game, double base, double text) {
  std::printf("%-30s %8.2f %-3s %8.2f %-3s %7.3fx %8.2f %-3s %7.3fx\n", what, game, unit, base, unit, game / base, text,
              unit, game / text);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string base_binary = argc > 2 ? argv[2] : BASELINE_BINARY;
  const Program game{"quorrel", {argc > 1 ? argv[1] : QUORREL_BINARY}, true};
  const Program base{"bare Qt", {base_binary}, false};
  const Program text{"bare Qt + text", {base_binary, "--text"}, false};
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
  const bool start_only = argc > 4 && std::string(argv[4]) == "--start-only";

  // Start-up, turn about, so that no program always meets the warmest caches.
  const Program* programs[] = {&game, &base, &text};
  std::vector<double> ms[3];
  for (int r = 0; r < runs; ++r)
    for (int i = 0; i < 3; ++i) {
      const int which = (r + i) % 3;
      ms[which].push_back(StartUp(*programs[which]));
    }
  PlayFigures g, b, t;
  if (!start_only) {
    g = Play(game);
    b = Play(base, g.keys);
    t = Play(text, g.keys);
  }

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
    std::printf("(play: the bot pressed %d keys and clicked \"Go!\" %d more times; the baselines were given %d and %d "
                "of those keys at the same moments)\n",
                g.presses, g.new_games, b.presses, t.presses);
  return 0;
}
