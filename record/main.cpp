// quorrel-record OUT: the desktop game, played as ever, with every event it
// delivers taken down as a scenario script in OUT and, in OUT.expected, what
// quorrel-script must print when it plays OUT (see recorder.h).
#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "desktop/startup.h"
#include "game/program.h"
#include "platform/qt/qt_runtime.h"
#include "quorrel_version.h"
#include "record/recorder.h"
#include "record/recording_files.h"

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
  // The names are checked before anything starts: a FIFO, a device or a
  // directory named as OUT is refused at once, and left as it is. A write
  // that fails stops the game there and then, with the handlers of the event
  // still on the stack, so the process ends at once (the files are already as
  // they are to stay).
  const std::string out_path = argv[1];
  // A file-size limit reached is a failed write like a full disk: reported,
  // not a signal that ends the recorder in the middle of a line.
  std::signal(SIGXFSZ, SIG_IGN);
  RecordingFiles files(out_path, [&](const std::string& failure) {
    std::fprintf(stderr, "quorrel-record: %s%s\n", failure.c_str(),
                 files.InPlace() ? ("; " + out_path + " holds the session up to there").c_str() : "");
    std::fflush(stderr);
    std::_Exit(kExitRecording);
  });
  if (!files.Check()) return kExitRecording;

  // As the desktop program starts; the files once the game can start.
  const std::unique_ptr<QApplication> app = desktop::StartApplication(argc, argv, "quorrel-record");
  if (app == nullptr) return desktop::kNoDisplayExitStatus;
  qtrt::QtRuntime rt(desktop::GameIdentity());
  Program program(rt);
  if (!files.Create()) return desktop::EndApplication(kExitRecording);
  Recorder recorder(program, files);
  if (!files.PutInPlace()) return desktop::EndApplication(kExitRecording);

  rt.SetDeliveryObserver(&recorder);
  const int status = rt.Exec([&] { program.Run(); });
  rt.SetDeliveryObserver(nullptr);
  recorder.Finish();
  if (!files.Close()) return desktop::EndApplication(kExitRecording);
  if (!recorder.broken().empty()) {
    std::cerr << "quorrel-record: " << recorder.broken() << "; " << out_path << " holds the session up to there\n";
    return desktop::EndApplication(kExitRecording);
  }
  std::cerr << "quorrel-record: " << out_path << " holds the session; watch it in the game's windows with\n"
            << "  quorrel-watch " << out_path << "\n";
  return desktop::EndApplication(status);
}
