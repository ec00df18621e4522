// The faults of the hosts the Win32 runtime runs on that it works around,
// each only where it occurs: under Wine, found at run time.
#pragma once

#include <windows.h>

namespace win32rt {

// Whether the process runs under Wine: its ntdll exports wine_get_version.
bool UnderWine();

// Under Wine, a window that an X window manager has just taken in sometimes
// stays black on the screen, over another window of the program, until the
// window manager moves it; a move by a pixel and back, once the window is up,
// brings its picture. One for each window; it does nothing elsewhere.
class SettleAfterShowing {
 public:
  // After each paint of the window on the screen: the first since it was
  // shown starts the wait for the move.
  void Painted(HWND hwnd);
  // The window is hidden: settled again once it is shown again.
  void Hidden() { settled_ = false; }
  // A WM_TIMER of the window: true when it was the wait's, which then ends
  // in the move, from and back to `placed`.
  bool Timer(HWND hwnd, UINT_PTR id, const RECT& placed);

 private:
  bool settled_ = false;  // moved by a pixel and back since it was shown
};

// Under Wine at 144 dpi the frame drawn is not the frame the system computes
// (AdjustWindowRectExForDpi): the window's outer size is changed by what its
// client area lacks of `client`, or has beyond it. It does nothing elsewhere.
void FitClientArea(HWND hwnd, SIZE client);

// Under Wine, the mouse tracking that a control asks for (a hot-tracked
// button's TrackMouseEvent for the pointer's leaving) outlives the control's
// window being hidden under the pointer: the thread goes on waking for it
// (every 10 ms), each time with its round trips to Wine's server, long after
// the window has gone from the screen. Ends the tracking of `hwnd` or of a
// window inside it, before `hwnd` is hidden; it does nothing elsewhere.
void EndMouseTracking(HWND hwnd);

}  // namespace win32rt
