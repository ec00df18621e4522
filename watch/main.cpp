// quorrel-watch [--check] [--speed N] FILE: a recorded session played in the
// desktop game's windows (see watch.h).
#include <QApplication>
#include <iostream>
#include <memory>
#include <string_view>

#include "desktop/startup.h"
#include "platform/qt/qt_runtime.h"
#include "script/fd_writer.h"
#include "script/script_reader.h"
#include "script/script_runner.h"
#include "watch/watch.h"

int main(int argc, char** argv) {
  script::StandardOutput standard_output;
  std::ostream& out = standard_output.Stream();

  // --help and --version need no display; the other options are read once
  // the toolkit has taken its own out of argv.
  int status = 0;
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "--version") try {
        watch::ReadCommandLine(argc, argv, out, std::cerr, status);
        out.flush();
        return status;
      } catch (const headless::IoError& e) {
        std::cerr << "quorrel-watch: " << e.what() << '\n';
        return script::kExitIo;
      }
  const std::unique_ptr<QApplication> app = desktop::StartApplication(argc, argv, "quorrel-watch");
  const std::optional<watch::Options> options = watch::ReadCommandLine(argc, argv, out, std::cerr, status);
  if (!options) return desktop::EndApplication(status);
  if (app == nullptr) return desktop::EndApplication(desktop::kNoDisplayExitStatus);
  status = watch::Watch(
      *options, [] { return std::make_unique<qtrt::QtRuntime>(desktop::GameIdentity()); }, out, std::cerr);
  return desktop::EndApplication(status);
}
