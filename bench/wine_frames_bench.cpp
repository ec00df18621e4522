// What the player sees of the Windows game under Wine, measured from outside:
// quorrel.exe and bare-win32-window.exe (one tool window of the game window's
// size, an oval moved every 60 ms on the game's own timer, only its old and
// new places repainted), the latter also with --gdiplus (painted as the
// game's windows are: through a bitmap, the oval antialiased by GDI+), take
// turns in rounds, each round a fresh Xvfb with openbox and a fresh Wine
// server on one private Wine prefix made for the run. In each round:
//   * exec to the program's first window mapped (the game's menu), from the
//     X server's MapNotify, three times, the program killed after the first
//     two: cold, with no Wine server running, so that the exec starts Wine's
//     server, its services and its desktop process, as the first start after
//     boot does; with the server and services up (a persistent server and
//     wineboot), so that the program starts the desktop process; and with a
//     program run before on the same server, so that all of Wine is up, as
//     the system is on Windows;
//   * from that third start on: the first window's map to its complete paint,
//     and the same for the playfield, for the game after "Go!" is clicked
//     half a second after the menu is up;
//   * the frames that follow on the playfield's client area (the X server's
//     Damage events: bench/frame_watcher.h), from half a second after its
//     complete paint on, over `periods` periods: |period - interval| and how
//     many frames came for each interval of time, the mean period, and the
//     pixels each frame drew;
//   * the CPU share of the program's process (all its threads, the kernel's
//     time run from /proc), of the Wine server of the prefix, and of the X
//     server over the play of that span: a game over's menu and the
//     high-score window, with the half second after them, are left out.
// Wine paints a window's client area into an image of the whole window with
// its own frame around it (3 pixels at the sides and below, a title bar of
// 19 above, at 96 dpi); the frames counted are those that draw into the
// client area. The game is left to play by itself; after a game over its
// menu comes back and "Go!" is clicked again (a new high score is taken with
// "Okay!"); no period spans the break, and the half second after it is left
// out as the start is. Prints each figure of the programs (median over all
// samples, and the spread of the rounds' medians) and the game's ratios to
// the others, then the CPU shares' ratios round by round: the programs'
// rounds of one round follow each other, so that each ratio is of two
// figures taken under about the same load of the machine. Judges nothing.
//
// Usage: wine_frames_bench [--rounds N] [--periods N]
#include "game/frmGame.h"
// After the game: Xlib's macros would break its headers.
#include "bench/frame_watcher.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/block_figures.h"
#include "testkit/window_geometry.h"
#include "testkit/x/probe.h"

namespace {

using namespace std::chrono_literals;
using frames::Clock, frames::Watcher, frames::Percentile, frames::Over, frames::Cell;
using probe::Ms;
namespace fs = std::filesystem;

constexpr double kIntervalMs = frmGameForm::kStartIntervalMs;  // both programs' tick
constexpr double kLateMs = 1;          // a period this far off the interval counts as late
constexpr auto kPlayerDelay = 500ms;   // from the menu up to "Go!"
constexpr auto kSettle = 500ms;        // from the playfield's complete paint to the first frame counted
constexpr auto kStartLimit = 60s;      // for a window to come up, Wine's start included

// Wine's frame around a tool window's client area at 96 dpi; the X window is
// the whole window.
constexpr int kFrameSide = 3, kFrameTop = 19, kFrameBottom = 3;
constexpr geometry::Size Outer(geometry::Size client) {
  return {client.width + 2 * kFrameSide, client.height + kFrameTop + kFrameBottom};
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

// The Wine prefix of the run, made once (its first start takes seconds), and
// taken away at the end.
class WinePrefix {
 public:
  WinePrefix() {
    char dir[] = "/tmp/quorrel-wine-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) throw std::runtime_error("mkdtemp");
    dir_ = dir;
    path_ = dir_ + "/prefix";
    if (Shell("env -u DISPLAY WINEPREFIX=" + path_ + " WINEDEBUG=-all WINEDLLOVERRIDES='" + kOverrides +
              "' setarch -R wineboot -i >/dev/null 2>&1 && WINEPREFIX=" + path_ + " wineserver -w") != 0)
      throw std::runtime_error("wineboot could not make a prefix");
  }
  ~WinePrefix() {
    Down();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  WinePrefix(const WinePrefix&) = delete;
  WinePrefix& operator=(const WinePrefix&) = delete;

  std::vector<std::string> Environment(const XSession& x) const {
    return x.ClientEnvironment(
        {"WINEPREFIX=" + path_, "WINEDEBUG=-all", std::string("WINEDLLOVERRIDES=") + kOverrides});
  }
  // Ends every Wine process of the prefix, its server last, and waits until
  // they are gone: Wine serves a prefix's windows on one X server at a time.
  void Down() const { Shell("WINEPREFIX=" + path_ + " wineserver -k >/dev/null 2>&1; WINEPREFIX=" + path_ + " wineserver -w"); }
  // Starts the prefix's server to stay, and Wine's services on this X server.
  bool Up(const XSession& x) const {
    Child server({"wineserver", "-p"}, Environment(x));
    if (server.Wait(30s) != 0) return false;
    Child boot({"setarch", "-R", "wine", "wineboot"}, Environment(x));
    return boot.Wait(60s) == 0;
  }
  // The prefix's server process, or -1: the wineserver whose environment
  // names this prefix.
  pid_t ServerPid() const {
    const std::string mine = "WINEPREFIX=" + path_;
    pid_t found = -1;
    if (DIR* proc = opendir("/proc")) {
      while (const dirent* e = readdir(proc)) {
        const pid_t pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        const std::string dir = std::string("/proc/") + e->d_name;
        std::string comm;
        std::getline(std::ifstream(dir + "/comm"), comm);
        if (comm.rfind("wineserver", 0) != 0) continue;
        std::ifstream in(dir + "/environ", std::ios::binary);
        const std::string env{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::string nul(1, '\0');
        if ((nul + env).find(nul + mine + nul) != std::string::npos) found = pid;
      }
      closedir(proc);
    }
    return found;
  }

 private:
  // No Mono or Gecko to offer, and no desktop entries written outside the prefix.
  static constexpr const char* kOverrides = "mscoree,mshtml=;winemenubuilder.exe=d";
  std::string dir_, path_;
};

struct Variant {
  std::string label;
  std::vector<std::string> argv;  // after "wine"
  bool game;
};

struct Round {
  bool ok = false;
  const char* failure = "";
  double cold_exec_to_map = -1, services_exec_to_map = -1, exec_to_map = -1, first_paint = -1, map_to_paint = -1;
  std::vector<double> period_error;  // ms
  std::vector<double> pixels;        // drawn by each frame in play
  int late = 0, new_games = 0;
  double mean_period = -1;  // ms
  double frames_per_interval = -1;
  double cpu = -1, wine_server_cpu = -1, x_server_cpu = -1;  // % of one core

  Round Failed(const char* why) {
    failure = why;
    return *this;
  }
};

// Whether a frame came in play, not while the game waited for the player.
bool InPlay(const frames::Frame& f, const std::vector<int>& breaks) {
  return std::find(breaks.begin(), breaks.end(), f.segment) == breaks.end();
}

// The periods of the frames in play, none spanning a segment's end.
void Periods(const std::vector<frames::Frame>& frames, const std::vector<int>& breaks, Round& out) {
  out.period_error.clear();
  out.late = 0;
  double sum = 0;
  for (std::size_t i = 1; i < frames.size(); ++i) {
    if (frames[i].segment != frames[i - 1].segment || !InPlay(frames[i], breaks)) continue;
    const double period = Ms(frames[i].last - frames[i - 1].last);
    sum += period;
    const double error = std::abs(period - kIntervalMs);
    out.period_error.push_back(error);
    if (error > kLateMs) ++out.late;
  }
  out.mean_period = out.period_error.empty() ? -1 : sum / static_cast<double>(out.period_error.size());
}

// CPU seconds of a process over spans of time, from Begin() to End().
class CpuOverSpans {
 public:
  explicit CpuOverSpans(pid_t pid) : pid_(pid) {}
  void Begin() { start_ = probe::CpuSeconds(pid_); }
  void End() { total_ += probe::CpuSeconds(pid_) - start_; }
  // % of one core over `spans` seconds, or -1 for no process.
  double Share(double spans) const { return pid_ > 0 && spans > 0 ? 100 * total_ / spans : -1; }

 private:
  pid_t pid_;
  double start_ = 0, total_ = 0;
};

// A click at a point of a Wine window's client area.
void ClickClient(XSession& x, Window w, geometry::Point at) {
  int rx = 0, ry = 0;
  x.RootPosition(w, rx, ry);
  x.FakeClick(rx + kFrameSide + at.x, ry + kFrameTop + at.y, 1);
}

// Without address space randomisation, as the tests run Wine (cmake/wine.cmake):
// now and then a start would otherwise find the page Wine maps its shared data
// at taken, and end at once. setarch execs Wine in the same process.
std::vector<std::string> WineCommand(const Variant& v) {
  std::vector<std::string> argv{"setarch", "-R", "wine"};
  argv.insert(argv.end(), v.argv.begin(), v.argv.end());
  return argv;
}

// Milliseconds from the exec of the program to its first window mapped, or
// -1 if none came; the program is killed then, and nothing else of Wine's.
double ExecToMapped(XSession& x, const Variant& v, const WinePrefix& prefix) {
  Watcher watch(x);
  const auto t0 = Clock::now();
  Child child(WineCommand(v), prefix.Environment(x));
  watch.Program(child.Pid());
  Window first = 0;
  const bool up = watch.Run([&] { return (first = watch.FirstMapped()) != 0; }, kStartLimit);
  kill(child.Pid(), SIGKILL);
  child.Wait(10s);
  return up ? Ms(watch.At(first).mapped - t0) : -1;
}

Round RunRound(const Variant& v, const WinePrefix& prefix, int periods) {
  Round out;
  XSession x;
  out.cold_exec_to_map = ExecToMapped(x, v, prefix);
  prefix.Down();
  if (out.cold_exec_to_map < 0) return out.Failed("no window mapped on a cold start");
  if (!prefix.Up(x)) {
    prefix.Down();
    return out.Failed("Wine's server and services did not start");
  }
  // Whatever happens from here, Wine goes before the X server does.
  struct Down {
    const WinePrefix& prefix;
    ~Down() { prefix.Down(); }
  } down{prefix};
  // The first program on this server starts Wine's desktop process; the
  // second finds it up.
  out.services_exec_to_map = ExecToMapped(x, v, prefix);
  if (out.services_exec_to_map < 0) return out.Failed("no window mapped with Wine's services up");
  Watcher watch(x);
  const auto t0 = Clock::now();
  Child child(WineCommand(v), prefix.Environment(x));
  watch.Program(child.Pid());

  Window first = 0;
  if (!watch.Run([&] { return (first = watch.FirstMapped()) != 0; }, kStartLimit))
    return out.Failed("no window mapped");
  const Watcher::Win& up = watch.At(first);
  out.exec_to_map = Ms(up.mapped - t0);
  if (!watch.Run([&] { return up.complete != Clock::time_point{}; }, 20s)) return out.Failed("first window not painted");
  out.first_paint = Ms(up.complete - up.mapped);

  const auto pause = [&](Clock::duration d) { watch.Run([] { return false; }, d); };
  const auto menu_up = [&] { return x.FindMapped("Quorrel", Outer(geometry::Menu()).width, Outer(geometry::Menu()).height); };
  if (v.game) {
    const Window menu = menu_up();
    if (menu == 0) return out.Failed("no menu");
    pause(kPlayerDelay);
    ClickClient(x, menu, geometry::Middle("frmMenu", "cmdGo"));
  }
  Window field = 0;
  auto painted = [&] {
    field = watch.Find(Outer(geometry::Game()));
    return field != 0 && watch.At(field).complete != Clock::time_point{};
  };
  if (!watch.Run(painted, 20s)) return out.Failed("no playfield painted");
  const Watcher::Win& f = watch.At(field);
  out.map_to_paint = Ms(f.complete - f.mapped);
  pause(kSettle);

  // The frames: until `periods` of them have been seen in play.
  watch.Record(field, QRect(kFrameSide, kFrameTop, geometry::Game().width, geometry::Game().height));
  CpuOverSpans cpu[] = {CpuOverSpans(child.Pid()), CpuOverSpans(prefix.ServerPid()), CpuOverSpans(watch.ServerPid())};
  const auto begin = [&] {
    for (CpuOverSpans& c : cpu) c.Begin();
  };
  const auto end = [&] {
    for (CpuOverSpans& c : cpu) c.End();
  };
  begin();
  const auto play0 = Clock::now();
  Clock::duration in_play{};  // the span of the segments, breaks left out
  auto segment0 = play0;
  bool interrupted = false;
  Clock::time_point resume{};  // when play counts again after an interruption
  std::vector<int> breaks;  // the segments of the menu or the high-score window
  const geometry::Size hiscore = Outer(geometry::HighScore());
  const auto limit = std::chrono::milliseconds(static_cast<long long>(kIntervalMs * periods * 3)) + 30s;
  watch.Run(
      [&] {
        if (v.game) {
          const Window menu = menu_up();
          const Window prompt = x.FindMapped("A NEW High Score!!!", hiscore.width, hiscore.height);
          if ((menu != 0 || prompt != 0) && !interrupted) {
            interrupted = true;
            end();
            in_play += Clock::now() - segment0;
            watch.Break();
            breaks.push_back(watch.Segment());
          }
          if (prompt != 0) {  // a new high score: taken as it is
            pause(kPlayerDelay);
            ClickClient(x, prompt, geometry::Middle("frmNewHiscore", "Command1"));
            watch.Run([&] { return x.FindMapped("A NEW High Score!!!", hiscore.width, hiscore.height) == 0; }, 10s);
          } else if (menu != 0) {  // a game over: play on
            ++out.new_games;
            pause(kPlayerDelay);
            ClickClient(x, menu, geometry::Middle("frmMenu", "cmdGo"));
            watch.Run([&] { return menu_up() == 0; }, 10s);
          } else if (interrupted && resume == Clock::time_point{}) {
            resume = Clock::now() + kSettle;  // the playfield uncovered: left out, as at the start
          } else if (interrupted && Clock::now() >= resume) {
            interrupted = false;
            resume = {};
            watch.Break();
            begin();
            segment0 = Clock::now();
          }
        }
        Periods(watch.Frames(), breaks, out);
        return static_cast<int>(out.period_error.size()) >= periods;
      },
      limit);
  const auto play1 = Clock::now();
  if (!interrupted) {
    end();
    in_play += play1 - segment0;
  }
  const double played = std::chrono::duration<double>(in_play).count();
  out.cpu = cpu[0].Share(played);
  out.wine_server_cpu = cpu[1].Share(played);
  out.x_server_cpu = cpu[2].Share(played);
  Periods(watch.Frames(), breaks, out);
  if (out.period_error.empty()) return out.Failed("no frames seen");
  for (const frames::Frame& f : watch.Frames())
    if (InPlay(f, breaks)) out.pixels.push_back(static_cast<double>(f.pixels));
  out.frames_per_interval = static_cast<double>(out.pixels.size()) / (Ms(in_play) / kIntervalMs);
  out.ok = true;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5, periods = 400;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], value = argv[i + 1];
    if (a == "--rounds") rounds = std::max(1, std::atoi(value.c_str()));
    else if (a == "--periods") periods = std::max(10, std::atoi(value.c_str()));
    else {
      std::fprintf(stderr, "usage: %s [--rounds N] [--periods N]\n", argv[0]);
      return 2;
    }
  }
  const std::string field = std::to_string(geometry::Game().width) + "x" + std::to_string(geometry::Game().height);
  const Variant variants[] = {{"quorrel.exe", {QUORREL_EXE}, true},
                              {"bare Win32", {BARE_WIN32_EXE, "--size", field}, false},
                              {"bare Win32, GDI+", {BARE_WIN32_EXE, "--size", field, "--gdiplus"}, false}};
  constexpr std::size_t kPrograms = std::size(variants);
  const WinePrefix prefix;

  const std::vector<std::vector<Round>> results = frames::InTurn<Round>(
      kPrograms, rounds, [&](std::size_t i) { return RunRound(variants[i], prefix, periods); },
      [&](std::size_t i) { return variants[i].label; });

  using Row = frames::Row<Round>;
  const auto one = frames::One<Round>;
  auto of_round = [](double (*figure)(const Round&)) {
    return [figure](const Round& b) { return b.period_error.empty() ? std::vector<double>{} : std::vector<double>{figure(b)}; };
  };
  const Row rows[] = {
      {"exec to first window mapped, cold, ms", 0, one(&Round::cold_exec_to_map)},
      {"  the same, Wine's services up, ms", 0, one(&Round::services_exec_to_map)},
      {"  the same, a program run before, ms", 0, one(&Round::exec_to_map)},
      {"first window: map to full paint, ms", 2, one(&Round::first_paint)},
      {"playfield: map to full paint, ms", 2, one(&Round::map_to_paint)},
      {"mean period, ms", 3, one(&Round::mean_period)},
      {"|period - interval| median, ms", 3, [](const Round& b) { return b.period_error; }},
      {"|period - interval| p95, ms", 3, of_round([](const Round& b) { return Percentile(b.period_error, 0.95); })},
      {"|period - interval| p99, ms", 3, of_round([](const Round& b) { return Percentile(b.period_error, 0.99); })},
      {"periods off by > 1 ms, %", 2,
       of_round([](const Round& b) { return 100.0 * b.late / static_cast<double>(b.period_error.size()); })},
      {"frames per interval", 3, one(&Round::frames_per_interval)},
      {"pixels drawn per frame, median", 0, [](const Round& b) { return b.pixels; }},
      {"CPU of the program, % of a core", 2, one(&Round::cpu)},
      {"CPU of the Wine server, % of a core", 2, one(&Round::wine_server_cpu)},
      {"CPU of the X server, % of a core", 2, one(&Round::x_server_cpu)},
  };

  std::printf("Wine: %d rounds of %d periods at %.0f ms per program, in turn; each cell: median over every sample "
              "[lowest-highest of the rounds' medians; p95/p99: of the rounds' p95/p99]\n",
              rounds, periods, kIntervalMs);
  std::printf("%-40s", "");
  for (const Variant& v : variants) std::printf(" %-26s", v.label.c_str());
  for (std::size_t i = 1; i < kPrograms; ++i) std::printf(" %-18s", ("/ " + variants[i].label).c_str());
  std::printf("\n");
  for (const Row& r : rows) {
    std::printf("%-40s", r.name);
    std::vector<frames::Figure> figures;
    for (std::size_t i = 0; i < kPrograms; ++i) figures.push_back(Over(results[i], r.samples));
    for (const frames::Figure& f : figures) std::printf(" %-26s", Cell(f, r.decimals).c_str());
    for (std::size_t i = 1; i < kPrograms; ++i)
      std::printf(" %-18s", frames::Ratio(figures[0].median, figures[i].median).c_str());
    std::printf("\n");
  }
  int new_games = 0;
  for (const Round& b : results[0]) new_games += b.new_games;
  std::printf("(the game was left to play by itself: \"Go!\" clicked again after %d game overs)\n", new_games);

  // Round by round: each share of each round, and the game's to the others'.
  const std::pair<const char*, double Round::*> shares[] = {{"CPU of the program, % of a core", &Round::cpu},
                                                            {"CPU of the Wine server, % of a core", &Round::wine_server_cpu},
                                                            {"CPU of the X server, % of a core", &Round::x_server_cpu}};
  std::printf("\nround by round: each round's share, and %s's to the other's of the same round "
              "(median [lowest-highest] of the rounds' ratios)\n",
              variants[0].label.c_str());
  for (const auto& [name, field] : shares) {
    std::printf("%s\n", name);
    for (std::size_t i = 0; i < kPrograms; ++i) {
      std::printf("  %-24s", variants[i].label.c_str());
      for (const Round& b : results[i])
        if (b.ok && b.*field >= 0) std::printf(" %5.2f", b.*field);
        else std::printf("     -");
      std::printf("\n");
    }
    for (std::size_t i = 1; i < kPrograms; ++i) {
      std::vector<double> ratios;
      for (std::size_t r = 0; r < results[0].size(); ++r) {
        const Round &game = results[0][r], &other = results[i][r];
        if (game.ok && other.ok && game.*field >= 0 && other.*field > 0) ratios.push_back(game.*field / other.*field);
      }
      frames::Figure f;
      if (!ratios.empty())
        f = {Percentile(ratios, 0.5), *std::min_element(ratios.begin(), ratios.end()),
             *std::max_element(ratios.begin(), ratios.end())};
      std::printf("  %-24s %s\n", ("/ " + variants[i].label).c_str(), Cell(f, 3).c_str());
    }
  }
  return 0;
}
