// A session played on the real window with real input, taken down by
// quorrel-record and played again by quorrel-script on the headless runtime:
// the runner must print, byte for byte, the states that the desktop game
// went through. The input comes through the X server (XTest): Go!, arrow keys
// tapped and held down under the server's auto-repeat, P and Continue...,
// balls lost on purpose, and in between a bot that follows the ball until a
// level has been cleared and the high score beaten; a name typed, first
// without and then with a character outside the Basic Multilingual Plane;
// the menu of the game over, Go! again, one more game over and Quit!.
//
// What is compared does not depend on how the session went: the recorder's
// own account against the runner's. How it went is checked afterwards from
// the script, so that the test fails when a phase it is meant to cover was
// never reached.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game/program.h"
#include "testkit/dump_field.h"
#include "testkit/script_lines.h"
#include "testkit/steering.h"
#include "testkit/window_geometry.h"
#include "testkit/x/x_session.h"
// After the harness, which includes Qt before Xlib.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace steering = testkit::steering;

constexpr int kStartingHighScore = 150;
constexpr auto kWindowTimeout = 20s;
// How long the bot may take to clear a level and beat the high score.
constexpr auto kPlayBudget = 420s;

// A character outside the Basic Multilingual Plane, U+1F642, and its UTF-8.
constexpr char32_t kSmile = 0x1F642;
constexpr const char* kSmileUtf8 = "\xF0\x9F\x99\x82";

// The bot's choices come from this seed, printed by the test, so that a
// failing run's choices can be made again; QUORREL_BOT_SEED gives another.
constexpr std::uint32_t kBotSeed = 20240601;

// A file another process writes as it goes, read a complete line at a time.
class GrowingFile {
 public:
  explicit GrowingFile(std::string path) : path_(std::move(path)) {}
  // The lines completed since the last call.
  std::vector<std::string> NewLines() {
    std::vector<std::string> lines;
    std::ifstream in(path_, std::ios::binary);
    if (!in) return lines;
    in.seekg(static_cast<std::streamoff>(offset_));
    std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    offset_ += chunk.size();
    partial_ += chunk;
    std::size_t start = 0, nl;
    while ((nl = partial_.find('\n', start)) != std::string::npos) {
      lines.push_back(partial_.substr(start, nl - start));
      start = nl + 1;
    }
    partial_.erase(0, start);
    return lines;
  }

 private:
  std::string path_;
  std::size_t offset_ = 0;
  std::string partial_;
};

// The playfield as the game lays it out: its width, and each brick's box.
struct Playfield {
  double width;
  std::vector<forms::Box> bricks;
};
const Playfield& Designed() {
  static const Playfield field = [] {
    forms::NullRuntime rt;
    Program p(rt);
    Playfield f{p.frmGame.Width(), {}};
    for (int i = 0; i < frmGameForm::kBrickCount; ++i) {
      const forms::Shape& b = p.frmGame.Bricks(i);
      f.bricks.push_back({b.Left, b.Top, b.Width, b.Height});
    }
    return f;
  }();
  return field;
}

// What the bot reads of a dump line.
struct State {
  steering::Play play{};
  int lives = 0, score = 0, high_score = 0;
  std::string name_box;
  std::vector<int> standing;  // the bricks still there
};

std::optional<State> ReadState(const std::string& dump) {
  State s;
  s.play.field_width = Designed().width;
  const auto box = [&](const char* key, forms::Box& b) {
    return std::sscanf(testkit::DumpField(dump, key).c_str(), "[%lf,%lf,%lf,%lf]", &b.Left, &b.Top, &b.Width,
                       &b.Height) == 4;
  };
  const auto num = [&](const char* key, int& v) { return std::sscanf(testkit::DumpField(dump, key).c_str(), "%d", &v) == 1; };
  if (!box("Ball", s.play.ball) || !box("Bat", s.play.bat) || !num("BallDX", s.play.ball_dx) ||
      !num("BallDY", s.play.ball_dy) || !num("BatDX", s.play.bat_dx) || !num("Lives", s.lives) ||
      !num("Score", s.score) || !num("HighScore", s.high_score))
    return std::nullopt;
  s.name_box = testkit::DumpField(dump, "NameBox");
  const std::string bricks = testkit::DumpField(dump, "Bricks");
  int visible = 0, fill = 0, used = 0;
  for (std::size_t at = 1, i = 0; std::sscanf(bricks.c_str() + at, "[%d,%d]%n", &visible, &fill, &used) == 2; ++i) {
    if (visible != 0) s.standing.push_back(static_cast<int>(i));
    at += static_cast<std::size_t>(used) + 1;
  }
  return s;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a program to its end with its standard output in a file; its status.
int RunToFile(std::vector<std::string> argv, const std::string& out_path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class RecordAndReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* seed = std::getenv("QUORREL_BOT_SEED")) {
      char* end = nullptr;
      const unsigned long value = std::strtoul(seed, &end, 10);
      ASSERT_TRUE(*seed != '\0' && *end == '\0' && value <= UINT32_MAX)
          << "QUORREL_BOT_SEED is not a number from 0 to " << UINT32_MAX << ": " << seed;
      bot_seed_ = static_cast<std::uint32_t>(value);
    }
    rng_.seed(bot_seed_);
    std::printf("bot seed %u (QUORREL_BOT_SEED sets another)\n", bot_seed_);
    RecordProperty("bot_seed", std::to_string(bot_seed_));
    out_ = ::testing::TempDir() + "/quorrel-record-" + std::to_string(getpid()) + ".txt";
    BindKeysym(0x01000000 | kSmile);
    recorder_ = std::make_unique<Child>(std::vector<std::string>{QUORREL_RECORD, out_},
                                        WithQuietLeakReport(x.ClientEnvironment()));
    script_ = std::make_unique<GrowingFile>(out_);
    expected_ = std::make_unique<GrowingFile>(out_ + ".expected");
    start_ = Clock::now();
  }

  // The recording is kept for a look when the test fails.
  void TearDown() override {
    if (HasFailure()) return;
    for (const char* suffix : {"", ".expected", ".replay"}) std::remove((out_ + suffix).c_str());
  }

  // --- the program's windows ---

  // The mapped window of the program with this client size.
  std::optional<Window> Find(geometry::Size window) {
    x.WaitFor([] { return true; }, 0ms);  // take in what has happened
    for (const auto& [id, c] : x.Clients())
      if (c.mapped && c.width == window.width && c.height == window.height) return id;
    return std::nullopt;
  }
  bool WaitForWindow(geometry::Size window) {
    return x.WaitFor([&] { return Find(window).has_value() || !recorder_->Running(); }, kWindowTimeout) &&
           Find(window);
  }
  bool WaitUntilGone(geometry::Size window) { return x.WaitFor([&] { return !Find(window); }, kWindowTimeout); }
  void ClickIn(geometry::Size window, geometry::Point at) {
    const std::optional<Window> w = Find(window);
    ASSERT_TRUE(w);
    int left, top;
    x.RootPosition(*w, left, top);
    x.FakeClick(left + at.x, top + at.y, 1);
  }
  void Activate(geometry::Size window) {
    const std::optional<Window> w = Find(window);
    ASSERT_TRUE(w);
    ASSERT_EQ(x.Run({"xdotool", "windowactivate", "--sync", std::to_string(*w)}), 0);
  }
  // The menu's button, then the game window with the keyboard.
  void Go() {
    ASSERT_TRUE(WaitForWindow(geometry::Menu())) << recorder_->Stderr();
    ClickIn(geometry::Menu(), geometry::Middle("frmMenu", "cmdGo"));
    ASSERT_TRUE(WaitUntilGone(geometry::Menu()));
    ASSERT_TRUE(WaitForWindow(geometry::Game()));
    Activate(geometry::Game());
  }

  // --- what the recorder has taken down so far ---

  // Takes in the new lines of both files.
  void Follow() {
    for (const std::string& l : script_->NewLines())
      if (l.rfind("key ", 0) == 0) ++keys_seen_;
    for (std::string& l : expected_->NewLines()) {
      if (!l.empty() && l[0] == '{') last_dump_ = l;
      ++dumps_seen_;
    }
  }
  std::optional<State> Now() {
    Follow();
    return ReadState(last_dump_);
  }
  // Waits until the recorder has taken down `n` more events (or the program
  // has stopped taking events: a window that stops the timer is open).
  void WaitForEvents(long n, std::chrono::milliseconds timeout = 2s) {
    const long target = dumps_seen_ + n;
    x.WaitFor([&] { return Follow(), dumps_seen_ >= target; }, timeout);
  }

  // --- input ---

  void Tap(unsigned long keysym) {
    const unsigned kc = x.KeycodeOf(keysym);
    x.FakeKey(kc, true);
    x.FakeKey(kc, false);
  }
  // A spare keycode for a keysym the keyboard has no key for, bound before the
  // program starts so that its keymap has it from the first.
  void BindKeysym(unsigned long keysym) {
    int min_kc = 0, max_kc = 0;
    XDisplayKeycodes(x.Dpy(), &min_kc, &max_kc);
    for (int kc = max_kc; kc >= min_kc; --kc) {
      if (XkbKeycodeToKeysym(x.Dpy(), static_cast<KeyCode>(kc), 0, 0) != NoSymbol) continue;
      KeySym syms[2] = {keysym, keysym};
      XChangeKeyboardMapping(x.Dpy(), kc, 2, syms, 1);
      XSync(x.Dpy(), False);
      return;
    }
    FAIL() << "no spare keycode";
  }
  // Types text as keys: letters with Shift where the keyboard needs it.
  void Type(const std::u32string& text) {
    const unsigned shift = x.KeycodeOf(XK_Shift_L);
    for (const char32_t c : text) {
      const KeySym sym = c < 0x100 ? c : 0x01000000 | c;
      const unsigned kc = x.KeycodeOf(sym);
      ASSERT_NE(kc, 0u) << "no key types U+" << std::hex << static_cast<unsigned>(c);
      const bool shifted = XkbKeycodeToKeysym(x.Dpy(), static_cast<KeyCode>(kc), 0, 0) != sym;
      if (shifted) x.FakeKey(shift, true);
      x.FakeKey(kc, true);
      x.FakeKey(kc, false);
      if (shifted) x.FakeKey(shift, false);
    }
  }

  // --- play ---

  enum class Aim { Catch, Miss };
  enum class Stop { Done, Menu, HighScore, Timeout, Ended };

  // Plays until `done` holds for the state the recorder last took down, or a
  // window other than the level announcement opens: the bot brings the bat
  // to where the ball comes down (or away from it), a few taps of the arrow
  // keys at a time, meeting the ball off the bat's centre so that it leaves
  // for a brick picked at each descent; and it answers the announcement with
  // a click.
  Stop Play(const std::function<bool(const State&)>& done, Aim aim, std::chrono::seconds budget) {
    const auto until = Clock::now() + budget;
    int last_dy = 0, brick = -1;
    while (Clock::now() < until) {
      if (!recorder_->Running()) return Stop::Ended;
      if (Find(geometry::Menu())) return Stop::Menu;
      if (Find(geometry::HighScore())) return Stop::HighScore;
      if (const std::optional<Window> pause = Find(geometry::Pause())) {
        if (x.Title(*pause).rfind("Prepare for level ", 0) == 0) ++announcements_;
        ClickIn(geometry::Pause(), geometry::Middle("frmGamePaused", "Close"));
        WaitUntilGone(geometry::Pause());
        if (Find(geometry::Game())) Activate(geometry::Game());
        continue;
      }
      const std::optional<State> s = Now();
      if (!s) {
        WaitForEvents(1);
        continue;
      }
      if (done(*s)) return Stop::Done;
      const steering::Play& now = s->play;
      double target = steering::Landing(now);
      if (now.ball_dy > 0) {
        if (last_dy <= 0 && !s->standing.empty())
          brick = s->standing[std::uniform_int_distribution<std::size_t>(0, s->standing.size() - 1)(rng_)];
        // The bounce gives BallDX = BatDX / 2 - (bat's centre - ball's) / 5:
        // a bat nearly at rest that far to the side sends the ball on.
        double dx = 0;
        if (brick >= 0) {
          const forms::Box& b = Designed().bricks[static_cast<std::size_t>(brick)];
          const double rise = std::max(1.0, (now.bat.Top - now.ball.Height - (b.Top + b.Height)) / now.ball_dy);
          dx = std::clamp((b.Left + b.Width / 2 - target) / rise, -120.0, 120.0);
        }
        target -= 5 * dx;
      }
      last_dy = now.ball_dy;
      if (aim == Aim::Miss) target = target < now.field_width / 2 ? now.field_width : 0;
      const std::vector<int> pushes = steering::Pushes(now, target);
      for (const int direction : pushes) Tap(direction > 0 ? XK_Right : XK_Left);
      // Decide again once the taps and the next tick have been taken down.
      WaitForEvents(static_cast<long>(pushes.size()) + 1);
    }
    return Stop::Timeout;
  }

  // Holds an arrow key down, so that the server repeats it, until `done`
  // holds; the number of key events the recorder took down meanwhile.
  long Hold(unsigned long keysym, const std::function<bool(const State&)>& done, std::chrono::seconds limit) {
    const unsigned kc = x.KeycodeOf(keysym);
    Follow();
    const long before = keys_seen_;
    x.FakeKey(kc, true);
    x.WaitFor(
        [&] {
          const std::optional<State> s = Now();
          return !recorder_->Running() || (s && done(*s));
        },
        limit);
    x.FakeKey(kc, false);
    WaitForEvents(1);
    return keys_seen_ - before;
  }

  XSession x;
  std::string out_;
  std::unique_ptr<Child> recorder_;
  std::unique_ptr<GrowingFile> script_, expected_;
  std::string last_dump_;
  long dumps_seen_ = 0, keys_seen_ = 0;
  int announcements_ = 0;
  Clock::time_point start_;
  std::uint32_t bot_seed_ = kBotSeed;
  std::mt19937 rng_;
};

TEST_F(RecordAndReplay, TheRunnerPrintsExactlyWhatTheDesktopGameWentThrough) {
  // Go!, then the arrow keys tapped.
  Go();
  if (HasFatalFailure()) return;
  WaitForEvents(3);
  for (const unsigned long key : {XK_Right, XK_Right, XK_Left, XK_Right}) {
    Tap(key);
    WaitForEvents(2);
  }
  // P and Continue...
  Tap(XK_p);
  ASSERT_TRUE(WaitForWindow(geometry::Pause()));
  EXPECT_EQ(x.Title(*Find(geometry::Pause())), "Game paused...");
  ClickIn(geometry::Pause(), geometry::Middle("frmGamePaused", "Close"));
  ASSERT_TRUE(WaitUntilGone(geometry::Pause()));
  Activate(geometry::Game());

  // A ball lost with the left arrow held down: the bat runs to the wall. The
  // key goes down as the ball leaves the bat, so that it is held long enough
  // for the server to repeat it.
  ASSERT_EQ(Play([](const State& s) { return s.play.ball_dy < 0; }, Aim::Catch, 30s), Stop::Done);
  const long repeated = Hold(XK_Left, [](const State& s) { return s.lives < 3; }, 30s);
  EXPECT_GT(repeated, 3) << "the held key was not repeated";
  ASSERT_EQ(Now().value_or(State{}).lives, 2);

  // The bot keeps the ball in play until the high score is beaten, which
  // takes a cleared level; a game over on the way starts another game.
  int game_overs = 0;
  Stop stop = Stop::Timeout;
  const auto play_until = Clock::now() + kPlayBudget;
  while (Clock::now() < play_until) {
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(play_until - Clock::now());
    stop = Play([](const State& s) { return s.score > kStartingHighScore; }, Aim::Catch, left);
    if (stop != Stop::Menu) break;
    ++game_overs;
    Go();
    if (HasFatalFailure()) return;
  }
  // Then the balls that are left are lost on purpose: the game is over.
  if (stop == Stop::Done || stop == Stop::Timeout) stop = Play([](const State&) { return false; }, Aim::Miss, 120s);
  ASSERT_TRUE(stop == Stop::HighScore || stop == Stop::Menu) << static_cast<int>(stop);
  ++game_overs;
  const bool high_score = stop == Stop::HighScore;
  int new_high_score = 0;
  if (high_score) {
    WaitForEvents(1);  // the window leaves the timer on
    new_high_score = Now().value_or(State{}).high_score;
    EXPECT_GT(new_high_score, kStartingHighScore);
    // The name box takes the typing; "Pim" is selected, so it goes.
    Activate(geometry::HighScore());
    Type(U"Ann Lee");
    EXPECT_TRUE(x.WaitFor([&] { return Now().value_or(State{}).name_box == "\"Ann Lee\""; }, kWindowTimeout))
        << last_dump_;
    Type(std::u32string(U" ") + kSmile);
    const std::string with_smile = std::string("\"Ann Lee ") + kSmileUtf8 + "\"";
    EXPECT_TRUE(x.WaitFor([&] { return Now().value_or(State{}).name_box == with_smile; }, kWindowTimeout))
        << last_dump_;
    ClickIn(geometry::HighScore(), geometry::Middle("frmNewHiscore", "Command1"));
    ASSERT_TRUE(WaitUntilGone(geometry::HighScore()));
  }

  // The menu of the game over, Go! again, one more game over, and Quit!.
  Go();
  if (HasFatalFailure()) return;
  stop = Play([](const State&) { return false; }, Aim::Miss, 120s);
  ASSERT_EQ(stop, Stop::Menu);
  ++game_overs;
  ClickIn(geometry::Menu(), geometry::Middle("frmMenu", "CmdQuit"));
  ASSERT_EQ(recorder_->Wait(kWindowTimeout), 0) << recorder_->Stderr();
  const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();

  // The proof: the runner on the script prints the recorder's account.
  const std::string replay = out_ + ".replay";
  ASSERT_EQ(RunToFile({QUORREL_SCRIPT, out_}, replay), 0);
  const std::string want = ReadFile(out_ + ".expected"), got = ReadFile(replay);
  if (got != want) {
    const std::vector<std::string> w = testkit::Lines(want), g = testkit::Lines(got);
    std::size_t i = 0;
    while (i < w.size() && i < g.size() && w[i] == g[i]) ++i;
    ADD_FAILURE() << "the replay of " << out_ << " differs from the recording at line " << i + 1 << " of "
                  << w.size() << "\n  recorded: " << (i < w.size() ? w[i] : "<nothing>")
                  << "\n  replayed: " << (i < g.size() ? g[i] : "<nothing>");
  }
  const std::vector<std::string> states = testkit::Lines(want);
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.back(), "ended");

  // What the session went through, from the script and the states.
  const std::vector<std::string> script = testkit::Lines(ReadFile(out_));
  const auto count = [&](const std::string& line) { return std::count(script.begin(), script.end(), line); };
  std::map<std::string, long> events;  // by command; dump, clock and set act at once
  for (const testkit::ScriptLine& l : testkit::ReadScriptLines(ReadFile(out_))) ++events[l.words[0]];
  // Every event but the last is followed by the dump line of the state it
  // left; the start-up state comes first, and "ended" last.
  EXPECT_EQ(static_cast<long>(states.size()) - 1,
            events["tick"] + events["key"] + events["click"] + events["close"] + events["text"]);
  std::printf("recorded: %zu events (%ld ticks, %ld keys, %ld clicks, %ld closes, %ld name-box changes) in %.0f s; "
              "%ld key events from one held press; %d level announcements, %d game overs, a new high score: %s\n",
              states.size() - 1, events["tick"], events["key"], events["click"], events["close"], events["text"],
              seconds, repeated, announcements_, game_overs, high_score ? "yes" : "no");
  EXPECT_GE(count("click cmdGo"), 2);
  EXPECT_GE(count("key 80"), 1);
  EXPECT_GE(count("click Close"), 1);
  EXPECT_EQ(count("click CmdQuit"), 1);
  EXPECT_GE(announcements_, 1) << "no level was cleared in " << kPlayBudget.count() << " s of play";
  EXPECT_TRUE(high_score) << "the high score was not beaten in " << kPlayBudget.count() << " s of play";
  EXPECT_NE(want.find("\"MenuLabel\":\"Highest score is "), std::string::npos);
  if (high_score) {
    EXPECT_EQ(count("text NewHiScore Ann Lee"), 1);
    EXPECT_EQ(count(std::string("text NewHiScore Ann Lee ") + kSmileUtf8), 1);
    EXPECT_NE(want.find(std::string("\"MenuLabel\":\"Highest score is ") + std::to_string(new_high_score) +
                        " by Ann Lee " + kSmileUtf8 + "\""),
              std::string::npos);
  }
}

}  // namespace
