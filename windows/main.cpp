// quorrel.exe: Quorrel on the Win32 runtime.
#include <string>

#include "game/program.h"
#include "platform/win32/win32_runtime.h"
#include "quorrel_version.h"
#include "windows/startup.h"

namespace {

constexpr const char* kUsage =
    "Usage: quorrel [--help | --version]\r\n"
    "Quorrel, a bat-and-ball game. The left and right arrow keys push the bat,\r\n"
    "P pauses. It reads no files and has no options besides these two.\r\n"
    "\r\n"
    "  --help     print this text and exit\r\n"
    "  --version  print the version and exit\r\n";

}  // namespace

int main(int argc, char** argv) {
  // The answer is -1 when neither option was given, so both 0 and 1 end the program here, before a
  // runtime is made.
  if (const int status = windows_program::AnswerHelpOrVersion(argc, argv, kUsage, "quorrel " QUORREL_VERSION "\r\n");
      status >= 0)
    return status;
  // `quorrel --help x` is refused here as well, since the options are answered only when they
  // stand alone; the message names just the first argument.
  if (argc > 1) return windows_program::RefuseArguments(std::string("quorrel: unknown argument ") + argv[1], kUsage);
  win32rt::Win32Runtime rt(windows_program::Identity());
  Program program(rt);
  return rt.Exec([&] { program.Run(); });
}
