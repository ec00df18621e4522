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
#include "platform/interactive_runtime.h"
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

class Win32Runtime : public forms::InteractiveRuntime {
 public:
  explicit Win32Runtime(ProgramIdentity identity = {});
  ~Win32Runtime() override;

  // Run the program with `run` (which calls Runtime::Run), turning a fatal
  // error into the error box (a message box, then exit status 1, unless
  // another fatal handler was set). Returns the exit status.
  int Exec(const std::function<void()>& run);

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
  void AfterEvent() override;  // repaint, retitle, and which windows take input
  void StopTimers() override;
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
  bool painted_ahead_ = false;
  ProgramIdentity identity_;
};

}  // namespace win32rt
