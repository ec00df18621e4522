// Running a scenario script in a test: the real game on the headless runtime,
// with its output, its status and the program as the run left it.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "script/script_runner.h"
#include "testkit/dump_field.h"

struct ScriptSession {
  explicit ScriptSession(std::string script)
      : source(std::move(script)), runner(std::make_unique<script::Runner>(source, out)) {
    status = runner->Run(err);
  }

  Program& P() { return runner->program(); }
  frmGameForm& Game() { return runner->program().frmGame; }

  // The lines printed, without their newlines.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

  headless::StringSource source;
  std::ostringstream out, err;
  std::unique_ptr<script::Runner> runner;
  int status = -1;
};

// Commands that start play from the start-up menu.
inline const std::string kGo = "click cmdGo\n";
// One tick that loses the ball: put it far from the bat, below the bat's bottom.
inline const std::string kLoseBall = "set Ball.Left 100\nset Ball.Top 6000\ntick\n";
