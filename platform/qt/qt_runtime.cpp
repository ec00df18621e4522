/*
 * Supplies the Qt side of the windowed runtime: windows, timers, the error box, turns of the event
 * loop and the screen's measures. Windows come back from the base class as forms::NativeWindow;
 * MakeWindow builds nothing but FormWindow, which is what the static casts here rely on. Turn
 * sleeps until an event arrives, and Wake ends that sleep.
 */
#include "platform/qt/qt_runtime.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include "platform/qt/form_window.h"
#include "platform/qt/look.h"
#include "platform/qt/precise_timer.h"

namespace qtrt {

QtRuntime::QtRuntime(ProgramIdentity identity) : identity_(std::move(identity)) {
  // Otherwise Qt would quit by itself when the last visible window closes.
  QApplication::setQuitOnLastWindowClosed(false);
}

// Windows are built with a reference to this runtime, so they must go while its own members still
// exist, before the base destructor runs.
QtRuntime::~QtRuntime() { DestroyWindowsAndTimers(); }

FormWindow* QtRuntime::WindowOf(const forms::Form& f) const {
  return static_cast<FormWindow*>(WindowedRuntime::WindowOf(f));
}

std::unique_ptr<forms::NativeWindow> QtRuntime::MakeWindow(forms::Form& f, forms::NativeWindow*) {
  return std::make_unique<FormWindow>(*this, f);
}

std::unique_ptr<forms::NativeTimer> QtRuntime::MakeTimer(std::function<void()> fire) {
  return std::make_unique<PreciseTimer>(std::move(fire));
}

void QtRuntime::ShowErrorBox(const std::string& message) {
  QMessageBox box(QMessageBox::Critical, identity_.Name, QString::fromStdString(message), QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

// --- loops --------------------------------------------------------------------------

void QtRuntime::Turn() { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); }

void QtRuntime::Wake() {
  if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) d->wakeUp();
}

// --- windows ------------------------------------------------------------------------

void QtRuntime::PostPaintAhead(forms::NativeWindow& painted) {
  // The window is the timer's context object: if it is destroyed before the loop gets here, Qt
  // drops the call.
  QTimer::singleShot(0, static_cast<FormWindow*>(&painted), [this] { PaintLoadedFormsAhead(); });
}

void QtRuntime::PaintAhead(const forms::Form& f) { FormWindow::PaintAhead(f); }

// Where the window system may be told a window's place; a Wayland compositor
// places every window itself.
bool QtRuntime::PlacesWindows() const {
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

forms::IntRect QtRuntime::WorkArea(const forms::NativeWindow* owner) const {
  QScreen* screen = owner != nullptr ? static_cast<const FormWindow*>(owner)->screen() : QGuiApplication::primaryScreen();
  // Qt has no screen to give when none is connected; a fixed area then keeps the result from being
  // empty.
  return ToIntRect(screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768));
}

QMargins QtRuntime::Frame() {
  // The window manager answers only some time after a window is mapped, so each call offers the
  // windows again.
  for (const auto& [form, window] : Windows()) frame_.Note(static_cast<FormWindow&>(*window));
  return frame_.Margins();
}

}  // namespace qtrt
