// quorrel-script's whole run: the real game on the headless runtime, fed by
// a script. Run returns the exit status: 0 when the script ran out or the game
// ended, 2 for a line that cannot be run, 3 for a fatal error of the game, 4
// when the runner's own input or output failed.
#pragma once

#include <ostream>

#include "game/program.h"
#include "platform/headless/headless_runtime.h"
#include "script/script_driver.h"
#include "script/script_reader.h"
#include "script/state_commands.h"

namespace script {

inline constexpr int kExitOk = 0, kExitBadScript = 2, kExitFatal = 3, kExitIo = 4;

// The one line for a failure of the runner's own input or output,
// "quorrel-script: cannot read FILE: reason", on `err`; returns kExitIo.
int ReportIoError(const headless::IoError& e, std::ostream& err);

class Runner {
 public:
  Runner(headless::ByteSource& in, std::ostream& out);
  // Runs the whole script; messages for statuses 2, 3 and 4 go to `err`.
  int Run(std::ostream& err);
  // The program as the run left it, for a test to look at.
  Program& program() { return program_; }

 private:
  int RunScript(std::ostream& err);

  std::ostream& out_;
  headless::ScriptReader reader_;
  ScriptDriver driver_;
  headless::HeadlessRuntime rt_;
  Program program_;
  StateCommands state_;
};

}  // namespace script
