// The phases of the game and the closings that can be tried in each: a
// script that reaches the phase from start-up, and for every closing that the
// window taking input there accepts, what must follow. Any closing not listed
// for a phase must be refused. The table names no runtime: the headless tests
// replay it through quorrel-script's runner, and a runtime with real windows
// can drive the same scripts and try the same closings on its own windows.
#pragma once

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "testkit/script_session.h"

namespace closing {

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
inline const std::vector<std::string> kClosings = {
    "close frmGame",       "close frmMenu",   "close frmGamePaused", "close frmNewHiscore", "click cmdGo",
    "click CmdQuit",       "click Close",     "click Command1",
};

inline const std::string kLastBrickUnderBall =
    kGo + OneBrickLeft(0) + "set BallDX 0\nset BallDY -200\nset Ball.Left 400\nset Ball.Top 1555\n";
// The game ends at the next tick, with and without a new high score.
inline const std::string kLastBallLost = GameOverAtNextTick(0);
inline const std::string kHighScore = GameOverAtNextTick(200);

inline const std::vector<std::pair<std::string, std::string>> kNewGamePlays = {
    {"Open", "[]"},       {"InTick", "0"},  {"Enabled", "-1"},   {"QuitGame", "0"},
    {"Lives", "3"},       {"Level", "1"},   {"Score", "0"},      {"Interval", "60"},
    {"BricksLeft", "19"}, {"MenuLabel", "null"}, {"ScoreBar", "\"Level 1, 3 Lives, Score: 0\""},
};

inline std::vector<Allowed> MenuClosings(std::vector<std::pair<std::string, std::string>> go) {
  return {{"close frmMenu", Outcome::Ends, {}},
          {"click CmdQuit", Outcome::Ends, {}},
          {"click cmdGo", Outcome::Plays, std::move(go)}};
}

inline std::vector<Allowed> PauseClosings(std::vector<std::pair<std::string, std::string>> after) {
  return {{"close frmGamePaused", Outcome::Plays, after}, {"click Close", Outcome::Plays, after}};
}

inline std::vector<Allowed> HighScoreClosings(const std::string& name) {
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

inline const std::vector<Phase>& Phases() {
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

// One (phase, closing) pair of the table, and the outcome the phase allows
// for that closing (nullptr: the closing must be refused).
struct Case {
  const Phase& phase;
  const std::string& closing;
  const Allowed* allowed;
};
inline Case CaseOf(const std::tuple<int, int>& param) {
  const Phase& ph = Phases()[static_cast<std::size_t>(std::get<0>(param))];
  const std::string& closing = kClosings[static_cast<std::size_t>(std::get<1>(param))];
  const Allowed* allowed = nullptr;
  for (const Allowed& a : ph.allowed)
    if (a.action == closing) allowed = &a;
  return {ph, closing, allowed};
}

// A test name for one (phase, closing) pair of the table: the phase, "_", the
// closing with its blanks as underscores.
inline std::string ClosingCaseName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
  std::string closing = kClosings[static_cast<std::size_t>(std::get<1>(info.param))];
  for (char& c : closing)
    if (c == ' ') c = '_';
  return Phases()[static_cast<std::size_t>(std::get<0>(info.param))].name + "_" + closing;
}

}  // namespace closing
