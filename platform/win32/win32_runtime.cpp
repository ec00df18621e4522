#include "platform/win32/win32_runtime.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/geometry.h"
#include "platform/win32/form_window.h"
#include "platform/win32/precise_timer.h"
#include "platform/win32/wide.h"

namespace win32rt {

namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;

void ShowErrorBoxAndExit(const std::wstring& title, const std::string& message) {
  MessageBoxW(nullptr, Wide(message).c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
  std::fflush(stdout);
  std::fflush(stderr);
  // The handlers that were running when the error struck are still on the
  // stack; none of them may go on, so the process ends here.
  std::_Exit(Win32Runtime::kFatalExitStatus);
}

forms::IntRect ToIntRect(const RECT& r) {
  return {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right - r.left),
          static_cast<int>(r.bottom - r.top)};
}

}  // namespace

Win32Runtime::Win32Runtime(ProgramIdentity identity)
    : identity_(std::move(identity)) {
  SetFatalHandler([this](const std::string& message) { ShowErrorBoxAndExit(identity_.Name, message); });
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
}

Win32Runtime::~Win32Runtime() {
  timers_.clear();
  windows_.clear();
}

int Win32Runtime::Exec(const std::function<void()>& run) {
  RunProgram(run);
  return 0;
}

FormWindow* Win32Runtime::WindowOf(const forms::Form& f) const {
  const auto it = windows_.find(&f);
  return it == windows_.end() ? nullptr : it->second.get();
}

// --- events -------------------------------------------------------------------------

void Win32Runtime::StopTimers() {
  for (auto& [timer, precise] : timers_) precise->Stop();
}

void Win32Runtime::AfterEvent() {
  for (auto& [form, window] : windows_) {
    if (!window->Visible()) continue;
    window->Refresh();
    window->UpdateChanged();
  }
}

// --- windows ------------------------------------------------------------------------

void Win32Runtime::FirstPainted(FormWindow& w) {
  if (painted_ahead_) return;
  painted_ahead_ = true;
  // Right after the program's first paint: the player is looking at that
  // window, and a form that is loaded but not shown yet (the game window
  // behind the menu) can make what its own first paint needs.
  w.PostPaintAhead();
}

void Win32Runtime::PaintLoadedFormsAhead() {
  if (FatalStruck() || Ending()) return;
  for (const forms::Form* f : AllForms())
    if (f->Loaded() && WindowOf(*f) == nullptr) FormWindow::PaintAhead(*this, *f);
}

FormWindow& Win32Runtime::EnsureWindow(forms::Form& f, HWND owner) {
  auto& slot = windows_[&f];
  if (slot && slot->Owner() != owner) slot.reset();
  if (!slot) slot = std::make_unique<FormWindow>(*this, f, owner);
  return *slot;
}

FormWindow* Win32Runtime::ShownStartupWindow(const forms::Form& f) const {
  FormWindow* game = StartupForm() != nullptr && &f != StartupForm() ? WindowOf(*StartupForm()) : nullptr;
  return game != nullptr && game->Visible() ? game : nullptr;
}

void Win32Runtime::Place(FormWindow& w, forms::Form& f) {
  // The start-up form goes to the middle of the screen; every other window to
  // the middle of the game window while that is shown, else of the screen.
  FormWindow* game = f.Design.StartUp == forms::FormDesign::Position::CenterOwner ? ShownStartupWindow(f) : nullptr;
  const HMONITOR monitor = game != nullptr ? MonitorFromWindow(game->Hwnd(), MONITOR_DEFAULTTONEAREST)
                                           : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(monitor, &info);
  const forms::Margins frame = w.Frame();
  forms::IntRect owner{};
  if (game != nullptr) {
    // The game window's client area, inside the frame of where it was put.
    const RECT& around = game->Placed();
    const forms::Margins game_frame = game->Frame();
    owner = {static_cast<int>(around.left) + game_frame.left, static_cast<int>(around.top) + game_frame.top,
             static_cast<int>(around.right - around.left) - game_frame.left - game_frame.right,
             static_cast<int>(around.bottom - around.top) - game_frame.top - game_frame.bottom};
  }
  const SIZE size = w.ClientSize();
  const forms::IntRect at = forms::PlaceWindow(static_cast<int>(size.cx), static_cast<int>(size.cy), frame,
                                               ToIntRect(info.rcWork), game != nullptr ? &owner : nullptr);
  w.Place(RECT{at.x - frame.left, at.y - frame.top, at.x + at.w + frame.right, at.y + at.h + frame.bottom});
}

void Win32Runtime::EnableInputWindow() {
  const forms::Form* input = Ending() ? nullptr : InputForm();
  for (auto& [form, window] : windows_) EnableWindow(window->Hwnd(), form == input ? TRUE : FALSE);
}

void Win32Runtime::OnShow(forms::Form& f) {
  // A dialog shown over the game window is owned by it, so that it stays
  // above the game window (and the window manager is told so under Wine).
  // The menu at start-up, shown before the game window, has no owner.
  FormWindow* game = ShownStartupWindow(f);
  FormWindow& w = EnsureWindow(f, game != nullptr ? game->Hwnd() : nullptr);
  w.Refresh();
  Place(w, f);
  ShowWindow(w.Hwnd(), SW_SHOW);
  SetForegroundWindow(w.Hwnd());
  // Shown first, then the others disabled, so that the activation stays in
  // the program.
  EnableInputWindow();
  if (HWND first = w.FirstFocus()) {
    SetFocus(first);
    wchar_t kind[8] = {};
    GetClassNameW(first, kind, 8);
    if (CompareStringOrdinal(kind, -1, L"Edit", -1, TRUE) == CSTR_EQUAL) SendMessageW(first, EM_SETSEL, 0, -1);
  } else {
    SetFocus(w.Hwnd());
  }
  w.UpdateChanged();
  UpdateWindow(w.Hwnd());
}

void Win32Runtime::OnUnload(forms::Form& f) {
  for (forms::Timer* t : f.Timers()) {
    const auto it = timers_.find(t);
    if (it != timers_.end()) it->second->Stop();
  }
  // The window that takes input next is enabled before this one goes, so
  // that the system hands the activation to it.
  EnableInputWindow();
  FormWindow* w = WindowOf(f);
  if (w == nullptr) return;
  ShowWindow(w->Hwnd(), SW_HIDE);
  if (Ending()) return;
  if (FormWindow* next = WindowOf(*InputForm()); next != nullptr && next->Visible()) {
    SetForegroundWindow(next->Hwnd());
    SetFocus(next->FirstFocus() != nullptr ? next->FirstFocus() : next->Hwnd());
  }
}

// --- loops --------------------------------------------------------------------------

// The system's dialog keys (Tab, Space on a button) in a window with
// controls; the game window takes every key itself.
bool Win32Runtime::TranslatedForDialog(MSG& msg) {
  if (msg.hwnd == nullptr) return false;
  const HWND top = GetAncestor(msg.hwnd, GA_ROOT);
  for (const auto& [form, window] : windows_)
    if (window->Hwnd() == top) return window->FirstFocus() != nullptr && IsDialogMessageW(top, &msg) != FALSE;
  return false;
}

void Win32Runtime::RunLoop(forms::Form* until_unloaded) {
  std::vector<HANDLE> handles;
  std::vector<PreciseTimer*> owners;
  while (!FatalStruck() && !LoopShouldReturn(until_unloaded)) {
    handles.clear();
    owners.clear();
    for (const auto& [timer, precise] : timers_)
      if (precise->Active()) handles.push_back(precise->Handle()), owners.push_back(precise.get());
    const auto n = static_cast<DWORD>(handles.size());
    // One event a turn: a due timer (before the messages), else one message.
    const DWORD woke = MsgWaitForMultipleObjectsEx(n, handles.data(), INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woke < WAIT_OBJECT_0 + n) {
      owners[woke - WAIT_OBJECT_0]->Signalled();
      continue;
    }
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) continue;
    if (msg.message == WM_QUIT) {
      // Nothing of the program posts one; one from outside closes the game.
      if (StartupForm() != nullptr) CloseBox(*StartupForm());
      continue;
    }
    if (TranslatedForDialog(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Win32Runtime::ModalLoop(forms::Form& f) { RunLoop(&f); }

void Win32Runtime::MainLoop() { RunLoop(nullptr); }

// --- timers -------------------------------------------------------------------------

void Win32Runtime::ServiceTimers() {
  std::vector<PreciseTimer*> due;
  for (const auto& [timer, precise] : timers_)
    if (precise->Active() && WaitForSingleObject(precise->Handle(), 0) == WAIT_OBJECT_0) due.push_back(precise.get());
  for (PreciseTimer* p : due) p->Signalled();
}

void Win32Runtime::TimerChanged(forms::Timer& t) {
  auto& slot = timers_[&t];
  if (!slot)
    slot = std::make_unique<PreciseTimer>(
        [this, &t] { TimerFired(t); });
  if (!FatalStruck() && TimerFires(t))
    slot->Start(static_cast<std::int64_t>(t.Interval()) * kNsPerMs);
  else
    slot->Stop();
}

}  // namespace win32rt
