// Closing at every moment: for each phase the game can be in, every close box
// and every button of the game is tried. The window that takes input must do
// what its handlers say (end the program cleanly, or let the game go on in the
// right state); every other window must refuse, with a message for the line.
// Run in the sanitizer build, an end of the program from deep inside a tick
// must also leave no leak and touch nothing freed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "script_session.h"

namespace {

enum class Outcome { Ends, Plays, Menu };

struct Allowed {
  std::string action;  // the closing, a script line
  Outcome outcome;
  // Dump fields right after it, by key, as raw JSON text.
  std::vector<std::pair<std::string, std::string>> fields;
};

struct Phase {
  std::string name;
  std::string script;  // reaches the phase from start-up
  std::string open;    // the "Open" field there
  std::string in_tick; // the "InTick" field there
  std::vector<Allowed> allowed;
};

// Every closing the game has: the four close boxes and the four buttons.
const std::vector<std::string> kClosings = {
    "close frmGame",       "close frmMenu",   "close frmGamePaused", "close frmNewHiscore", "click cmdGo",
    "click CmdQuit",       "click Close",     "click Command1",
};

const std::string kLastBrickUnderBall = [] {
  std::string s = kGo;
  for (int i = 1; i < 20; ++i) s += "set Bricks(" + std::to_string(i) + ").Visible 0\n";
  return s + "set BricksLeft 0\nset Bricks(0).FillStyle 1\nset BallDX 0\nset BallDY -200\n"
             "set Ball.Left 400\nset Ball.Top 1555\n";
}();
// The ball drops past the bat on the next tick, with one life left.
const std::string kLastBallLost = kGo + "set Lives 1\nset Ball.Left 100\nset Ball.Top 4900\n";
const std::string kHighScore = kGo + "set Score 200\nset Lives 1\nset Ball.Left 100\nset Ball.Top 4900\n";

const std::vector<std::pair<std::string, std::string>> kNewGamePlays = {
    {"Open", "[]"},       {"InTick", "0"},  {"Enabled", "-1"},   {"QuitGame", "0"},
    {"Lives", "3"},       {"Level", "1"},   {"Score", "0"},      {"Interval", "60"},
    {"BricksLeft", "19"}, {"MenuLabel", "null"}, {"ScoreBar", "\"Level 1, 3 Lives, Score: 0\""},
};

std::vector<Allowed> MenuClosings(std::vector<std::pair<std::string, std::string>> go) {
  return {{"close frmMenu", Outcome::Ends, {}},
          {"click CmdQuit", Outcome::Ends, {}},
          {"click cmdGo", Outcome::Plays, std::move(go)}};
}

std::vector<Allowed> PauseClosings(std::vector<std::pair<std::string, std::string>> after) {
  return {{"close frmGamePaused", Outcome::Plays, after}, {"click Close", Outcome::Plays, after}};
}

std::vector<Allowed> HighScoreClosings(const std::string& name) {
  const std::vector<std::pair<std::string, std::string>> menu = {
      {"Open", "[\"frmMenu\"]"},
      {"InTick", "-1"},
      {"Enabled", "0"},
      {"HighScore", "200"},
      {"HighScoreName", "\"" + name + "\""},
      {"MenuLabel", "\"Highest score is 200 by " + name + "\""},
      {"NameBox", "null"},
      {"ScoreBar", "\"Level 1, 0 Lives, Score: 200\""},
  };
  return {{"close frmNewHiscore", Outcome::Menu, menu}, {"click Command1", Outcome::Menu, menu}};
}

const std::vector<Phase>& Phases() {
  static const std::vector<Phase> phases = {
      {"StartupMenu", "", "[\"frmMenu\"]", "0", MenuClosings(kNewGamePlays)},
      {"Play", kGo + "tick 3\n", "[]", "0", {{"close frmGame", Outcome::Ends, {}}}},
      {"Pause", kGo + "tick 3\nkey 39\nkey 80\n", "[\"frmGamePaused\"]", "0",
       PauseClosings({{"Open", "[]"},
                      {"InTick", "0"},
                      {"Enabled", "-1"},
                      {"BatDX", "50"},
                      {"PausedCaption", "\"Game paused...\""}})},
      {"LevelAnnouncement", kLastBrickUnderBall + "tick\n", "[\"frmGamePaused\"]", "-1",
       PauseClosings({{"Open", "[]"},
                      {"InTick", "0"},
                      {"Enabled", "-1"},
                      {"Level", "2"},
                      {"Score", "45"},
                      {"Interval", "58"},
                      {"BricksLeft", "19"},
                      {"BallDX", "0"},
                      {"PausedCaption", "\"Game paused...\""},
                      {"ScoreBar", "\"Level 2, 3 Lives, Score: 45\""}})},
      {"HighScoreWindow", kHighScore + "tick\ntext NewHiScore Ann Lee\n", "[\"frmNewHiscore\"]", "-1",
       HighScoreClosings("Ann Lee")},
      // Timer events keep coming while the window is open and return at once.
      {"HighScoreWindowWithTicksComing", kHighScore + "tick 4\ntick 7\n", "[\"frmNewHiscore\"]", "-1",
       HighScoreClosings("Pim")},
      {"GameOverMenu", kLastBallLost + "tick\n", "[\"frmMenu\"]", "-1", MenuClosings(kNewGamePlays)},
      // The ticks queued behind the one that ends the game reach the menu,
      // which has stopped the timer: they are dropped.
      {"GameOverMenuAfterABatchOfTicks", kGo + "set Lives 1\nset Ball.Left 100\nset Ball.Top 4600\ntick 5\n",
       "[\"frmMenu\"]", "-1", MenuClosings(kNewGamePlays)},
      {"MenuAfterHighScore", kHighScore + "tick\nclick Command1\n", "[\"frmMenu\"]", "-1",
       MenuClosings({{"Open", "[]"}, {"InTick", "0"}, {"HighScore", "200"}, {"HighScoreName", "\"Pim\""},
                     {"Lives", "3"}, {"Score", "0"}, {"Interval", "60"}})},
  };
  return phases;
}

long LinesIn(const std::string& s) { return static_cast<long>(std::count(s.begin(), s.end(), '\n')); }

TEST(ClosingPhases, EachPhaseIsReachedAsDescribed) {
  for (const Phase& ph : Phases()) {
    ScriptSession s(ph.script + "dump\n");
    ASSERT_EQ(s.status, 0) << ph.name << ": " << s.err.str();
    ASSERT_FALSE(s.Lines().empty()) << ph.name;
    const std::string dump = s.Lines().back();
    EXPECT_EQ(ScriptSession::Field(dump, "Open"), ph.open) << ph.name;
    EXPECT_EQ(ScriptSession::Field(dump, "InTick"), ph.in_tick) << ph.name;
  }
}

class Closing : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(Closing, EndsCleanlyGoesOnOrIsRefused) {
  const Phase& ph = Phases()[static_cast<std::size_t>(std::get<0>(GetParam()))];
  const std::string& closing = kClosings[static_cast<std::size_t>(std::get<1>(GetParam()))];
  const Allowed* allowed = nullptr;
  for (const Allowed& a : ph.allowed)
    if (a.action == closing) allowed = &a;
  SCOPED_TRACE(ph.name + ", " + closing);

  // After the closing: a picture of the state, two more ticks and another.
  // Once the program has ended the rest, bad line included, is ignored.
  ScriptSession s(ph.script + closing + "\ndump\ntick 2\ndump\nno such command\n");
  const std::vector<std::string> lines = s.Lines();

  if (allowed == nullptr) {
    EXPECT_EQ(s.status, 2);
    EXPECT_EQ(s.err.str().rfind("line " + std::to_string(LinesIn(ph.script) + 1) + ": ", 0), 0u) << s.err.str();
    EXPECT_TRUE(s.runner->program().frmGame.Loaded());
    return;
  }

  if (allowed->outcome == Outcome::Ends) {
    EXPECT_EQ(s.status, 0) << s.err.str();
    EXPECT_EQ(s.err.str(), "");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "ended");
    EXPECT_EQ(lines.size(), 1u) << "something ran after the program ended";
    Program& p = s.P();
    EXPECT_TRUE(p.Rt.Ending());
    EXPECT_TRUE(p.Rt.OpenModals().empty());
    for (const forms::Form* f : p.Rt.AllForms()) EXPECT_FALSE(f->Loaded()) << f->Design.Name;
    return;
  }

  // The game goes on: the bad line at the end is the first one refused.
  EXPECT_EQ(s.status, 2) << s.err.str();
  EXPECT_EQ(s.err.str().rfind("line " + std::to_string(LinesIn(ph.script) + 5) + ": ", 0), 0u) << s.err.str();
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& [key, value] : allowed->fields) EXPECT_EQ(ScriptSession::Field(lines[0], key), value) << key;
  if (allowed->outcome == Outcome::Plays) {
    EXPECT_NE(ScriptSession::Field(lines[1], "Ball"), ScriptSession::Field(lines[0], "Ball"))
        << "the ball does not move after the closing";
    EXPECT_EQ(ScriptSession::Field(lines[1], "Open"), "[]");
  } else {
    EXPECT_EQ(lines[1], lines[0]) << "something moved behind the menu";
  }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
  std::string closing = kClosings[static_cast<std::size_t>(std::get<1>(info.param))];
  for (char& c : closing)
    if (c == ' ') c = '_';
  return Phases()[static_cast<std::size_t>(std::get<0>(info.param))].name + "_" + closing;
}

INSTANTIATE_TEST_SUITE_P(EveryPhaseEveryClosing, Closing,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(Phases().size())),
                                            ::testing::Range(0, static_cast<int>(kClosings.size()))),
                         CaseName);

}  // namespace
