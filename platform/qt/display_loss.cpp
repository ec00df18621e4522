#include "platform/qt/display_loss.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QString>
#include <QtGlobal>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/qt/qt_runtime.h"

// Last: Xlib defines macros (True, False, Bool, Status) that the headers above
// use as names.
#include <X11/Xlib.h>

namespace qtrt {

namespace {

// Made beforehand, so that a signal handler can write it too.
std::string lost_line;
QtMessageHandler passed_on = nullptr;

[[noreturn]] void EndNow() {
  std::fputs(lost_line.c_str(), stderr);
  std::fflush(stderr);
  std::_Exit(QtRuntime::kFatalExitStatus);
}

int OnXlibIoError(Display*) { EndNow(); }

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  EndIfLostDisplay(type, message);
  if (passed_on != nullptr) passed_on(type, context, message);
}

// --- while the application starts ---------------------------------------------

// A connection of the program's own to the display Qt is about to connect
// to, made first: when the server goes away, the system closes both, and
// this one shows it without a word sent on it.
xcb_connection_t* watch_connection = nullptr;
int watch_fd = -1;
struct sigaction crash_actions[2];
constexpr int kCrashSignals[2] = {SIGSEGV, SIGBUS};

// Only what may be called in a signal handler. The server is given a moment
// to be seen gone: it closes its clients' connections one after the other.
bool WatchedDisplayGone() {
  pollfd p{watch_fd, POLLIN, 0};
  if (poll(&p, 1, 200) <= 0) return false;
  if (p.revents & (POLLHUP | POLLERR)) return true;
  char byte;
  const ssize_t n = recv(watch_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

void OnCrashWhileStarting(int sig) {
  if (WatchedDisplayGone()) {
    const ssize_t written = write(STDERR_FILENO, lost_line.data(), lost_line.size());
    (void)written;
    _exit(QtRuntime::kFatalExitStatus);
  }
  // Not the display: the crash is let happen as it would have. Returning runs
  // the faulting instruction again, under the action there was before.
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
    if (kCrashSignals[i] == sig) sigaction(sig, &crash_actions[i], nullptr);
}

}  // namespace

void WatchDisplayWhileStarting(const char* display_name) {
  xcb_connection_t* c = xcb_connect(display_name, nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return;
  }
  watch_connection = c;
  watch_fd = xcb_get_file_descriptor(c);
  struct sigaction action {};
  action.sa_handler = OnCrashWhileStarting;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) sigaction(kCrashSignals[i], &action, &crash_actions[i]);
}

void EndWatchingDisplay() {
  if (watch_connection == nullptr) return;
  for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) sigaction(kCrashSignals[i], &crash_actions[i], nullptr);
  xcb_disconnect(watch_connection);
  watch_connection = nullptr;
  watch_fd = -1;
}

// Qt 6's X11 platform installs an I/O error handler of its own, which reports
// the break with a warning that begins so and then calls Xlib's default one,
// which prints its lines and calls exit().
void EndIfLostDisplay(QtMsgType type, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke"))) EndNow();
}

void EndOnLostDisplay(const char* program) {
  lost_line = std::string(program) + ": the connection to the display was lost\n";
  std::signal(SIGPIPE, SIG_IGN);
  XSetIOErrorHandler(OnXlibIoError);
  passed_on = qInstallMessageHandler(OnMessage);
}

}  // namespace qtrt
