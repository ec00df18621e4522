// The desktop game: Quorrel on the Qt runtime.
#include <QApplication>
#include <QFont>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "desktop/icon.h"
#include "game/program.h"
#include "platform/qt/look.h"
#include "platform/qt/qt_runtime.h"

namespace {

constexpr int kNoDisplayExitStatus = 1;

// While the application starts, Qt's complaints about a display it cannot
// open are replaced by one plain line; its fatal message then ends the
// program with status 1 instead of an abort.
void StartupMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtFatalMsg) return;
  (void)message;
  const char* display = std::getenv("DISPLAY");
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0')
    std::fprintf(stderr, "quorrel: cannot open a display on the \"%s\" platform\n", platform);
  else if (display != nullptr && *display != '\0')
    std::fprintf(stderr, "quorrel: cannot open the display \"%s\"\n", display);
  else
    std::fprintf(stderr, "quorrel: cannot open a display (DISPLAY is not set)\n");
  std::fflush(stderr);
  std::_Exit(kNoDisplayExitStatus);
}

}  // namespace

int main(int argc, char** argv) {
  // With no session bus named in the environment, libdbus would try to start
  // one when Qt first asks for it (for accessibility): it reads the machine
  // id, asks the X server, forks dbus-launch and waits, all before the first
  // window can be made. The game needs no bus of its own, and a screen reader
  // is reached through the session bus that a desktop session names here.
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  const QtMessageHandler previous = qInstallMessageHandler(StartupMessages);
  QApplication app(argc, argv);
  qInstallMessageHandler(previous);
  QApplication::setApplicationName(QStringLiteral("quorrel"));
  QApplication::setApplicationDisplayName(QString());
  QApplication::setDesktopFileName(QStringLiteral("quorrel"));
  QApplication::setFont(qtrt::ToQFont(forms::Font{}));

  qtrt::QtRuntime rt({.Name = QStringLiteral("Quorrel"), .Icon = desktop::WindowIcon()});
  Program program(rt);
  return rt.Exec([&] { program.Run(); });
}
