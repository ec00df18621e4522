#include "script/script_runner.h"

namespace script {

Runner::Runner(headless::ByteSource& in, std::ostream& out)
    : out_(out), reader_(in), rt_(reader_, out), program_(rt_), state_(program_) {
  rt_.SetHost(&state_);
}

int Runner::Run(std::ostream& err) {
  try {
    program_.Run();
    out_ << "ended\n";
    out_.flush();
    return kExitOk;
  } catch (const headless::ScriptEnd&) {
    out_.flush();
    return kExitOk;
  } catch (const headless::ScriptError& e) {
    out_.flush();
    err << e.what() << '\n';
    return kExitBadScript;
  } catch (const vb::Error& e) {
    out_.flush();
    err << "Run-time error: " << e.what() << '\n';
    return kExitFatal;
  }
}

}  // namespace script
