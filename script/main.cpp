// quorrel-script [FILE]: replay a scenario script on the real game code.
// Reads standard input when FILE is absent or "-"; a FILE whose name begins
// with "-" is given as "./-name".
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <string>
#include <string_view>

#include "quorrel_version.h"
#include "script/fd_writer.h"
#include "script/script_runner.h"

namespace {

constexpr const char* kUsage =
    "usage: quorrel-script [FILE]\n"
    "Runs the scenario script FILE (standard input when FILE is absent or -) on the game.\n"
    "  --help     print this and exit\n"
    "  --version  print the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  script::StandardOutput standard_output;
  std::ostream& out = standard_output.Stream();

  // With more than one argument this stays empty, so `argc > 2` alone sends those runs to the
  // usage text.
  const std::string_view arg = argc == 2 ? argv[1] : "";
  try {
    if (arg == "--help" || arg == "--version") {
      out << (arg == "--help" ? kUsage : "quorrel-script " QUORREL_VERSION "\n");
      out.flush();
      return script::kExitOk;
    }
    // A lone "-" stands for standard input and is let through; any other word with a leading "-"
    // must be one of the two options above.
    if (argc > 2 || (arg.starts_with('-') && arg != "-")) {
      if (argc == 2) std::cerr << "quorrel-script: unknown option " << headless::QuoteControls(argv[1]) << '\n';
      std::cerr << kUsage;
      return script::kExitBadScript;
    }
    int fd = STDIN_FILENO;
    std::string name = "standard input";
    if (argc == 2 && arg != "-") {
      name = headless::QuoteControls(argv[1]);  // for messages
      fd = script::OpenScript(argv[1]);
      if (fd < 0) throw headless::IoError("cannot open " + name, errno);
    }
    // `runner` keeps references to `in` and `out`, so both are made before it and outlive it.
    headless::FdSource in(fd, name);
    script::Runner runner(in, out);
    // Run turns its own input and output failures into a status, so the catch below is left with
    // failures outside it, such as a script that cannot be opened.
    const int status = runner.Run(std::cerr);
    // Only a descriptor opened here is closed.
    if (fd != STDIN_FILENO) ::close(fd);
    return status;
  } catch (const headless::IoError& e) {
    return script::ReportIoError(e, std::cerr);
  }
}
