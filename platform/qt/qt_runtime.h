// The forms runtime on Qt 6 Widgets: one top-level tool window per form,
// nested QEventLoops for modal display, a timerfd-driven timer, and the
// window system's keys as virtual-key codes.
#pragma once

#include <QIcon>
#include <QMargins>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms.h"
#include "platform/interactive_runtime.h"
#include "platform/qt/look.h"
#include "platform/qt/x11_hints.h"

class QEventLoop;

namespace qtrt {

class FormWindow;
class PreciseTimer;

// Who the program on the runtime is, as its windows show it: the title of the
// error box, and the icon of every form whose design asks for one. Given by
// the program's main; the runtime knows no program of its own.
struct ProgramIdentity {
  QString Name;
  QIcon Icon;
};

class QtRuntime : public forms::InteractiveRuntime {
 public:
  // Needs a QApplication.
  explicit QtRuntime(ProgramIdentity identity = {});
  ~QtRuntime() override;

  // Run the program with `run` (which calls Runtime::Run), turning a fatal
  // error into the error box (a QMessageBox, then exit status 1, unless
  // another fatal handler was set). Returns the exit status.
  int Exec(const std::function<void()>& run);

  // The window of a form, once it has been shown; nullptr before.
  FormWindow* WindowOf(const forms::Form& f) const;
  // Called by a window after its first paint on the screen.
  void FirstPainted(FormWindow& w);
  const ProgramIdentity& Identity() const { return identity_; }

 protected:
  void OnShow(forms::Form& f) override;
  void OnUnload(forms::Form& f) override;
  void ModalLoop(forms::Form& f) override;
  void MainLoop() override;
  void TimerChanged(forms::Timer& t) override;

 private:
  void AfterEvent() override;  // repaint, retitle, and let finished loops return
  void StopTimers() override;
  void WakeLoops();
  void RunLoop(forms::Form* until_unloaded);
  FormWindow& EnsureWindow(forms::Form& f);
  void PaintLoadedFormsAhead();
  void Place(FormWindow& w, forms::Form& f);
  // The game window when it is on screen and `f` is another form, else nullptr.
  FormWindow* ShownStartupWindow(const forms::Form& f) const;
  // Keeps the window manager's frame of the windows on screen, once it is
  // known (the same for every window: they are all tool windows).
  void NoteFrame();

  struct Loop {
    forms::Form* form;  // nullptr: the main loop
    QEventLoop* loop;
  };
  std::map<const forms::Form*, std::unique_ptr<FormWindow>> windows_;
  std::map<const forms::Timer*, std::unique_ptr<PreciseTimer>> timers_;
  std::vector<Loop> loops_;
  QMargins frame_;
  bool painted_ahead_ = false;
  FontDatabaseWarmUp font_database_;
  MapTracker mapping_;
  ProgramIdentity identity_;
};

}  // namespace qtrt
