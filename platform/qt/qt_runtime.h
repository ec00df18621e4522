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
#include "platform/qt/look.h"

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

class QtRuntime : public forms::Runtime {
 public:
  // Needs a QApplication.
  explicit QtRuntime(ProgramIdentity identity = {});
  ~QtRuntime() override;

  // Run the program with `run` (which calls Runtime::Run), turning a fatal
  // error into the error box and a non-zero exit. Returns the exit status.
  int Exec(const std::function<void()>& run);

  // The second of the time of day as sampled when the runtime was made and
  // again whenever it delivers an event: game code sees one second for the
  // whole of an event, and a recording of the events can give it back.
  int Second() override { return second_; }

  // --- events from the windows, each delivered through the contract ---
  void Click(forms::CommandButton& b);
  void CloseBox(forms::Form& f);
  void KeyDown(int key_code, int shift);
  void Type(forms::TextBox& box, const std::string& typed);

  // At most one; nullptr for none.
  void SetDeliveryObserver(forms::DeliveryObserver* observer) { observer_ = observer; }

  // A fatal error: the error box with `message`, then the end of the process.
  // The default shows a QMessageBox and exits with status 1; a test may
  // install its own, which must not return.
  using FatalHandler = std::function<void(const std::string& message)>;
  void SetFatalHandler(FatalHandler h) { fatal_handler_ = std::move(h); }
  static constexpr int kFatalExitStatus = 1;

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
  template <class Report, class Deliver>
  void Dispatch(Report&& report, Deliver&& deliver);
  void Fatal(const std::string& message);
  void AfterEvent();  // repaint, retitle, and let finished loops return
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
  bool fatal_ = false;
  QMargins frame_;
  bool painted_ahead_ = false;
  FontDatabaseWarmUp font_database_;
  int second_;
  forms::DeliveryObserver* observer_ = nullptr;
  ProgramIdentity identity_;
  FatalHandler fatal_handler_;
};

}  // namespace qtrt
