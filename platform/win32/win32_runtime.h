// The forms runtime on the Win32 API: one top-level tool window per form,
// nested message loops for modal display that also wait on the timers'
// waitable timer objects, and the window messages delivered through the
// contract.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms.h"
#include "platform/win32/look.h"

namespace win32rt {

class FormWindow;
class PreciseTimer;

// Who the program on the runtime is, as its windows show it: the title of the
// error box, and the icon of every form whose design asks for one (owned by
// the program; nullptr for none). Given by the program's main; the runtime
// knows no program of its own.
struct ProgramIdentity {
  std::wstring Name;
  HICON Icon = nullptr;
};

class Win32Runtime : public forms::Runtime {
 public:
  explicit Win32Runtime(ProgramIdentity identity = {});
  ~Win32Runtime() override;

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
  // The default shows a message box and exits with status 1; a test may
  // install its own, which must not return.
  using FatalHandler = std::function<void(const std::string& message)>;
  void SetFatalHandler(FatalHandler h) { fatal_handler_ = std::move(h); }
  static constexpr int kFatalExitStatus = 1;

  // The window of a form, once it has been shown; nullptr before.
  FormWindow* WindowOf(const forms::Form& f) const;
  // Called by a window after its first paint on the screen.
  void FirstPainted(FormWindow& w);
  // Called by a window while the system runs a loop of its own (the window
  // being dragged by its title bar), so that the timers keep firing.
  void ServiceTimers();
  // Paints the forms that are loaded but not shown yet (the game window
  // behind the menu) off the screen, once, so that their first paint finds
  // ready what it needs.
  void PaintLoadedFormsAhead();
  const ProgramIdentity& Identity() const { return identity_; }
  FontCache& Fonts() { return fonts_; }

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
  void AfterEvent();  // repaint, retitle, and which windows take input
  void RunLoop(forms::Form* until_unloaded);
  bool TranslatedForDialog(MSG& msg);
  // The form's window, made anew when it has none yet or another owner.
  FormWindow& EnsureWindow(forms::Form& f, HWND owner);
  void Place(FormWindow& w, forms::Form& f);
  // Only the window of the form that takes input now takes input.
  void EnableInputWindow();
  // The game window when it is on screen and `f` is another form, else nullptr.
  FormWindow* ShownStartupWindow(const forms::Form& f) const;

  OvalPainter ovals_;
  FontCache fonts_;
  std::map<const forms::Form*, std::unique_ptr<FormWindow>> windows_;
  std::map<const forms::Timer*, std::unique_ptr<PreciseTimer>> timers_;
  bool fatal_ = false;
  bool painted_ahead_ = false;
  int second_;
  forms::DeliveryObserver* observer_ = nullptr;
  ProgramIdentity identity_;
  FatalHandler fatal_handler_;
};

}  // namespace win32rt
