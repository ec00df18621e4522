// quorrel.exe: Quorrel on the Win32 runtime.
#include "game/program.h"
#include "platform/win32/win32_runtime.h"
#include "quorrel_version.h"
#include "windows/startup.h"

namespace {

// Kept apart from 1, which AnswerHelpOrVersion returns when its text could not be written.
constexpr int kExitUsage = 2;

// The text reaches WriteFile unchanged, so each line end is spelled out as \r\n.
constexpr const char* kUsage =
    "Usage: quorrel [--help | --version]\r\n"
    "Quorrel, a bat-and-ball game. The left and right arrow keys push the bat,\r\n"
    "P pauses. It reads no files and has no options besides these two.\r\n"
    "\r\n"
    "  --help     print this text and exit\r\n"
    "  --version  print the version and exit\r\n";

}  // namespace

int main(int argc, char** argv) {
  if (const int status = windows_program::AnswerHelpOrVersion(argc, argv, kUsage, "quorrel " QUORREL_VERSION "\r\n");
      status >= 0)
    return status;
  // Two arguments, as in `--help x`, make argc 3: the call above gives -1 and the usage ends with
  // status 2.
  if (argc > 1) {
    windows_program::Print(kUsage);
    return kExitUsage;
  }
  win32rt::Win32Runtime rt(windows_program::Identity());
  // Declared after rt, which it uses, so it is destroyed first.
  Program program(rt);
  return rt.Exec([&] { program.Run(); });
}
