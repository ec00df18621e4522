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
#include <QRegion>

#include "game/frmGame.h"
// After Qt and the game: Xlib's macros would break their headers.
#include "testkit/x/x_session.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/deadline_log.h"
#include "testkit/percentile.h"
#include "testkit/window_geometry.h"
#include "testkit/x/probe.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using probe::Ms;

constexpr double kIntervalMs = frmGameForm::kStartIntervalMs;  // both programs' tick
constexpr auto kSameFrame = 3ms;               // rectangles closer than this belong to one repaint
constexpr double kLateMs = 1;                  // a period this far off the interval counts as late
constexpr auto kPlayerDelay = 500ms;           // from the menu up to "Go!"

// -1 for no figures at all.
double Percentile(const std::vector<double>& v, double p) { return v.empty() ? -1 : testkit::Percentile(v, p); }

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

// One repaint seen by the server: its first and last rectangles.
struct Frame {
  Clock::time_point first, last;
  int segment;  // frames of different segments have a game over between them
};

// The program's windows as the session tracks them, and what the X server's
// Damage extension reports drawn into each, stamped as the session reads it.
class Watcher {
 public:
  struct Win {
    Clock::time_point mapped{}, complete{};  // first map; first time every pixel had been drawn since
    int ours = -1;  // 1: the program's own, 0: the window manager's frame; -1: not known yet
    QRegion drawn;
  };

  explicit Watcher(XSession& x) : x_(x) {
    int error_base = 0;
    if (!XDamageQueryExtension(x_.Dpy(), &damage_base_, &error_base)) throw std::runtime_error("no Damage extension");
    int major = 1, minor = 1;
    XDamageQueryVersion(x_.Dpy(), &major, &minor);
    x_.OnEvent([this](const XEvent& e) { Handle(e, Clock::now()); });
  }
  ~Watcher() { x_.OnEvent({}); }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  // The X server's process, from the credentials of the connection to it.
  pid_t ServerPid() const {
    ucred cred{};
    socklen_t len = sizeof cred;
    return getsockopt(ConnectionNumber(x_.Dpy()), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 ? cred.pid : -1;
  }

  // Handles events until `done` holds or `timeout` passes; false on timeout.
  bool Run(const std::function<bool()>& done, Clock::duration timeout) {
    return x_.WaitFor(done, std::chrono::ceil<std::chrono::milliseconds>(timeout));
  }

  // The process whose windows are the program's.
  void Program(pid_t pid) { program_ = pid; }
  const Win& At(Window id) const { return windows_.at(id); }
  bool Mapped(Window id) const { return x_.Clients().at(id).mapped; }
  // The program's window of this size that has been mapped, or 0.
  Window Find(geometry::Size size) {
    for (auto& [id, w] : windows_) {
      const XSession::Client& c = x_.Clients().at(id);
      if (Ours(id, w) && c.width == size.width && c.height == size.height) return id;
    }
    return 0;
  }
  // The program's first window to be mapped, or 0.
  Window FirstMapped() {
    for (auto& [id, w] : windows_)
      if (Ours(id, w)) return id;
    return 0;
  }
  // From now on, repaints of this window are kept as frames.
  void Record(Window w) { recorded_ = w; }
  const std::vector<Frame>& Frames() const { return frames_; }
  // Starts a new segment: a game over (the menu is back) or the end of one.
  void Break() { ++segment_; }

 private:
  void Handle(const XEvent& e, Clock::time_point now) {
    if (e.type == damage_base_ + XDamageNotify) {
      const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
      const auto it = windows_.find(d.drawable);
      if (it == windows_.end() || !Mapped(d.drawable)) return;
      Win& w = it->second;
      const XSession::Client& c = x_.Clients().at(d.drawable);
      w.drawn += QRect(d.area.x, d.area.y, d.area.width, d.area.height);
      if (w.complete == Clock::time_point{} && QRegion(0, 0, c.width, c.height).subtracted(w.drawn).isEmpty())
        w.complete = now;
      if (d.drawable != recorded_) return;
      if (!frames_.empty() && frames_.back().segment == segment_ && now - frames_.back().last < kSameFrame)
        frames_.back().last = now;
      else
        frames_.push_back({now, now, segment_});
      return;
    }
    // A window the session has begun to track, or one it tracks mapped.
    if (e.type == CreateNotify && x_.Clients().count(e.xcreatewindow.window) != 0) {
      windows_[e.xcreatewindow.window];
      XDamageCreate(x_.Dpy(), e.xcreatewindow.window, XDamageReportRawRectangles);
    }
    const Window id = e.type == CreateNotify ? e.xcreatewindow.window : e.type == MapNotify ? e.xmap.window : 0;
    const auto it = windows_.find(id);
    if (it != windows_.end() && it->second.mapped == Clock::time_point{} && Mapped(id)) it->second.mapped = now;
  }

  // Whether a mapped window is the program's, from the process it names.
  bool Ours(Window id, Win& w) {
    if (w.mapped == Clock::time_point{}) return false;
    if (w.ours < 0) {
      Atom type;
      int format;
      unsigned long n = 0, after;
      unsigned char* data = nullptr;
      XGetWindowProperty(x_.Dpy(), id, x_.AtomNamed("_NET_WM_PID"), 0, 1, False, XA_CARDINAL, &type, &format, &n,
                         &after, &data);
      if (data != nullptr) {
        w.ours = n == 1 && static_cast<pid_t>(*reinterpret_cast<const long*>(data)) == program_;
        XFree(data);
      }
    }
    return w.ours == 1;
  }

  XSession& x_;
  pid_t program_ = -1;
  int damage_base_ = 0;
  std::map<Window, Win> windows_;
  Window recorded_ = 0;
  std::vector<Frame> frames_;
  int segment_ = 0;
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
    x.FakeClick(rx + geometry::kGoButton.x, ry + geometry::kGoButton.y, 1);
  };
  if (v.game) {
    const Window menu = watch.Find(geometry::kMenu);
    if (menu == 0) return out.Failed("no menu");
    click_go(menu);
  }
  Window field = 0;
  auto painted = [&] {
    field = watch.Find(geometry::kGame);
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
  const Window menu = v.game ? watch.Find(geometry::kMenu) : 0;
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

// A figure of one program over the blocks: its median over all the samples,
// and the range of the blocks' medians.
struct Figure {
  double median = -1, low = -1, high = -1;
};

Figure Over(const std::vector<Block>& blocks, const std::function<std::vector<double>(const Block&)>& samples) {
  std::vector<double> all, medians;
  for (const Block& b : blocks) {
    if (!b.ok) continue;
    const std::vector<double> s = samples(b);
    if (s.empty()) continue;
    all.insert(all.end(), s.begin(), s.end());
    medians.push_back(Percentile(s, 0.5));
  }
  if (all.empty()) return {};
  return {Percentile(all, 0.5), *std::min_element(medians.begin(), medians.end()),
          *std::max_element(medians.begin(), medians.end())};
}

std::string Cell(const Figure& f, int decimals) {
  if (f.median < 0) return "-";
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.*f [%.*f-%.*f]", decimals, f.median, decimals, f.low, decimals, f.high);
  return buf;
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

  // Blocks in turn, each round starting one program further on, so that none
  // always follows the same one.
  std::vector<std::vector<Block>> results(variants.size());
  for (int b = 0; b < blocks; ++b)
    for (std::size_t k = 0; k < variants.size(); ++k) {
      const std::size_t i = (static_cast<std::size_t>(b) + k) % variants.size();
      Block r = RunBlock(variants[i], periods);
      if (!r.ok) std::fprintf(stderr, "%s: block %d failed: %s\n", variants[i].label.c_str(), b + 1, r.failure);
      results[i].push_back(std::move(r));
    }

  struct Row {
    const char* name;
    int decimals;
    std::function<std::vector<double>(const Block&)> samples;
  };
  auto one = [](double Block::*field) {
    return [field](const Block& b) { return b.*field >= 0 ? std::vector<double>{b.*field} : std::vector<double>{}; };
  };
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
      const double a = Over(results[i], r.samples).median, b = Over(results[yardstick(i)], r.samples).median;
      std::printf(" %-26s", a >= 0 && b > 0 ? (std::to_string(a / b).substr(0, 5) + "x").c_str() : "-");
    }
    for (std::size_t i = 1; i < variants.size(); ++i) {
      const double a = Over(results[i], r.samples).median, b = Over(results[0], r.samples).median;
      std::printf(" %-26s", a >= 0 && b > 0 ? (std::to_string(a / b).substr(0, 5) + "x").c_str() : "-");
    }
    std::printf("\n");
  }
  int new_games = 0;
  for (const Block& b : results[0]) new_games += b.new_games;
  std::printf("(the game was left to play by itself: \"Go!\" clicked again after %d game overs)\n", new_games);
  return 0;
}
