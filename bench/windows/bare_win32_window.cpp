// The yardstick for the Windows game's costs: a bare Win32 program with one
// tool window of the game window's client size (given as --size WxH, in
// pixels at 96 dpi, by the benchmark that runs it), styled
// as the game's windows are, in which an oval is moved every 60 ms on the
// timer the game's runtime uses (a high-resolution waitable timer with
// absolute deadlines) and only its old and new places are repainted. The loop
// waits on the timer and the messages together, one event a turn, as the
// runtime's does. It has no menu, no text and no game: what any Win32 program
// of this kind pays. Its close box ends it with status 0.
//
// With --gdiplus it paints through a bitmap of the client area, as the game's
// windows do, the oval filled by GDI+ with antialiasing asked for (which
// Wine's GDI+ does not give; the game computes its ovals' edges itself).
#include <windows.h>
#include <gdiplus.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "game/frmGame.h"
#include "platform/win32/form_window.h"
#include "platform/win32/precise_timer.h"

namespace {

constexpr int kIntervalMs = frmGameForm::kStartIntervalMs;  // the game's first tick
constexpr std::int64_t kNsPerMs = 1'000'000;
constexpr int kOval = 17;  // pixels
constexpr const wchar_t* kClassName = L"BareWin32Window";

struct Oval {
  int x = 100, y = 100, dx = 5, dy = 7;
  RECT Box() const { return {x - 1, y - 1, x + kOval + 1, y + kOval + 1}; }
};
Oval oval;
int width = 0, height = 0;  // the client area
bool gdiplus = false;
HBITMAP back = nullptr;  // the client area, with --gdiplus

void Step(HWND hwnd) {
  const RECT before = oval.Box();
  oval.x += oval.dx;
  oval.y += oval.dy;
  if (oval.x < 0 || oval.x + kOval > width) oval.dx = -oval.dx;
  if (oval.y < 0 || oval.y + kOval > height) oval.dy = -oval.dy;
  const RECT after = oval.Box();
  // The back buffer is filled afresh where it is painted; else the
  // window's background brush erases.
  InvalidateRect(hwnd, &before, !gdiplus);
  InvalidateRect(hwnd, &after, !gdiplus);
}

void PaintThroughBitmap(HDC dc, const RECT& dirty) {
  if (back == nullptr) back = CreateCompatibleBitmap(dc, width, height);
  HDC mem = CreateCompatibleDC(dc);
  const HGDIOBJ old = SelectObject(mem, back);
  FillRect(mem, &dirty, GetSysColorBrush(COLOR_BTNFACE));
  {
    Gdiplus::Graphics g(mem);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
    g.FillEllipse(&black, oval.x, oval.y, kOval, kOval);
  }
  BitBlt(dc, dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top, mem, dirty.left, dirty.top,
         SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (gdiplus) {
    PaintThroughBitmap(dc, ps.rcPaint);
  } else {
    const HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Ellipse(dc, oval.x, oval.y, oval.x + kOval, oval.y + kOval);
    SelectObject(dc, old);
  }
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show) {
  gdiplus = std::strstr(command_line, "--gdiplus") != nullptr;
  const char* size = std::strstr(command_line, "--size ");
  if (size == nullptr || std::sscanf(size, "--size %dx%d", &width, &height) != 2 || width <= 0 || height <= 0)
    return 2;
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;
  if (gdiplus) Gdiplus::GdiplusStartup(&token, &input, nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);

  constexpr DWORD kStyle = win32rt::FormWindow::kStyle, kExStyle = win32rt::FormWindow::kExStyle;
  RECT frame{0, 0, width, height};
  AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  HWND hwnd = CreateWindowExW(kExStyle, kClassName, L"Bare Win32", kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
  if (hwnd == nullptr) return 1;
  ShowWindow(hwnd, show);
  UpdateWindow(hwnd);

  win32rt::PreciseTimer timer([hwnd] { Step(hwnd); });
  timer.Start(kIntervalMs * kNsPerMs);
  for (;;) {
    HANDLE handle = timer.Handle();
    const DWORD woke = MsgWaitForMultipleObjectsEx(1, &handle, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woke == WAIT_OBJECT_0) {
      timer.Signalled();
      continue;
    }
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) continue;
    if (msg.message == WM_QUIT) {
      if (back != nullptr) DeleteObject(back);
      if (gdiplus) Gdiplus::GdiplusShutdown(token);
      return static_cast<int>(msg.wParam);
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}
