#include "desktop/startup.h"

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
#include "platform/qt/display_loss.h"
#include "platform/qt/look.h"

namespace desktop {

namespace {

// Qt paints into images of 15 bits a pixel or more; on a screen with fewer
// (an 8-bit PseudoColor X screen) every window stays black.
constexpr int kLeastScreenDepth = 15;

// Platforms that open no window anywhere: the game would run unseen until
// killed.
constexpr const char* kWindowlessPlatforms[] = {"offscreen", "minimal"};

const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// --- what the toolkit will try ------------------------------------------------------

// The toolkit's own options that decide where it shows windows, as given on
// the command line (-display NAME, -platform NAME, or with two dashes).
struct DisplayOptions {
  const char* display = nullptr;
  const char* platform = nullptr;
};

DisplayOptions ReadDisplayOptions(int argc, char** argv) {
  DisplayOptions o;
  for (int i = 1; i + 1 < argc; ++i) {
    const char* arg = argv[i][0] == '-' && argv[i][1] == '-' ? argv[i] + 1 : argv[i];
    if (std::strcmp(arg, "-display") == 0) o.display = argv[++i];
    else if (std::strcmp(arg, "-platform") == 0) o.platform = argv[++i];
  }
  return o;
}

// --- which platform -----------------------------------------------------------------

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

// Qt's Wayland platform plugin: libqwayland-generic.so in older Qt (6.4),
// a single libqwayland.so in newer (6.11).
bool HaveQtWayland() {
  const QString platforms = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/");
  return QFileInfo::exists(platforms + QStringLiteral("libqwayland.so")) ||
         QFileInfo::exists(platforms + QStringLiteral("libqwayland-generic.so"));
}

// On a Wayland session the game runs natively where the compositor decorates
// its windows (sway, KDE, other wlroots compositors): a title bar with a
// close box only, dialogs kept with the game window, a sharp picture at any
// output scale. Where it does not (GNOME, weston) and XWayland is there, it
// runs through XWayland, whose window manager draws the title bar the windows
// ask for and places them where the game puts them. Either way the other
// platform is the fallback, should the first fail to start. The player's own
// choice (QT_QPA_PLATFORM, -platform) always wins.
void ChoosePlatform(const DisplayOptions& options) {
  if (options.platform != nullptr || Env("QT_QPA_PLATFORM") != nullptr || Env("WAYLAND_DISPLAY") == nullptr ||
      !HaveQtWayland())
    return;
  const char* choice = Env("DISPLAY") == nullptr   ? "wayland"
                       : CompositorDecoratesWindows() ? "wayland;xcb"
                                                      : "xcb;wayland";
  setenv("QT_QPA_PLATFORM", choice, 1);
}

// --- start-up messages --------------------------------------------------------------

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

struct Starting {
  const char* program;
  DisplayOptions options;
  const char* player_platform;  // QT_QPA_PLATFORM as the player set it
  std::vector<HeldMessage> held;
};
Starting* starting = nullptr;

// One line: what was tried, from where.
std::string NoDisplayLine(const Starting& s) {
  auto quoted = [](const char* value) { return "\"" + std::string(value) + "\""; };
  std::string line = std::string(s.program) + ": cannot open a display";
  if (s.options.platform != nullptr)
    line += " on the " + quoted(s.options.platform) + " platform (-platform)";
  else if (s.player_platform != nullptr)
    line += " on the " + quoted(s.player_platform) + " platform (QT_QPA_PLATFORM)";
  line += ": ";
  if (s.options.display != nullptr)
    line += "the X display " + quoted(s.options.display) + " (-display)";
  else if (const char* x11 = Env("DISPLAY"))
    line += "the X display " + quoted(x11) + " (DISPLAY)";
  else
    line += "DISPLAY is not set";
  if (const char* wayland = Env("WAYLAND_DISPLAY"))
    line += ", the Wayland display " + quoted(wayland) + " (WAYLAND_DISPLAY)";
  else
    line += ", WAYLAND_DISPLAY is not set";
  return line + "\n";
}

void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  qtrt::EndIfLostDisplay(type, message);
  if (type != QtFatalMsg) {
    starting->held.push_back({type, context.file != nullptr ? context.file : "",
                              context.function != nullptr ? context.function : "",
                              context.category != nullptr ? context.category : "", context.line, message});
    return;
  }
  std::fputs(NoDisplayLine(*starting).c_str(), stderr);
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

}  // namespace

std::unique_ptr<QApplication> StartApplication(int& argc, char** argv, const char* program) {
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
  // and the server use less CPU (see docs/performance.md). Only
  // Qt's X11 platform reads the variable.
  setenv("QT_XCB_NO_MITSHM", "1", 0);
  Starting s{program, ReadDisplayOptions(argc, argv), Env("QT_QPA_PLATFORM"), {}};
  ChoosePlatform(s.options);
  qtrt::EndOnLostDisplay(program);
  starting = &s;
  const QtMessageHandler previous = qInstallMessageHandler(StartupMessages);
  const char* platform_list = s.options.platform != nullptr ? s.options.platform : Env("QT_QPA_PLATFORM");
  const bool tries_x11 = platform_list == nullptr || std::strstr(platform_list, "xcb") != nullptr;
  if (tries_x11) qtrt::WatchDisplayWhileStarting(s.options.display);
  auto app = std::make_unique<QApplication>(argc, argv);
  qtrt::EndWatchingDisplay();
  qInstallMessageHandler(previous);
  starting = nullptr;
  const QString platform = QGuiApplication::platformName();
  for (const char* windowless : kWindowlessPlatforms) {
    if (platform == QLatin1String(windowless)) {
      std::fprintf(stderr, "%s: the \"%s\" platform shows no windows, and the game needs one\n", program, windowless);
      return nullptr;
    }
  }
  PassOn(previous, s.held);
  if (const QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr && screen->depth() < kLeastScreenDepth) {
    std::fprintf(stderr, "%s: cannot draw on a screen of %d bits a pixel (%d or more are needed)\n", program,
                 screen->depth(), kLeastScreenDepth);
    return nullptr;
  }

  QApplication::setApplicationName(QStringLiteral("quorrel"));
  QApplication::setApplicationDisplayName(QString());
  QApplication::setDesktopFileName(QStringLiteral(QUORREL_APP_ID));
  QApplication::setFont(qtrt::ToQFont(forms::Font{}));
  return app;
}

qtrt::ProgramIdentity GameIdentity() { return {.Name = QStringLiteral("Quorrel"), .Icon = WindowIcon()}; }

// Qt 6.4 stops its Wayland event thread first: that thread can quit holding
// a read that the main thread had just prepared for it, and the
// frame-callback thread, stopped next, is then left in wl_display_read_events
// waiting for that read, while QApplication's destructor waits for it. Every
// window is gone once the program has ended, and the compositor frees what
// the connection held when the process ends.
int EndApplication(int status) {
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return status;
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace desktop
