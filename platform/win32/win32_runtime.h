// The forms runtime on the Win32 API: one top-level tool window per form,
// loops that wait on the window messages and on the timers' waitable timer
// objects, and the window messages delivered through the contract.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/forms.h"
#include "platform/win32/look.h"
#include "platform/windowed_runtime.h"

namespace win32rt {

class FormWindow;

// Who the program on the runtime is, as its windows show it: the title of the
// error box, and the icon of every form whose design asks for one (owned by
// the program; nullptr for none). Given by the program's main; the runtime
// knows no program of its own.
struct ProgramIdentity {
  std::wstring Name;
  HICON Icon = nullptr;
};

class Win32Runtime : public forms::WindowedRuntime {
 public:
  // Exec turns a fatal error into a message box, then exit status 1, unless
  // another fatal handler was set.
  explicit Win32Runtime(ProgramIdentity identity = {});
  ~Win32Runtime() override;

  // The window of a form, once it has been shown; nullptr before.
  FormWindow* WindowOf(const forms::Form& f) const;
  // Called by a window while the system runs a loop of its own (the window
  // being dragged by its title bar), so that the timers keep firing.
  void ServiceTimers();
  const ProgramIdentity& Identity() const { return identity_; }
  FontCache& Fonts() { return fonts_; }

 private:
  std::unique_ptr<forms::NativeWindow> MakeWindow(forms::Form& f, forms::NativeWindow* owner) override;
  forms::IntRect WorkArea(const forms::NativeWindow* owner) const override;
  std::unique_ptr<forms::NativeTimer> MakeTimer(std::function<void()> fire) override;
  void Turn() override;
  // Only the window of the form that takes input now takes input.
  void InputChanged() override;
  void ShowErrorBox(const std::string& message) override;
  void PostPaintAhead(forms::NativeWindow& painted) override;
  void PaintAhead(const forms::Form& f) override;
  bool TranslatedForDialog(MSG& msg);

  FontCache fonts_;
  ProgramIdentity identity_;
};

}  // namespace win32rt
