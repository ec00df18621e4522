// Long random sessions of play, generated one line at a time from the state
// the game is in, so that every line is one the program can take: "Go!" while
// the menu is open, "Continue..." or the close box while paused, a name and
// "Okay!" (or the close box) for a new high score, and otherwise ticks, arrow
// keys, P, other keys, clock changes and now and then a move that puts the
// ball against a standing brick so that levels get cleared.
//
// The generator is the script's byte source: the reader asks it for more
// bytes exactly when the runtime wants its next event, so each request is the
// moment between two events. There every invariant of the game is checked
// before the next line is made up, and again after every timer event. The lines are recorded as they go out;
// a failing session prints its seed and the script that replays it with
// quorrel-script, and every session is replayed from its recorded script to
// prove that the script alone reproduces it.
//
// QUORREL_SESSIONS=N runs N sessions per block instead of the default;
// QUORREL_SESSION_SEED=S starts the seeds at S (to soak beyond the CI set).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "game/program.h"
#include "script/dump_line.h"
#include "script/script_reader.h"
#include "script/script_runner.h"
#include "script/script_writer.h"

namespace {

namespace ln = script::line;

constexpr int kEventsPerSession = 5000;
constexpr int kBlocks = 8;
constexpr int kSessionsPerBlock = 25;  // 8 x 25 = 200 sessions
constexpr std::uint64_t kFirstSeed = 20240601;

constexpr int kIntervalFloor = 16;

// How a session plays. Each block of sessions cycles through all of them.
struct Profile {
  const char* name;
  bool steer;        // steer the bat under the ball, else press arrows at random
  int brick_move;    // per mille of play events that first put the ball at a brick
};
constexpr Profile kProfiles[] = {
    {"random keys", false, 0},
    {"steering", true, 0},
    {"steering, a few brick moves", true, 60},
    {"steering, many brick moves", true, 300},
    {"random keys, many brick moves", false, 300},
};
constexpr int kProfileCount = static_cast<int>(std::size(kProfiles));

std::string Num(double v) {
  std::ostringstream o;
  o.precision(17);
  o << v;
  return o.str();
}

// What a session saw; summed over a block to show that the generator reaches
// every phase it is meant to.
struct Coverage {
  long events = 0;
  int pauses = 0, announcements = 0, high_scores = 0, game_overs = 0, quits = 0;
  int lowest_interval = 60, highest_level = 1, highest_score = 0;

  void Add(const Coverage& o) {
    events += o.events;
    pauses += o.pauses;
    announcements += o.announcements;
    high_scores += o.high_scores;
    game_overs += o.game_overs;
    quits += o.quits;
    lowest_interval = std::min(lowest_interval, o.lowest_interval);
    highest_level = std::max(highest_level, o.highest_level);
    highest_score = std::max(highest_score, o.highest_score);
  }
};

class SessionGenerator : public headless::GeneratedSource {
 public:
  SessionGenerator(std::uint64_t seed, const Profile& profile, int events)
      : rng_(seed), profile_(profile), events_left_(events) {
    next_ = "# random session, seed " + std::to_string(seed) + " (" + profile.name + ")\n";
  }

  // Also checks after every timer event, so that the ticks of a `tick N`
  // batch and those that reach a dialog's loop are checked one by one.
  void Attach(Program& p) {
    P = &p;
    forms::Timer& timer = p.frmGame.tmrGameSpeed;
    timer.Tick = [this, inner = timer.Tick] {
      inner();
      if (!P->Rt.Ending()) Check();
    };
  }

  const std::string& failure() const { return failure_; }

 protected:
  void Generate() override {
    if (!failure_.empty() || finished_) return;
    Check();
    if (!failure_.empty()) return;
    MakeNext();
  }

 public:
  bool quit_at_end() const { return quit_; }
  const Coverage& coverage() const { return cov_; }

 private:
  // --- the invariants, between two events ---------------------------------

  void Fail(const std::string& what) {
    if (failure_.empty())
      failure_ = "after event " + std::to_string(cov_.events) + ": " + what + "\n  state: " + DumpLine(*P);
  }
  void Expect(bool ok, const std::string& what) {
    if (!ok) Fail(what);
  }

  void Check() {
    frmGameForm& g = P->frmGame;
    if (P->Rt.Ending()) return Fail("the program ended before the session's last event");
    if (P->Rt.OpenModals().size() > 1) return Fail("more than one modal window is open");
    if (!unchanged_.empty()) {
      const std::string now = DumpLine(*P);
      if (now != unchanged_) return Fail("an event taken by a dialog changed the game; before it:\n  " + unchanged_);
      unchanged_.clear();
    }

    // The variables, wherever the game is.
    const int batdx = P->BatDX.value(), score = P->Score.value(), lives = P->Lives.value();
    const int left = P->BricksLeft.value(), level = P->Level.value();
    Expect(batdx >= -549 && batdx <= 549, "BatDX out of -549..549");
    Expect(score >= 0, "Score below 0");
    Expect(lives >= 0 && lives <= 3, "Lives out of 0..3");
    Expect(left >= -1 && left <= 19, "BricksLeft out of -1..19");
    int standing = 0;
    for (int i = 0; i < frmGameForm::kBrickCount; ++i) {
      const forms::Shape& b = g.Bricks(i);
      Expect(b.Visible == vb::True || b.Visible == vb::False, "a brick's Visible is neither -1 nor 0");
      if (b.Visible != vb::True) continue;
      ++standing;
      const int fs = b.FillStyle.value();
      Expect(fs == 7 || fs == 5 || fs == 1, "a standing brick with FillStyle " + std::to_string(fs));
    }
    Expect(left == standing - 1, "BricksLeft is not the standing bricks minus one");
    Expect(level >= 1, "Level below 1");
    const int interval = g.tmrGameSpeed.Interval();
    Expect(interval == std::max(kIntervalFloor, 62 - 2 * level),
           "the interval is not 60 less 2 per cleared level, down to " + std::to_string(kIntervalFloor));
    Expect(P->BallDY == 200 || P->BallDY == -200, "BallDY is not 200 or -200");
    Expect(P->BallDX.value() >= -481 && P->BallDX.value() <= 481, "BallDX beyond what a bounce can give");
    Expect(P->LastBrick == 19 && P->GameSpeed == 60, "LastBrick or GameSpeed changed");
    Expect(P->QuitGame == vb::False, "QuitGame set while the program goes on");
    Expect(P->HighScore >= high_score_, "HighScore went down");
    Expect(forms::TextBox::FirstCharacters(P->HighScoreName, 20) == P->HighScoreName,
           "HighScoreName longer than 20 characters");
    high_score_ = P->HighScore.value();

    // The shapes: the bat rests or glides strictly inside the walls, the ball
    // is back inside the playfield after every tick.
    Expect(g.Ball.Width == 255 && g.Ball.Height == 255, "the ball changed size");
    Expect(g.Bat.Width == 1807.5 && g.Bat.Height == 375 && g.Bat.Top == 4920, "the bat changed size or height");
    Expect(g.Bat.Left > 0 && g.Bat.Left + g.Bat.Width < g.Width(), "the bat touches or passes a wall");
    Expect(g.Ball.Left >= 0 && g.Ball.Left + g.Ball.Width <= g.Width(), "the ball is beyond a side wall");
    Expect(g.Ball.Top >= g.ScoreBar.Height && g.Ball.Top + g.Ball.Height <= g.Bat.Top + g.Bat.Height,
           "the ball is above the score bar or below the bat");

    // The windows, by which one takes input now.
    forms::Form* top = Top();
    const bool in_tick = g.InTick == vb::True;
    Expect(g.InTick == vb::True || g.InTick == vb::False, "InTick is neither -1 nor 0");
    Expect(P->frmMenu.Loaded() == (top == &P->frmMenu), "the menu is loaded but not shown, or the reverse");
    Expect(P->frmNewHiscore.Loaded() == (top == &P->frmNewHiscore),
           "the high-score window is loaded but not shown, or the reverse");
    if (top != &P->frmGamePaused)
      Expect(P->frmGamePaused.CurrentCaption() == "Game paused...", "the pause window kept another caption");
    if (top != &P->frmMenu) Expect(g.ScoreBar.Caption == g.ScoreBarText(), "the score bar is out of date");
    if (top != prev_top_) Entered(top, in_tick);

    const vb::Int16 enabled = g.tmrGameSpeed.Enabled();
    if (top == nullptr) {
      Expect(enabled == vb::True && !in_tick, "in play the timer must run and no tick be under way");
      Expect(lives >= 1, "in play with no life left");
    } else if (top == &P->frmMenu) {
      Expect(enabled == vb::False, "the timer runs behind the menu");
      Expect(in_tick == started_, started_ ? "the menu of a game over is not inside a tick"
                                           : "the start-up menu is inside a tick");
      Expect(lives == 3 && level == 1 && score == 0 && left == 19 && interval == 60,
             "the menu is open on a game that is not new");
      for (int i = 0; i < frmGameForm::kBrickCount; ++i)
        Expect(g.Bricks(i).FillStyle == 7, "a brick is damaged behind the menu");
      Expect(P->frmMenu.lblHiscore.Caption ==
                 "Highest score is " + std::to_string(P->HighScore.value()) + " by " + P->HighScoreName,
             "the menu label does not show the high score and its holder");
      if (started_) Expect(g.ScoreBar.Caption.find(", 0 Lives, ") != std::string::npos,
                           "the score bar behind a game-over menu does not show the finished game");
      else Expect(g.ScoreBar.Caption == "Score: ", "the score bar was written before the first Go!");
    } else if (top == &P->frmGamePaused) {
      Expect(enabled == vb::False, "the timer runs behind the pause window");
      const std::string caption = P->frmGamePaused.CurrentCaption();
      if (in_tick) Expect(caption == "Prepare for level " + std::to_string(level), "wrong level announcement");
      else Expect(caption == "Game paused...", "wrong pause caption");
      Expect(lives >= 1, "paused with no life left");
    } else if (top == &P->frmNewHiscore) {
      Expect(enabled == vb::True && in_tick, "the high-score window must leave the timer on inside its tick");
      Expect(lives == 0 && P->HighScore == P->Score, "a high-score window for a game that is not over or not best");
      Expect(P->frmNewHiscore.NewHiScore.Text == typed_name_, "the name box does not hold what was typed");
    } else {
      Fail("an unexpected window is open: " + top->Design.Name);
    }
    if (top != &P->frmMenu && prev_top_ != &P->frmMenu)
      Expect(score >= prev_score_ && lives <= prev_lives_, "the score fell or a life came back within a game");

    prev_top_ = top;
    prev_score_ = score;
    prev_lives_ = lives;
    cov_.lowest_interval = std::min(cov_.lowest_interval, interval);
    cov_.highest_level = std::max(cov_.highest_level, level);
    cov_.highest_score = std::max(cov_.highest_score, score);
  }

  // A window has come up (or play has resumed).
  void Entered(forms::Form* top, bool in_tick) {
    if (prev_top_ == &P->frmNewHiscore)  // however it was closed, the name box is the new holder
      Expect(P->HighScoreName == typed_name_, "HighScoreName is not what the name box held");
    if (top == &P->frmGamePaused) ++(in_tick ? cov_.announcements : cov_.pauses);
    if (top == &P->frmNewHiscore) {
      ++cov_.high_scores;
      typed_name_ = "Pim";
    }
    if (top == &P->frmMenu && started_) ++cov_.game_overs;
  }

  // --- making up the next line --------------------------------------------

  int Roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool PerMille(int p) { return Roll(1000) < p; }

  // `line`s come whole from the script writer.
  void Event(const std::string& line) {
    next_ += line;
    ++cov_.events;
    --events_left_;
  }
  void Instant(const std::string& line) {
    next_ += line;
  }
  // An event that a dialog must take without anything in the game changing.
  void IgnoredEvent() {
    unchanged_ = DumpLine(*P);
    switch (Roll(3)) {
      case 0: Event(ln::Tick()); break;
      case 1: Event(ln::Key(Roll(3) == 0 ? forms::key::P : Roll(256))); break;
      default: Event(ln::Key(Roll(2) == 0 ? forms::key::Left : forms::key::Right)); break;
    }
  }

  void MakeNext();
  std::string RandomName();
  void MakePlayEvent();
  void BrickMove();

  forms::Form* Top() const { return P->Rt.OpenModals().empty() ? nullptr : P->Rt.OpenModals().back(); }

  Program* P = nullptr;
  std::mt19937_64 rng_;
  const Profile& profile_;
  int events_left_;
  std::string failure_;
  std::string unchanged_;
  bool finished_ = false, quit_ = false, started_ = false;
  std::string typed_name_ = "Pim";  // what the name box holds
  forms::Form* prev_top_ = nullptr;
  int prev_score_ = 0, prev_lives_ = 3, high_score_ = 150;
  Coverage cov_;
};

void SessionGenerator::MakeNext() {
  if (events_left_ <= 0) {
    finished_ = true;
    return;
  }
  forms::Form* top = Top();
  if (PerMille(10)) Instant(ln::Dump());
  if (PerMille(15)) Instant(ln::Clock(Roll(60)));

  // Quitting ends the program, so only the very last event may do it.
  if (events_left_ == 1 && (top == nullptr || top == &P->frmMenu) && Roll(3) == 0) {
    if (top == nullptr) Event(ln::Close("frmGame"));
    else Event(Roll(2) == 0 ? ln::Click("CmdQuit") : ln::Close("frmMenu"));
    quit_ = finished_ = true;
    ++cov_.quits;
    return;
  }

  if (top == &P->frmMenu) {
    if (PerMille(100)) return IgnoredEvent();
    Event(ln::Click("cmdGo"));
    started_ = true;
  } else if (top == &P->frmGamePaused) {
    if (PerMille(100)) return IgnoredEvent();
    Event(Roll(2) == 0 ? ln::Click("Close") : ln::Close("frmGamePaused"));
  } else if (top == &P->frmNewHiscore) {
    const int r = Roll(10);
    if (r < 2) return IgnoredEvent();
    if (r < 5) {
      const std::string name = RandomName();
      Event(ln::Text("NewHiScore", name));
      typed_name_ = forms::TextBox::FirstCharacters(name, P->frmNewHiscore.NewHiScore.MaxLength);
      return;
    }
    Event(Roll(2) == 0 ? ln::Click("Command1") : ln::Close("frmNewHiscore"));
  } else {
    MakePlayEvent();
  }
}

std::string SessionGenerator::RandomName() {
  static const char* const kPieces[] = {"a", "Z", "7", " ", " ", "#", "\"", "\\", "\xc3\xa9", "\xc3\x9f",
                                        "\xe5\x90\x8d", "\xf0\x9f\x99\x82", "Ann", "Lee", "\t"};
  const int chars = Roll(26);
  std::string name;
  for (int i = 0; i < chars; ++i) name += kPieces[Roll(static_cast<int>(std::size(kPieces)))];
  return name;
}

void SessionGenerator::MakePlayEvent() {
  const frmGameForm& g = P->frmGame;
  if (PerMille(profile_.brick_move)) {
    BrickMove();
    return Event(ln::Tick());
  }
  const int r = Roll(1000);
  if (r < 560) return Event(ln::Tick());
  if (r < 600) {
    const int n = std::min(2 + Roll(5), events_left_);
    next_ += ln::Tick(n);
    cov_.events += n;
    events_left_ -= n;
    return;
  }
  if (r < 880) {
    int key = Roll(2) == 0 ? forms::key::Left : forms::key::Right;
    if (profile_.steer) {
      // Push the bat towards where the ball is, a few ticks ahead.
      const double ball = g.Ball.Left + g.Ball.Width / 2 + 4 * P->BallDX;
      const double bat = g.Bat.Left + g.Bat.Width / 2 + 3 * P->BatDX;
      if (std::abs(ball - bat) < 200) return Event(ln::Tick());
      key = ball > bat ? forms::key::Right : forms::key::Left;
    }
    return Event(ln::Key(key));
  }
  if (r < 890) return Event(ln::Key(forms::key::P));
  if (r < 950) {
    namespace vk = forms::key;
    static const int kOthers[] = {vk::Up, vk::Down, 32, 13, 27, 16, 17, 18, 112, 36, 35, 65, 48,
                                  -vk::Left, -vk::Right, -vk::P, 32767, -32768};
    int key;
    do {
      key = Roll(2) == 0 ? kOthers[Roll(static_cast<int>(std::size(kOthers)))] : Roll(65536) - 32768;
    } while (key == forms::key::Left || key == forms::key::Right || key == forms::key::P);
    return Event(ln::Key(key));
  }
  Event(ln::Tick());
}

// Put the ball where its next step takes a corner into a standing brick:
// just under it when the ball rises, just over it when it falls.
void SessionGenerator::BrickMove() {
  frmGameForm& g = P->frmGame;
  std::vector<int> standing;
  for (int i = 0; i < frmGameForm::kBrickCount; ++i)
    if (g.Bricks(i).Visible == vb::True) standing.push_back(i);
  if (standing.empty()) return;
  const forms::Shape& b = g.Bricks(standing[Roll(static_cast<int>(standing.size()))]);
  const int dx = P->BallDX.value(), dy = P->BallDY.value();
  const int depth = 30 + Roll(191);  // how far the corner gets into the brick
  const double y = dy < 0 ? b.Top + b.Height - dy - depth : b.Top - g.Ball.Height - dy + depth;
  const double centre = b.Left + 10 + Roll(static_cast<int>(b.Width) - 20);
  const double x = centre - 127 - dx;
  Instant(ln::Set("Ball.Left", Num(x)));
  Instant(ln::Set("Ball.Top", Num(y)));
}

struct SessionResult {
  std::string failure;  // empty when the session passed
  Coverage coverage;
};

SessionResult RunSession(std::uint64_t seed, const Profile& profile, int events) {
  SessionResult res;
  SessionGenerator gen(seed, profile, events);
  std::ostringstream out, err;
  script::Runner runner(gen, out);
  gen.Attach(runner.program());
  const int status = runner.Run(err);
  res.coverage = gen.coverage();

  std::string why = gen.failure();
  if (why.empty() && status != script::kExitOk)
    why = "quorrel-script would exit " + std::to_string(status) + ": " + err.str();
  const bool ended = out.str().ends_with("ended\n");
  if (why.empty() && ended != gen.quit_at_end())
    why = ended ? "the program ended although nothing quit it" : "quitting did not end the program";

  if (why.empty()) {
    // The recorded script alone must replay the session: the same output,
    // and the same state at its end.
    const std::string live = out.str() + (ended ? "" : DumpLine(runner.program()));
    headless::StringSource again(gen.script() + "dump\n");
    std::ostringstream out2, err2;
    script::Runner replay(again, out2);
    const int status2 = replay.Run(err2);
    if (status2 != script::kExitOk || out2.str() != live)
      why = "the recorded script does not replay the session (exit " + std::to_string(status2) + ", " + err2.str() +
            ")";
  }
  if (!why.empty())
    res.failure = "session with seed " + std::to_string(seed) + " (" + profile.name + ") failed " + why +
                  "\nreplay it with quorrel-script on this script:\n" + gen.script();
  return res;
}

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
}

class RandomSessions : public ::testing::TestWithParam<int> {};

TEST_P(RandomSessions, EveryInvariantHoldsBetweenEveryTwoEvents) {
  const int per_block = EnvInt("QUORREL_SESSIONS", kSessionsPerBlock);
  const std::uint64_t first = static_cast<std::uint64_t>(EnvInt("QUORREL_SESSION_SEED", kFirstSeed));
  Coverage total;
  int failures = 0;
  for (int k = 0; k < per_block; ++k) {
    const std::uint64_t seed = first + static_cast<std::uint64_t>(GetParam() * per_block + k);
    const SessionResult r = RunSession(seed, kProfiles[k % kProfileCount], kEventsPerSession);
    total.Add(r.coverage);
    if (!r.failure.empty() && ++failures <= 2) ADD_FAILURE() << r.failure;
  }
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(total.events, static_cast<long>(per_block) * kEventsPerSession);

  // The generator must actually reach what it is meant to exercise.
  if (per_block >= kProfileCount * 3) {
    EXPECT_GT(total.pauses, 0);
    EXPECT_GT(total.announcements, 0);
    EXPECT_GT(total.high_scores, 0);
    EXPECT_GT(total.game_overs, 0);
    EXPECT_GT(total.quits, 0);
    EXPECT_EQ(total.lowest_interval, kIntervalFloor) << "no session cleared enough levels to reach the floor";
  }
  RecordProperty("events", std::to_string(total.events));
  std::printf("block %d: %ld events, %d pauses, %d level announcements, %d high scores, %d game overs, %d quits, "
              "highest level %d, lowest interval %d, highest score %d\n",
              GetParam(), total.events, total.pauses, total.announcements, total.high_scores, total.game_overs,
              total.quits, total.highest_level, total.lowest_interval, total.highest_score);
}

INSTANTIATE_TEST_SUITE_P(Blocks, RandomSessions, ::testing::Range(0, kBlocks));

}  // namespace
