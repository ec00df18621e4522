// The desktop game: Quorrel on the Qt runtime.
#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <wayland-client.h>

#include "desktop/icon.h"
#include "game/program.h"
#include "platform/qt/look.h"
#include "platform/qt/qt_runtime.h"
#include "quorrel_version.h"

namespace {

constexpr int kNoDisplayExitStatus = 1;
// Qt paints into images of 15 bits a pixel or more; on a screen with fewer
// (an 8-bit PseudoColor X screen) every window stays black.
constexpr int kLeastScreenDepth = 15;

const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// --- which platform ------------------------------------------------------------------

// Whether the Wayland compositor draws the windows' title bars itself
// (xdg-decoration, or KDE's older protocol). Without it Qt draws its own,
// with minimise and maximise buttons that the game's windows do not have.
bool CompositorDecoratesWindows() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return false;
  bool decorates = false;
  static const wl_registry_listener listener = {
      .global =
          [](void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
            if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0 ||
                std::strcmp(interface, "org_kde_kwin_server_decoration_manager") == 0)
              *static_cast<bool*>(data) = true;
          },
      .global_remove = [](void*, wl_registry*, std::uint32_t) {},
  };
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &listener, &decorates);
  wl_display_roundtrip(display);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return decorates;
}

bool HaveQtWayland() {
  return QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                           QStringLiteral("/platforms/libqwayland-generic.so"));
}

// On a Wayland session the game runs natively where the compositor decorates
// its windows (sway, KDE, other wlroots compositors): a title bar with a
// close box only, dialogs kept with the game window, a sharp picture at any
// output scale. Where it does not (GNOME, weston) and XWayland is there, it
// runs through XWayland, whose window manager draws the title bar the windows
// ask for and places them where the game puts them. Either way the other
// platform is the fallback, should the first fail to start. The player's own
// QT_QPA_PLATFORM always wins.
void ChoosePlatform() {
  if (Env("QT_QPA_PLATFORM") != nullptr || Env("WAYLAND_DISPLAY") == nullptr || !HaveQtWayland()) return;
  const char* choice = Env("DISPLAY") == nullptr   ? "wayland"
                       : CompositorDecoratesWindows() ? "wayland;xcb"
                                                      : "xcb;wayland";
  setenv("QT_QPA_PLATFORM", choice, 1);
}

// --- start-up messages ---------------------------------------------------------------

// While the application starts, Qt's messages are held back: if no display
// can be opened, one plain line replaces them and the program ends with
// status 1 instead of an abort; otherwise they are passed on as Qt would
// have printed them.
struct HeldMessage {
  QtMsgType type;
  std::string file, function, category;
  int line;
  QString text;
};
std::vector<HeldMessage>* held_messages = nullptr;
const char* chosen_platform = nullptr;  // the platform the player named, if any

void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    held_messages->push_back({type, context.file != nullptr ? context.file : "",
                              context.function != nullptr ? context.function : "",
                              context.category != nullptr ? context.category : "", context.line, message});
    return;
  }
  const char* x11 = Env("DISPLAY");
  const char* wayland = Env("WAYLAND_DISPLAY");
  if (chosen_platform != nullptr)
    std::fprintf(stderr, "quorrel: cannot open a display on the \"%s\" platform\n", chosen_platform);
  else if (x11 != nullptr && wayland != nullptr)
    std::fprintf(stderr, "quorrel: cannot open the display \"%s\" nor the Wayland display \"%s\"\n", x11, wayland);
  else if (x11 != nullptr)
    std::fprintf(stderr, "quorrel: cannot open the display \"%s\" (WAYLAND_DISPLAY is not set)\n", x11);
  else if (wayland != nullptr)
    std::fprintf(stderr, "quorrel: cannot open the Wayland display \"%s\" (DISPLAY is not set)\n", wayland);
  else
    std::fprintf(stderr, "quorrel: cannot open a display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
  std::fflush(stderr);
  std::_Exit(kNoDisplayExitStatus);
}

void PassOn(QtMessageHandler handler, const std::vector<HeldMessage>& messages) {
  for (const HeldMessage& m : messages) {
    const QMessageLogContext context(m.file.empty() ? nullptr : m.file.c_str(), m.line,
                                     m.function.empty() ? nullptr : m.function.c_str(),
                                     m.category.empty() ? nullptr : m.category.c_str());
    handler(m.type, context, m.text);
  }
}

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
  // With no session bus named in the environment, libdbus would try to start
  // one when Qt first asks for it (for accessibility): it reads the machine
  // id, asks the X server, forks dbus-launch and waits, all before the first
  // window can be made. The game needs no bus of its own, and a screen reader
  // is reached through the session bus that a desktop session names here.
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  // On X11, Qt hands each repaint to the X server in shared memory (MIT-SHM),
  // and before it paints the next one it waits for the server to be done with
  // the last: a round trip to the server on every tick, and a chance to wait for
  // a CPU each way. A tick repaints the ball and the bat, a few kilobytes,
  // cheaper to send over the socket: measured from outside in the same runs,
  // the ticks' pixels come sooner, the periods are steadier and both the game
  // and the server use less CPU (see the README's Performance section). Only
  // Qt's X11 platform reads the variable.
  setenv("QT_XCB_NO_MITSHM", "1", 0);
  chosen_platform = Env("QT_QPA_PLATFORM");
  ChoosePlatform();
  std::vector<HeldMessage> held;
  held_messages = &held;
  const QtMessageHandler previous = qInstallMessageHandler(StartupMessages);
  QApplication app(argc, argv);
  qInstallMessageHandler(previous);
  PassOn(previous, held);
  held_messages = nullptr;

  if (const QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr && screen->depth() < kLeastScreenDepth) {
    std::fprintf(stderr, "quorrel: cannot draw on a screen of %d bits a pixel (%d or more are needed)\n",
                 screen->depth(), kLeastScreenDepth);
    return kNoDisplayExitStatus;
  }

  QApplication::setApplicationName(QStringLiteral("quorrel"));
  QApplication::setApplicationDisplayName(QString());
  QApplication::setDesktopFileName(QStringLiteral(QUORREL_APP_ID));
  QApplication::setFont(qtrt::ToQFont(forms::Font{}));

  int status = 0;
  {
    qtrt::QtRuntime rt({.Name = QStringLiteral("Quorrel"), .Icon = desktop::WindowIcon()});
    Program program(rt);
    status = rt.Exec([&] { program.Run(); });
  }
  // On Wayland, QApplication's destructor can wait forever: Qt stops its
  // event thread, which may quit holding a read the main thread had just
  // prepared for it, and then its frame-callback thread, which is then left
  // in wl_display_read_events waiting for that read. Every window is gone by
  // now and the game keeps nothing to write, so the program ends here, short
  // of Qt's own teardown; the compositor frees what the connection held.
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
  }
  return status;
}
