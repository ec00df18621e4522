// What the player sees, measured from outside the program: the real game
// (build/quorrel) and a bare Qt window driven the same way (bare_qt_window
// --timerfd: a timerfd with absolute deadlines, an oval repainted every 60 ms)
// take turns in blocks, each block a fresh process on a fresh Xvfb with
// openbox. The X server's Damage extension reports every rectangle drawn into
// the program's window, stamped with the steady clock as this program reads
// it; the rectangles of one repaint come together and make one frame. Measured
// in each block:
//   * exec to the program's first window mapped (the game's menu), and from
//     that map to its first complete paint (every pixel of it drawn);
//   * the same for the playfield window, for the game after "Go!" is clicked
//     half a second after the menu is up, as a quick player would;
//   * |period - interval| of the frames that follow, over `periods` ticks;
//   * each tick's deadline to its frame: the deadlines are those the program
//     sets on its timerfd, written down by deadline_shim (LD_PRELOAD);
//   * the CPU share of the program and of the X server meanwhile.
// The game is left to play by itself; after a game over its menu comes back,
// "Go!" is clicked again, and no period spans the break. Prints the figures of
// each program (median over all ticks, and the spread of the blocks' medians)
// and their ratios to the bare window's; judges nothing.
//
// Usage: frames_bench [--blocks N] [--periods N] [--game PATH]... [--env NAME=VALUE]...
//   --game   the game binaries to measure (default: the one built beside this)
//   --env    also measure every program with this in its environment
#include "game/frmGame.h"
// After the game: Xlib's macros would break its headers.
#include "bench/frame_watcher.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/block_figures.h"
#include "bench/deadline_log.h"
#include "testkit/window_geometry.h"
#include "testkit/x/probe.h"

namespace {

using namespace std::chrono_literals;
using frames::Clock, frames::Frame, frames::Watcher, frames::Percentile, frames::Over, frames::Cell;
using probe::Ms;

constexpr double kIntervalMs = frmGameForm::kStartIntervalMs;  // both programs' tick
constexpr double kLateMs = 1;                  // a period this far off the interval counts as late
constexpr auto kPlayerDelay = 500ms;           // from the menu up to "Go!"

std::int64_t Ns(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// The deadline file for deadline_shim, mapped here too.
class DeadlineFile {
 public:
  DeadlineFile() {
    std::string name = (std::filesystem::temp_directory_path() / "frames-deadlines-XXXXXX").string();
    const int fd = mkstemp(name.data());
    if (fd < 0 || ftruncate(fd, sizeof(deadline_log::Log)) != 0) throw std::runtime_error("deadline file");
    path_ = name;
    void* p = mmap(nullptr, sizeof(deadline_log::Log), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED) throw std::runtime_error("mmap");
    log_ = static_cast<deadline_log::Log*>(p);
  }
  ~DeadlineFile() {
    munmap(log_, sizeof(deadline_log::Log));
    unlink(path_.c_str());
  }
  DeadlineFile(const DeadlineFile&) = delete;
  DeadlineFile& operator=(const DeadlineFile&) = delete;
  const std::string& Path() const { return path_; }
  // Every deadline kept, in order.
  std::vector<std::int64_t> Deadlines() const {
    const std::uint64_t n = log_->count.load(std::memory_order_acquire);
    std::vector<std::int64_t> out;
    for (std::uint64_t i = n > deadline_log::kSlots ? n - deadline_log::kSlots : 0; i < n; ++i)
      out.push_back(log_->ns[i % deadline_log::kSlots]);
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::string path_;
  deadline_log::Log* log_ = nullptr;
};

struct Variant {
  std::string label;
  std::vector<std::string> argv;
  std::vector<std::string> env;
  bool game;
};

struct Block {
  bool ok = false;
  const char* failure = "";
  double exec_to_map = -1, first_paint = -1, map_to_paint = -1;
  std::vector<double> period_error, latency;  // ms
  int late = 0, new_games = 0;
  double cpu = -1, server_cpu = -1;  // % of one core

  Block Failed(const char* why) {
    failure = why;
    return *this;
  }
};

// The frames that were ticks', with their periods and latencies. A frame is a
// tick's when one of the deadlines came shortly before it; a repaint of the
// window uncovered by the menu is not. No period spans a segment's end.
void Ticks(const std::vector<Frame>& frames, const std::vector<std::int64_t>& due, Block& out) {
  out.period_error.clear();
  out.latency.clear();
  out.late = 0;
  const Frame* previous = nullptr;
  for (const Frame& fr : frames) {
    const auto after = std::upper_bound(due.begin(), due.end(), Ns(fr.last));
    if (after == due.begin()) continue;
    const double late_ms = static_cast<double>(Ns(fr.last) - *(after - 1)) / 1e6;
    if (late_ms >= kIntervalMs / 2) continue;
    out.latency.push_back(late_ms);
    if (previous != nullptr && previous->segment == fr.segment) {
      const double error = std::abs(Ms(fr.last - previous->last) - kIntervalMs);
      out.period_error.push_back(error);
      if (error > kLateMs) ++out.late;
    }
    previous = &fr;
  }
}

Block RunBlock(const Variant& v, int periods) {
  Block out;
  XSession x;
  Watcher watch(x);
  DeadlineFile deadlines;
  std::vector<std::string> env = v.env;
  env.push_back("LD_PRELOAD=" DEADLINE_SHIM);
  env.push_back(std::string(deadline_log::kEnvironment) + "=" + deadlines.Path());
  env = x.ClientEnvironment(env);
  const auto t0 = Clock::now();
  Child child(v.argv, env);
  watch.Program(child.Pid());
  Window first = 0;
  if (!watch.Run([&] { return (first = watch.FirstMapped()) != 0; }, 20s)) return out.Failed("no window mapped");
  const Watcher::Win& up = watch.At(first);
  out.exec_to_map = Ms(up.mapped - t0);
  if (!watch.Run([&] { return up.complete != Clock::time_point{}; }, 20s)) return out.Failed("first window not painted");
  out.first_paint = Ms(up.complete - up.mapped);

  auto click_go = [&](Window menu) {
    watch.Run([] { return false; }, kPlayerDelay);
    int rx = 0, ry = 0;
    x.RootPosition(menu, rx, ry);
    const geometry::Point go = geometry::Middle("frmMenu", "cmdGo");
    x.FakeClick(rx + go.x, ry + go.y, 1);
  };
  if (v.game) {
    const Window menu = watch.Find(geometry::Menu());
    if (menu == 0) return out.Failed("no menu");
    click_go(menu);
  }
  Window field = 0;
  auto painted = [&] {
    field = watch.Find(geometry::Game());
    return field != 0 && watch.At(field).complete != Clock::time_point{};
  };
  if (!watch.Run(painted, 20s)) return out.Failed("no playfield painted");
  const Watcher::Win& f = watch.At(field);
  out.map_to_paint = Ms(f.complete - f.mapped);

  // The ticks: until `periods` of them have been seen in play.
  watch.Record(field);
  const pid_t server = watch.ServerPid();
  const double cpu0 = probe::CpuSeconds(child.Pid()), server0 = probe::CpuSeconds(server);
  const auto play0 = Clock::now();
  const Window menu = v.game ? watch.Find(geometry::Menu()) : 0;
  bool menu_up = false;
  const auto limit = std::chrono::milliseconds(static_cast<long long>(kIntervalMs * periods * 3)) + 30s;
  watch.Run(
      [&] {
        if (menu != 0 && watch.Mapped(menu) != menu_up) {
          menu_up = !menu_up;
          watch.Break();
          if (menu_up) {  // a game over: play on
            ++out.new_games;
            click_go(menu);
          }
        }
        Ticks(watch.Frames(), deadlines.Deadlines(), out);
        return static_cast<int>(out.period_error.size()) >= periods;
      },
      limit);
  const double wall = std::chrono::duration<double>(Clock::now() - play0).count();
  out.cpu = 100 * (probe::CpuSeconds(child.Pid()) - cpu0) / wall;
  out.server_cpu = server > 0 ? 100 * (probe::CpuSeconds(server) - server0) / wall : -1;
  kill(child.Pid(), SIGTERM);
  child.Wait(3s);
  Ticks(watch.Frames(), deadlines.Deadlines(), out);
  if (out.period_error.empty()) return out.Failed("no ticks seen");
  out.ok = true;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int blocks = 5, periods = 200;
  std::vector<std::string> games, envs;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], value = argv[i + 1];
    if (a == "--blocks") blocks = std::max(1, std::atoi(value.c_str()));
    else if (a == "--periods") periods = std::max(10, std::atoi(value.c_str()));
    else if (a == "--game") games.push_back(value);
    else if (a == "--env") envs.push_back(value);
    else {
      std::fprintf(stderr, "usage: %s [--blocks N] [--periods N] [--game PATH]... [--env NAME=VALUE]...\n", argv[0]);
      return 2;
    }
  }
  if (games.empty()) games.push_back(QUORREL_BINARY);

  std::vector<Variant> variants;
  for (const std::string& g : games)
    variants.push_back({games.size() == 1 ? "quorrel" : g, {g}, {}, true});
  variants.push_back({"bare Qt", {BASELINE_BINARY, "--timerfd"}, {}, false});
  const std::size_t plain = variants.size();
  for (const std::string& e : envs)
    for (std::size_t i = 0; i < plain; ++i) {
      Variant v = variants[i];
      v.label += " " + e;
      v.env.push_back(e);
      variants.push_back(v);
    }

  const std::vector<std::vector<Block>> results = frames::InTurn<Block>(
      variants.size(), blocks, [&](std::size_t i) { return RunBlock(variants[i], periods); },
      [&](std::size_t i) { return variants[i].label; });

  using Row = frames::Row<Block>;
  const auto one = frames::One<Block>;
  const Row rows[] = {
      {"exec to first window mapped, ms", 1, one(&Block::exec_to_map)},
      {"first window: map to full paint, ms", 2, one(&Block::first_paint)},
      {"playfield: map to full paint, ms", 2, one(&Block::map_to_paint)},
      {"|period - interval| median, ms", 3, [](const Block& b) { return b.period_error; }},
      {"|period - interval| p95, ms", 3,
       [](const Block& b) { return std::vector<double>{Percentile(b.period_error, 0.95)}; }},
      {"|period - interval| p99, ms", 3,
       [](const Block& b) { return std::vector<double>{Percentile(b.period_error, 0.99)}; }},
      {"deadline to frame median, ms", 3, [](const Block& b) { return b.latency; }},
      {"deadline to frame p95, ms", 3,
       [](const Block& b) { return std::vector<double>{Percentile(b.latency, 0.95)}; }},
      {"deadline to frame p99, ms", 3,
       [](const Block& b) { return std::vector<double>{Percentile(b.latency, 0.99)}; }},
      {"periods late by > 1 ms, %", 2,
       [](const Block& b) {
         return b.period_error.empty()
                    ? std::vector<double>{}
                    : std::vector<double>{100.0 * b.late / static_cast<double>(b.period_error.size())};
       }},
      {"CPU of the program, % of a core", 2, one(&Block::cpu)},
      {"CPU of the X server, % of a core", 2, one(&Block::server_cpu)},
  };
  // The bare window of the same environment is each program's yardstick.
  auto yardstick = [&](std::size_t i) {
    const std::size_t group = i / plain;
    return group * plain + plain - 1;
  };

  std::printf("%d blocks of %d ticks at %.0f ms per program, in turn; each cell: median over every sample "
              "[lowest-highest of the blocks' medians; p95/p99: of the blocks' p95/p99]\n",
              blocks, periods, kIntervalMs);
  std::printf("%-34s", "");
  for (const Variant& v : variants) std::printf(" %-26s", v.label.c_str());
  std::printf("\n");
  for (const Row& r : rows) {
    std::printf("%-34s", r.name);
    for (std::size_t i = 0; i < variants.size(); ++i) std::printf(" %-26s", Cell(Over(results[i], r.samples), r.decimals).c_str());
    std::printf("\n");
  }
  std::printf("\nratios of the medians to the bare window's in the same environment (and to the first program's):\n");
  std::printf("%-34s", "");
  for (std::size_t i = 0; i < variants.size(); ++i)
    if (i != yardstick(i)) std::printf(" %-26s", variants[i].label.c_str());
  for (std::size_t i = 1; i < variants.size(); ++i) std::printf(" %-26s", ("/ " + variants[0].label).c_str());
  std::printf("\n");
  for (const Row& r : rows) {
    std::printf("%-34s", r.name);
    for (std::size_t i = 0; i < variants.size(); ++i) {
      if (i == yardstick(i)) continue;
      std::printf(" %-26s",
                  frames::Ratio(Over(results[i], r.samples).median, Over(results[yardstick(i)], r.samples).median).c_str());
    }
    for (std::size_t i = 1; i < variants.size(); ++i) {
      std::printf(" %-26s", frames::Ratio(Over(results[i], r.samples).median, Over(results[0], r.samples).median).c_str());
    }
    std::printf("\n");
  }
  int new_games = 0;
  for (const Block& b : results[0]) new_games += b.new_games;
  std::printf("(the game was left to play by itself: \"Go!\" clicked again after %d game overs)\n", new_games);
  return 0;
}
