// quorrel-watch.exe [--check] [--speed N] FILE: a recorded session played in
// the Windows game's windows (watch/watch.h). A console program, as the
// runner is: what it prints is the runner's, on its standard streams.
#include <iostream>
#include <memory>

#include "platform/win32/win32_runtime.h"
#include "script/fd_writer.h"
#include "script/script_reader.h"
#include "script/script_runner.h"
#include "watch/watch.h"
#include "windows/startup.h"

int main(int argc, char** argv) {
  script::StandardOutput standard_output;
  std::ostream& out = standard_output.Stream();
  try {
    int status = 0;
    const std::optional<watch::Options> options = watch::ReadCommandLine(argc, argv, out, std::cerr, status);
    out.flush();
    if (!options) return status;
    return watch::Watch(
        *options, [] { return std::make_unique<win32rt::Win32Runtime>(windows_program::Identity()); }, out,
        std::cerr);
  } catch (const headless::IoError& e) {
    std::cerr << "quorrel-watch: " << e.what() << '\n';
    return script::kExitIo;
  }
}
