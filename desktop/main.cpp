// The desktop game: Quorrel on the Qt runtime.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <memory>

#include "desktop/startup.h"
#include "game/program.h"
#include "platform/qt/qt_runtime.h"
#include "quorrel_version.h"

namespace {

// `quorrel --help` and `quorrel --version` answer on standard output before
// any window system is touched; every other argument is the toolkit's. The
// exit status to end with, or -1 to go on and play.
int AnswerCommandLine(int argc, char** argv) {
  if (argc < 2) return -1;
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("quorrel %s\n", QUORREL_VERSION);
  } else if (std::strcmp(argv[1], "--help") == 0) {
    std::printf(
        "Usage: quorrel [QT-OPTION...]\n"
        "       quorrel --help | --version\n"
        "Quorrel, a bat-and-ball game. The left and right arrow keys push the bat,\n"
        "P pauses. It reads no files and has no options of its own besides these\n"
        "two; the options of the Qt toolkit (such as -platform NAME) are accepted.\n"
        "\n"
        "  --help     print this text and exit\n"
        "  --version  print the version and exit\n");
  } else {
    return -1;
  }
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int status = AnswerCommandLine(argc, argv); status >= 0) return status;
  const std::unique_ptr<QApplication> app = desktop::StartApplication(argc, argv, "quorrel");
  if (app == nullptr) return desktop::kNoDisplayExitStatus;
  qtrt::QtRuntime rt(desktop::GameIdentity());
  Program program(rt);
  return desktop::EndApplication(rt.Exec([&] { program.Run(); }));
}
