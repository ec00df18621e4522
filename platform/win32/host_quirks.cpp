/*
 * Applies small corrections to windows under Wine and leaves them alone elsewhere. Painted starts
 * a one-shot wait that Timer ends with two moves; the mouse-tracking and client-size corrections
 * act at once, each after asking UnderWine.
 */
#include "platform/win32/host_quirks.h"

namespace win32rt {

namespace {

constexpr UINT_PTR kSettleTimerId = 2;  // beside the form window's own timers
// How long after its first paint a window is moved by a pixel and back.
constexpr UINT kSettleMs = 50;

}  // namespace

bool UnderWine() {
  static const bool wine = [] {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  }();
  return wine;
}

void SettleAfterShowing::Painted(HWND hwnd) {
  if (settled_ || !UnderWine()) return;
  // Set as the wait starts, so that further paints during it do not start the timer over.
  settled_ = true;
  SetTimer(hwnd, kSettleTimerId, kSettleMs, nullptr);
}

bool SettleAfterShowing::Timer(HWND hwnd, UINT_PTR id, const RECT& placed) {
  if (id != kSettleTimerId) return false;
  KillTimer(hwnd, kSettleTimerId);
  // A window hidden during the wait is not moved, yet the message counts as handled.
  if (IsWindowVisible(hwnd) == FALSE) return true;
  SetWindowPos(hwnd, nullptr, placed.left + 1, placed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(hwnd, nullptr, placed.left, placed.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

void EndMouseTracking(HWND hwnd) {
  if (!UnderWine()) return;
  TRACKMOUSEEVENT tracked{};
  tracked.cbSize = sizeof tracked;
  tracked.dwFlags = TME_QUERY;
  if (TrackMouseEvent(&tracked) == FALSE || tracked.hwndTrack == nullptr) return;
  if (tracked.hwndTrack != hwnd && IsChild(hwnd, tracked.hwndTrack) == FALSE) return;
  tracked.cbSize = sizeof tracked;
  // The query has put the tracked kinds into dwFlags; the cancel names the same ones.
  tracked.dwFlags = TME_CANCEL | (tracked.dwFlags & (TME_HOVER | TME_LEAVE | TME_NONCLIENT));
  TrackMouseEvent(&tracked);
}

void FitClientArea(HWND hwnd, SIZE want) {
  if (!UnderWine()) return;
  RECT client, outer;
  GetClientRect(hwnd, &client);
  if (client.right == want.cx && client.bottom == want.cy) return;
  GetWindowRect(hwnd, &outer);
  // With a client 296 wide where 300 is wanted, an outer width of 310 becomes 314.
  SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left + want.cx - client.right,
               outer.bottom - outer.top + want.cy - client.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace win32rt
