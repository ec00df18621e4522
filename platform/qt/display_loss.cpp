#include "platform/qt/display_loss.h"

#include <QString>
#include <QtGlobal>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/qt/qt_runtime.h"

// Last: Xlib defines macros (True, False, Bool, Status) that the headers above
// use as names.
#include <X11/Xlib.h>

namespace qtrt {

namespace {

const char* lost_program = "";
QtMessageHandler passed_on = nullptr;

[[noreturn]] void EndNow() {
  std::fprintf(stderr, "%s: the connection to the display was lost\n", lost_program);
  std::fflush(stderr);
  std::_Exit(QtRuntime::kFatalExitStatus);
}

int OnXlibIoError(Display*) { EndNow(); }

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  EndIfLostDisplay(type, message);
  if (passed_on != nullptr) passed_on(type, context, message);
}

}  // namespace

// Qt 6's X11 platform installs an I/O error handler of its own, which reports
// the break with a warning that begins so and then calls Xlib's default one,
// which prints its lines and calls exit().
void EndIfLostDisplay(QtMsgType type, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke"))) EndNow();
}

void EndOnLostDisplay(const char* program) {
  lost_program = program;
  std::signal(SIGPIPE, SIG_IGN);
  XSetIOErrorHandler(OnXlibIoError);
  passed_on = qInstallMessageHandler(OnMessage);
}

}  // namespace qtrt
