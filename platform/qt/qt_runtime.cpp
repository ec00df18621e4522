#include "platform/qt/qt_runtime.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>

#include "platform/geometry.h"
#include "platform/qt/form_window.h"
#include "platform/qt/look.h"
#include "platform/qt/precise_timer.h"
#include "platform/qt/x11_hints.h"

namespace qtrt {

namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;

void ShowErrorBoxAndExit(const QString& title, const std::string& message) {
  QMessageBox box(QMessageBox::Critical, title, QString::fromStdString(message), QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  std::fflush(stdout);
  std::fflush(stderr);
  // The handlers that were running when the error struck are still on the
  // stack; none of them may go on, so the process ends here.
  std::_Exit(QtRuntime::kFatalExitStatus);
}

}  // namespace

QtRuntime::QtRuntime(ProgramIdentity identity)
    : identity_(std::move(identity)) {
  SetFatalHandler([this](const std::string& message) { ShowErrorBoxAndExit(identity_.Name, message); });
  QApplication::setQuitOnLastWindowClosed(false);
}

QtRuntime::~QtRuntime() {
  timers_.clear();
  windows_.clear();
}

int QtRuntime::Exec(const std::function<void()>& run) {
  RunProgram(run);
  return 0;
}

FormWindow* QtRuntime::WindowOf(const forms::Form& f) const {
  const auto it = windows_.find(&f);
  return it == windows_.end() ? nullptr : it->second.get();
}

// --- events -------------------------------------------------------------------------

void QtRuntime::StopTimers() {
  for (auto& [timer, precise] : timers_) precise->Stop();
}

void QtRuntime::AfterEvent() {
  for (auto& [form, window] : windows_) {
    if (!window->isVisible()) continue;
    window->Refresh();
    window->UpdateChanged();
  }
  WakeLoops();
}

void QtRuntime::WakeLoops() {
  for (const Loop& l : loops_)
    if (LoopShouldReturn(l.form)) l.loop->exit(0);
}

// --- windows ------------------------------------------------------------------------

void QtRuntime::FirstPainted(FormWindow& w) {
  if (painted_ahead_) return;
  painted_ahead_ = true;
  // Right after the program's first paint has gone to the screen: the player
  // is looking at that window, and a form that is loaded but not shown yet
  // (the game window behind the menu) can build what its own first paint
  // needs.
  QTimer::singleShot(0, &w, [this] { PaintLoadedFormsAhead(); });
}

void QtRuntime::PaintLoadedFormsAhead() {
  if (FatalStruck() || Ending()) return;
  for (const forms::Form* f : AllForms())
    if (f->Loaded() && WindowOf(*f) == nullptr) FormWindow::PaintAhead(*f);
}

FormWindow& QtRuntime::EnsureWindow(forms::Form& f) {
  auto& slot = windows_[&f];
  if (!slot) {
    slot = std::make_unique<FormWindow>(*this, f);
    SkipTaskBar(*slot);
  }
  return *slot;
}

FormWindow* QtRuntime::ShownStartupWindow(const forms::Form& f) const {
  FormWindow* game = StartupForm() != nullptr && &f != StartupForm() ? WindowOf(*StartupForm()) : nullptr;
  return game != nullptr && game->isVisible() ? game : nullptr;
}

namespace {

// Where the window system may be told a window's place; a Wayland compositor
// places every window itself.
bool ClientPlacesWindows() { return !QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// Qt's own frameMargins() guesses from the window tree until the window
// manager has said what it drew, and a window not yet reparented then gets
// the whole screen around it as its frame; the window manager's word is kept.
QMargins KnownFrame(FormWindow& w) { return w.isVisible() ? FrameExtents(w) : QMargins(); }

}  // namespace

void QtRuntime::NoteFrame() {
  for (const auto& [form, window] : windows_)
    if (const QMargins m = KnownFrame(*window); !m.isNull()) frame_ = m;
}

void QtRuntime::Place(FormWindow& w, forms::Form& f) {
  if (!ClientPlacesWindows()) return;
  // The start-up form goes to the middle of the screen; every other window to
  // the middle of the game window while that is shown, else of the screen.
  FormWindow* game = f.Design.StartUp == forms::FormDesign::Position::CenterOwner ? ShownStartupWindow(f) : nullptr;
  QScreen* screen = game != nullptr ? game->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  NoteFrame();
  // Qt's own frameGeometry() is a guess until the window manager has
  // answered, and a wrong guess shifts the dialog: the frame it has told is
  // used for both windows.
  const forms::IntRect owner = game != nullptr ? ToIntRect(game->geometry()) : forms::IntRect{};
  const forms::IntRect at =
      forms::PlaceWindow(w.width(), w.height(), {frame_.left(), frame_.top(), frame_.right(), frame_.bottom()},
                         ToIntRect(area), game != nullptr ? &owner : nullptr);
  w.setGeometry(ToQRect(at));
}

void QtRuntime::OnShow(forms::Form& f) {
  FormWindow& w = EnsureWindow(f);
  // A window unloaded before Qt had read the MapNotify of its showing is
  // taken for mapped again when that comes in: it is shown again once the
  // UnmapNotify of its hiding has followed.
  mapping_.AwaitUnmapped(w);
  w.Refresh();
  Place(w, f);
  w.setWindowModality(&f == StartupForm() ? Qt::NonModal : Qt::ApplicationModal);
  // A dialog shown over the game window is transient for it, so that the
  // window manager keeps it above the game window (WM_TRANSIENT_FOR on X11,
  // the toplevel's parent on Wayland). The menu at start-up, shown before the
  // game window, has none.
  FormWindow* game = ShownStartupWindow(f);
  if (w.windowHandle() == nullptr) w.winId();  // the native window, to which the parent is given
  w.windowHandle()->setTransientParent(game != nullptr ? game->windowHandle() : nullptr);
  w.show();
  w.raise();
  w.activateWindow();
  if (QWidget* first = w.FirstFocus()) {
    first->setFocus(Qt::TabFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(first)) edit->selectAll();
  }
}

void QtRuntime::OnUnload(forms::Form& f) {
  for (forms::Timer* t : f.Timers()) {
    const auto it = timers_.find(t);
    if (it != timers_.end()) it->second->Stop();
  }
  NoteFrame();
  FormWindow* w = WindowOf(f);
  if (w != nullptr) {
    w->hide();
    mapping_.Hidden(*w);
  }
  WakeLoops();
  // Unloading the start-up form ends the program once this returns. Inside
  // a delivered event the loops return after it; an end reached outside one
  // (a call from a test, say) wakes them from the event loop.
  if (w != nullptr && &f == StartupForm()) QTimer::singleShot(0, w, [this] { WakeLoops(); });
}

// --- loops --------------------------------------------------------------------------

void QtRuntime::RunLoop(forms::Form* until_unloaded) {
  QEventLoop loop;
  loops_.push_back({until_unloaded, &loop});
  while (!FatalStruck() && !LoopShouldReturn(until_unloaded)) loop.exec();
  loops_.pop_back();
}

void QtRuntime::ModalLoop(forms::Form& f) { RunLoop(&f); }

void QtRuntime::MainLoop() { RunLoop(nullptr); }

// --- timers -------------------------------------------------------------------------

void QtRuntime::TimerChanged(forms::Timer& t) {
  auto& slot = timers_[&t];
  if (!slot)
    slot = std::make_unique<PreciseTimer>(
        [this, &t] { TimerFired(t); });
  if (!FatalStruck() && TimerFires(t))
    slot->Start(static_cast<std::int64_t>(t.Interval()) * kNsPerMs);
  else
    slot->Stop();
}

}  // namespace qtrt
