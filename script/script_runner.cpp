/*
 * Runs the game on a script's events and turns the way it stopped, by returning or by one of
 * several exceptions, into an exit status, with error messages kept on a separate stream.
 */
#include "script/script_runner.h"

namespace script {

int ReportIoError(const headless::IoError& e, std::ostream& err) {
  err << "quorrel-script: " << e.what() << '\n';
  return kExitIo;
}

Runner::Runner(headless::ByteSource& in, std::ostream& out)
    : out_(out), reader_(in), driver_(reader_, out), rt_(driver_), program_(rt_), state_(program_) {
  // Set in the body because `state_` is built last, from the program that needs the driver first.
  driver_.SetHost(&state_);
}

int Runner::Run(std::ostream& err) {
  try {
    return RunScript(err);
  } catch (const headless::IoError& e) {
    return ReportIoError(e, err);
  }
}

// Whatever was printed is written out before a message, so that the two
// streams read in order.
int Runner::RunScript(std::ostream& err) {
  try {
    program_.Run();
    // Printed only when the program returns by itself, not when the script runs out.
    out_ << "ended\n";
    driver_.WriteOut();
    return kExitOk;
  } catch (const ScriptEnd&) {
    driver_.WriteOut();
    return kExitOk;
  } catch (const headless::ScriptError& e) {
    driver_.WriteOut();
    err << e.what() << '\n';
    return kExitBadScript;
  } catch (const vb::Error& e) {
    driver_.WriteOut();
    err << "Run-time error: " << e.what() << '\n';
    return kExitFatal;
  }
}

}  // namespace script
