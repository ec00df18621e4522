// quorrel-record.exe OUT: the Windows game, played as ever, with every event
// its runtime delivers taken down by the recorder: the script in OUT and, in
// OUT.expected, what quorrel-script prints when it plays OUT. For the tests
// that replay a session played in a real window; not shipped.
#include <fstream>
#include <string>

#include "game/program.h"
#include "platform/win32/win32_runtime.h"
#include "quorrel_version.h"
#include "record/recorder.h"
#include "windows/startup.h"

namespace {

constexpr int kExitUsage = 2, kExitRecording = 4;

constexpr const char* kUsage =
    "usage: quorrel-record OUT\r\n"
    "Plays the game and writes every event as a script line to OUT, and to OUT.expected\r\n"
    "what quorrel-script prints for OUT.\r\n";

int Refused(const std::string& why) {
  windows_program::Print("quorrel-record: " + why + "\r\n");
  return kExitRecording;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int status =
          windows_program::AnswerHelpOrVersion(argc, argv, kUsage, "quorrel-record " QUORREL_VERSION "\r\n");
      status >= 0)
    return status;
  if (argc != 2) {
    windows_program::Print(kUsage);
    return kExitUsage;
  }
  const std::string out = argv[1];
  std::ofstream script(out, std::ios::binary | std::ios::trunc);
  std::ofstream expected(out + ".expected", std::ios::binary | std::ios::trunc);
  if (!script || !expected) return Refused("cannot write " + out + " and " + out + ".expected");

  win32rt::Win32Runtime rt(windows_program::Identity());
  Program program(rt);
  Recorder recorder(program, script, expected);
  rt.SetDeliveryObserver(&recorder);
  const int status = rt.Exec([&] { program.Run(); });
  rt.SetDeliveryObserver(nullptr);
  recorder.Finish();
  if (!recorder.broken().empty()) return Refused(recorder.broken() + "; " + out + " holds the session up to there");
  script.close();
  expected.close();
  if (!script || !expected) return Refused("cannot write " + out + " or " + out + ".expected");
  return status;
}
