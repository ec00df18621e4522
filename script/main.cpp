// quorrel-script [FILE]: replay a scenario script on the real game code.
// Reads standard input when FILE is absent or "-"; a FILE whose name begins
// with "-" is given as "./-name".
#include <fcntl.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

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

// Scripts, dumps and messages are bytes: no translation of line ends on
// systems that would make one, and no descriptor left to a child process.
#ifdef _WIN32
constexpr int kOpenScriptFlags = O_RDONLY | O_BINARY | O_NOINHERIT;
void UseBinaryStandardStreams() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) _setmode(fd, O_BINARY);
}
#else
constexpr int kOpenScriptFlags = O_RDONLY | O_CLOEXEC;
void UseBinaryStandardStreams() {}
#endif

}  // namespace

int main(int argc, char** argv) {
  UseBinaryStandardStreams();
  std::ios::sync_with_stdio(false);
  script::FdWriter stdout_writer(STDOUT_FILENO, "standard output");
  std::ostream out(&stdout_writer);
  out.exceptions(std::ios::badbit);  // a failed write throws the writer's IoError

  const std::string_view arg = argc == 2 ? argv[1] : "";
  try {
    if (arg == "--help" || arg == "--version") {
      out << (arg == "--help" ? kUsage : "quorrel-script " QUORREL_VERSION "\n");
      out.flush();
      return script::kExitOk;
    }
    if (argc > 2 || (arg.starts_with('-') && arg != "-")) {
      if (argc == 2) std::cerr << "quorrel-script: unknown option " << headless::QuoteControls(argv[1]) << '\n';
      std::cerr << kUsage;
      return script::kExitBadScript;
    }
    int fd = STDIN_FILENO;
    std::string name = "standard input";
    if (argc == 2 && arg != "-") {
      name = headless::QuoteControls(argv[1]);  // for messages
      fd = ::open(argv[1], kOpenScriptFlags);
      if (fd < 0) throw headless::IoError("cannot open " + name, errno);
    }
    headless::FdSource in(fd, name);
    script::Runner runner(in, out);
    const int status = runner.Run(std::cerr);
    if (fd != STDIN_FILENO) ::close(fd);
    return status;
  } catch (const headless::IoError& e) {
    return script::ReportIoError(e, std::cerr);
  }
}
