// Running a scenario script in a test: the real game on the headless runtime,
// with its output, its status and the program as the run left it.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "script/script_runner.h"
#include "testkit/dump_field.h"
#include "testkit/script_lines.h"

struct ScriptSession {
  explicit ScriptSession(std::string script)
      : source(std::move(script)), runner(std::make_unique<script::Runner>(source, out)) {
    status = runner->Run(err);
  }

  Program& P() { return runner->program(); }
  frmGameForm& Game() { return runner->program().frmGame; }

  // The lines printed, without their newlines.
  std::vector<std::string> Lines() const { return testkit::Lines(out.str()); }

  headless::StringSource source;
  std::ostringstream out, err;
  std::unique_ptr<script::Runner> runner;
  int status = -1;
};

// Commands that start play from the start-up menu.
inline const std::string kGo = "click cmdGo\n";
// Puts the ball far from the bat, below the bat's bottom: the next tick loses it.
inline const std::string kBallPastTheBat = "set Ball.Left 100\nset Ball.Top 6000\n";
// One tick that loses the ball.
inline const std::string kLoseBall = kBallPastTheBat + "tick\n";

// From start-up: play on the last life with `score` points and the ball past
// the bat, so that the next tick ends the game. A score above the high score
// (150 at start-up) opens the high-score window.
inline std::string GameOverAtNextTick(int score) {
  return kGo + "set Score " + std::to_string(score) + "\nset Lives 1\n" + kBallPastTheBat;
}

// Takes away every brick but `keep`, and leaves that one hit twice: the next
// hit on it clears the level.
inline std::string OneBrickLeft(int keep) {
  std::string s;
  for (int i = 0; i < frmGameForm::kBrickCount; ++i)
    if (i != keep) s += "set Bricks(" + std::to_string(i) + ").Visible 0\n";
  return s + "set BricksLeft 0\nset Bricks(" + std::to_string(keep) + ").FillStyle 1\n";
}
