#include "platform/win32/win32_runtime.h"

#include <commctrl.h>

#include <vector>

#include "platform/win32/form_window.h"
#include "platform/win32/precise_timer.h"
#include "platform/win32/wide.h"

namespace win32rt {

Win32Runtime::Win32Runtime(ProgramIdentity identity) : identity_(std::move(identity)) {
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
}

Win32Runtime::~Win32Runtime() { DestroyWindowsAndTimers(); }

FormWindow* Win32Runtime::WindowOf(const forms::Form& f) const {
  return static_cast<FormWindow*>(WindowedRuntime::WindowOf(f));
}

std::unique_ptr<forms::NativeWindow> Win32Runtime::MakeWindow(forms::Form& f, forms::NativeWindow* owner) {
  return std::make_unique<FormWindow>(*this, f, owner != nullptr ? static_cast<FormWindow*>(owner)->Hwnd() : nullptr);
}

std::unique_ptr<forms::NativeTimer> Win32Runtime::MakeTimer(std::function<void()> fire) {
  return std::make_unique<PreciseTimer>(std::move(fire));
}

void Win32Runtime::ShowErrorBox(const std::string& message) {
  MessageBoxW(nullptr, Wide(message).c_str(), identity_.Name.c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
}

// --- windows ------------------------------------------------------------------------

void Win32Runtime::PostPaintAhead(forms::NativeWindow& painted) { static_cast<FormWindow&>(painted).PostPaintAhead(); }

void Win32Runtime::PaintAhead(const forms::Form& f) { FormWindow::PaintAhead(*this, f); }

forms::IntRect Win32Runtime::WorkArea(const forms::NativeWindow* owner) const {
  const HMONITOR monitor = owner != nullptr
                               ? MonitorFromWindow(static_cast<const FormWindow*>(owner)->Hwnd(), MONITOR_DEFAULTTONEAREST)
                               : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(monitor, &info);
  return ToIntRect(info.rcWork);
}

void Win32Runtime::InputChanged() {
  const forms::Form* input = Ending() ? nullptr : InputForm();
  for (const auto& [form, window] : Windows())
    EnableWindow(static_cast<FormWindow&>(*window).Hwnd(), form == input ? TRUE : FALSE);
}

// --- loops --------------------------------------------------------------------------

namespace {

// Whether a key pressed in a window with controls is the dialog's, taken by
// the control with the focus or by the dialog manager: Tab and the arrows
// move the focus, Space presses a button, a text box takes every key that
// types or edits, and a control that asks for every key has it. Esc and
// Enter are the window's: the dialog manager would make of them only
// IDCANCEL and IDOK, which no form has.
bool DialogTakesKey(MSG& msg) {
  const WPARAM vk = msg.wParam;
  if (vk == VK_ESCAPE || vk == VK_RETURN) return false;
  const LRESULT code = SendMessageW(msg.hwnd, WM_GETDLGCODE, vk, reinterpret_cast<LPARAM>(&msg));
  if ((code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) != 0) return true;
  if (vk == VK_TAB || vk == VK_LEFT || vk == VK_UP || vk == VK_RIGHT || vk == VK_DOWN) return true;
  if ((code & DLGC_BUTTON) != 0) return vk == VK_SPACE;
  return (code & DLGC_HASSETSEL) != 0;
}

}  // namespace

// The system's dialog keys (Tab, Space on a button) in a window with
// controls. Any other key goes to the form's window, as a key of the game
// window does, and on to the runtime.
bool Win32Runtime::TranslatedForDialog(MSG& msg) {
  if (msg.hwnd == nullptr) return false;
  const HWND top = GetAncestor(msg.hwnd, GA_ROOT);
  for (const auto& [form, native] : Windows()) {
    const auto& window = static_cast<const FormWindow&>(*native);
    if (window.Hwnd() != top) continue;
    if (window.FirstFocus() == nullptr) return false;
    if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && !DialogTakesKey(msg)) {
      msg.hwnd = top;
      return false;
    }
    return IsDialogMessageW(top, &msg) != FALSE;
  }
  return false;
}

// One event a turn: a due timer (before the messages), else one message.
void Win32Runtime::Turn() {
  std::vector<HANDLE> handles;
  std::vector<PreciseTimer*> owners;
  for (const auto& [timer, native] : Timers()) {
    auto& precise = static_cast<PreciseTimer&>(*native);
    if (precise.Active()) handles.push_back(precise.Handle()), owners.push_back(&precise);
  }
  const auto n = static_cast<DWORD>(handles.size());
  const DWORD woke = MsgWaitForMultipleObjectsEx(n, handles.data(), INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  if (woke < WAIT_OBJECT_0 + n) {
    owners[woke - WAIT_OBJECT_0]->Signalled();
    return;
  }
  MSG msg;
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return;
  if (msg.message == WM_QUIT) {
    // Nothing of the program posts one; one from outside closes the game.
    if (StartupForm() != nullptr) CloseBox(*StartupForm());
    return;
  }
  if (TranslatedForDialog(msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

// --- timers -------------------------------------------------------------------------

void Win32Runtime::ServiceTimers() {
  std::vector<PreciseTimer*> due;
  for (const auto& [timer, native] : Timers()) {
    auto& precise = static_cast<PreciseTimer&>(*native);
    if (precise.Active() && WaitForSingleObject(precise.Handle(), 0) == WAIT_OBJECT_0) due.push_back(&precise);
  }
  for (PreciseTimer* p : due) p->Signalled();
}

}  // namespace win32rt
