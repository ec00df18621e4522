// quorrel-record OUT: the desktop game, played as ever, with every event it
// delivers taken down as a scenario script in OUT and, in OUT.expected, what
// quorrel-script must print when it plays OUT (see recorder.h).
#include <QApplication>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "desktop/startup.h"
#include "game/program.h"
#include "platform/qt/qt_runtime.h"
#include "quorrel_version.h"
#include "record/recorder.h"

namespace {

constexpr int kExitUsage = 2, kExitRecording = 4;

constexpr const char* kUsage =
    "usage: quorrel-record OUT\n"
    "Plays the desktop game and writes every event as a script line to OUT, and to OUT.expected\n"
    "what quorrel-script prints for OUT.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::cout << kUsage;
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << "quorrel-record " QUORREL_VERSION "\n";
    return 0;
  }
  if (argc != 2) {
    std::cerr << kUsage;
    return kExitUsage;
  }
  const std::string out_path = argv[1], expected_path = out_path + ".expected";
  std::ofstream script(out_path, std::ios::binary | std::ios::trunc);
  if (!script) {
    std::cerr << "quorrel-record: cannot write " << out_path << ": " << std::strerror(errno) << '\n';
    return kExitRecording;
  }
  std::ofstream expected(expected_path, std::ios::binary | std::ios::trunc);
  if (!expected) {
    std::cerr << "quorrel-record: cannot write " << expected_path << ": " << std::strerror(errno) << '\n';
    return kExitRecording;
  }

  // As the desktop program starts.
  const std::unique_ptr<QApplication> app = desktop::StartApplication(argc, argv, "quorrel-record");
  if (app == nullptr) return desktop::kNoDisplayExitStatus;
  qtrt::QtRuntime rt(desktop::GameIdentity());
  Program program(rt);
  Recorder recorder(program, script, expected);
  rt.SetDeliveryObserver(&recorder);
  const int status = rt.Exec([&] { program.Run(); });
  rt.SetDeliveryObserver(nullptr);
  recorder.Finish();

  if (!recorder.broken().empty()) {
    std::cerr << "quorrel-record: " << recorder.broken() << "; " << out_path << " holds the session up to there\n";
    return kExitRecording;
  }
  script.close();
  expected.close();
  if (!script || !expected) {
    std::cerr << "quorrel-record: cannot write " << out_path << " or " << expected_path << '\n';
    return kExitRecording;
  }
  return status;
}
