#include "tests/windows/win32_driver.h"

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/win32/form_window.h"
#include "platform/win32/wide.h"

namespace win32test {

namespace {

constexpr const wchar_t* kClassName = L"QuorrelConformanceDriver";
constexpr UINT_PTR kPollTimerId = 1;
constexpr UINT kPostedMessage = WM_APP + 7;

}  // namespace

Win32Driver::Win32Driver() {
  rt_.SetFatalHandler([](const std::string& message) {
    std::fprintf(stderr, "fatal error of the game: %s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(3);
  });
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Win32Driver::Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClassName;
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  // A message-only window: every loop of the thread dispatches its messages,
  // and no window manager ever sees it.
  hwnd_ = CreateWindowW(kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32Driver::~Win32Driver() {
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  DestroyWindow(hwnd_);
}

LRESULT CALLBACK Win32Driver::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<Win32Driver*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self != nullptr && msg == WM_TIMER && wp == kPollTimerId) {
    // A copy: the poll may stop polling, or start another.
    if (std::function<void()> poll = self->poll_) poll();
    return 0;
  }
  if (self != nullptr && msg == kPostedMessage) {
    // Taken off the queue before it runs: it may open a modal window, whose
    // loop runs the acts posted after it.
    if (self->posted_.empty()) return 0;
    std::function<void()> act = std::move(self->posted_.front());
    self->posted_.pop_front();
    act();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// --- the event loop -----------------------------------------------------------------

void Win32Driver::StartPolling(std::function<void()> poll) {
  poll_ = std::move(poll);
  // The system's shortest timer period: about 10 ms, 15.6 on Windows.
  SetTimer(hwnd_, kPollTimerId, USER_TIMER_MINIMUM, nullptr);
}

void Win32Driver::StopPolling() {
  KillTimer(hwnd_, kPollTimerId);
  poll_ = {};
}

void Win32Driver::Post(std::function<void()> act) {
  posted_.push_back(std::move(act));
  PostMessageW(hwnd_, kPostedMessage, 0, 0);
}

std::int64_t Win32Driver::NowMs() { return static_cast<std::int64_t>(GetTickCount64()); }

int Win32Driver::Exec(const std::function<void()>& run) { return rt_.Exec(run); }

// --- looking ------------------------------------------------------------------------

HWND Win32Driver::Window(const forms::Form& f) const {
  const win32rt::FormWindow* w = rt_.WindowOf(f);
  return w == nullptr ? nullptr : w->Hwnd();
}

HWND Win32Driver::ControlWindow(const forms::Control& c) const {
  const win32rt::FormWindow* w = rt_.WindowOf(c.Parent);
  return w == nullptr ? nullptr : w->ControlWindow(c.Name);
}

bool Win32Driver::Shown(const forms::Form& f) {
  const HWND w = Window(f);
  return w != nullptr && IsWindowVisible(w) != FALSE;
}

// What the window shows: the paints the runtime has asked for (its
// invalidated parts, the controls' windows' included) done first, as the
// system would do them as soon as the program waits, then the client area
// read back.
std::optional<conformance::Picture> Win32Driver::Capture(const forms::Form& f) {
  if (const HWND w = Window(f)) RedrawWindow(w, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  return ReadBack(f);
}

// The client area copied out of the window's device context. Under Wine that
// reads the window's surface, the pixels the window has drawn (the controls'
// windows included, which draw into the same surface); nothing is painted for
// the copy. (PrintWindow and WM_PRINT would have the window paint itself
// afresh.)
std::optional<conformance::Picture> Win32Driver::ReadBack(const forms::Form& f) {
  if (!Shown(f)) return std::nullopt;
  const HWND w = Window(f);
  RECT client;
  GetClientRect(w, &client);
  conformance::Picture picture;
  picture.width = client.right;
  picture.height = client.bottom;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // The text caret blinks on the system's own timer, drawn over the edit's
  // paint: it is left out of the copy, which holds what the program painted.
  const bool caret_hidden = HideCaret(nullptr) != FALSE;
  const HDC from = GetDCEx(w, nullptr, DCX_CACHE);
  const HBITMAP dib = CreateDIBSection(from, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HDC into = CreateCompatibleDC(from);
  const HGDIOBJ old = SelectObject(into, dib);
  const BOOL copied = BitBlt(into, 0, 0, picture.width, picture.height, from, 0, 0, SRCCOPY);
  GdiFlush();
  if (copied != FALSE && bits != nullptr) {
    // Each pixel is 0x00RRGGBB as a little-endian 32-bit word (blue first).
    const auto* px = static_cast<const std::uint32_t*>(bits);
    picture.pixels.assign(px, px + static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    for (std::uint32_t& p : picture.pixels) p &= 0xFFFFFFu;
  }
  SelectObject(into, old);
  DeleteDC(into);
  if (dib != nullptr) DeleteObject(dib);
  ReleaseDC(w, from);
  if (caret_hidden) ShowCaret(nullptr);
  if (copied == FALSE || bits == nullptr) return std::nullopt;
  return picture;
}

void Win32Driver::RepaintAll(const forms::Form& f) {
  if (const HWND w = Window(f))
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// Every form window's class paints the dialog face where no control paints.
forms::Rgb Win32Driver::Background(const forms::Form&) {
  const COLORREF c = GetSysColor(COLOR_BTNFACE);
  return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

std::optional<std::string> Win32Driver::BoxShows(const forms::TextBox& box) {
  const HWND edit = ControlWindow(box);
  if (edit == nullptr) return std::nullopt;
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
  return win32rt::Utf8(text);
}

// --- input --------------------------------------------------------------------------

bool Win32Driver::TakesInput(HWND top) { return IsWindowVisible(top) != FALSE && IsWindowEnabled(top) != FALSE; }

// A button takes a click as the mouse brings it (BM_CLICK: a press and a
// release at its middle); the system brings none to a window that is
// disabled, as the windows under a modal one are.
bool Win32Driver::Click(const forms::Control& c) {
  const HWND top = Window(c.Parent);
  const HWND b = ControlWindow(c);
  if (top == nullptr || b == nullptr || IsWindowVisible(top) == FALSE) return false;
  if (TakesInput(top) && IsWindowEnabled(b) != FALSE) SendMessageW(b, BM_CLICK, 0, 0);
  return true;
}

// The close box under an X window manager: Wine turns its WM_DELETE_WINDOW
// into the system's close command, for an enabled window only.
bool Win32Driver::CloseBox(const forms::Form& f) {
  const HWND w = Window(f);
  if (w == nullptr || IsWindowVisible(w) == FALSE) return false;
  if (TakesInput(w)) SendMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0);
  return true;
}

void Win32Driver::Key(int key_code) {
  const forms::Form* game = rt_.StartupForm();
  const HWND w = game == nullptr ? nullptr : Window(*game);
  if (w == nullptr || !TakesInput(w)) return;
  // The key's first press, then its release (bits 30 and 31 of the word).
  SendMessageW(w, WM_KEYDOWN, static_cast<WPARAM>(key_code), 1);
  SendMessageW(w, WM_KEYUP, static_cast<WPARAM>(key_code), 0xC0000001);
}

// Typing selects all, then gives the edit one character message for each
// UTF-16 unit, as the keyboard does; a paste or an input method's commit
// replaces the selection with the whole text at once, as the edit itself
// does for them.
bool Win32Driver::Type(const forms::TextBox& box, const std::string& text, conformance::TypingWay way) {
  const HWND top = Window(box.Parent);
  const HWND edit = ControlWindow(box);
  if (top == nullptr || edit == nullptr || IsWindowVisible(top) == FALSE) return false;
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  const std::wstring units = win32rt::Wide(text);
  if (way == conformance::TypingWay::Typed) {
    for (const wchar_t unit : units) SendMessageW(edit, WM_CHAR, unit, 1);
  } else {
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(units.c_str()));
  }
  return true;
}

// A click notification straight to the button's parent, a close message
// straight to the window: what a late or stray message brings, whatever the
// window's state.
void Win32Driver::ClickPastTheWindowSystem(const forms::Control& c) {
  if (const HWND b = ControlWindow(c))
    SendMessageW(GetParent(b), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(b), BN_CLICKED), reinterpret_cast<LPARAM>(b));
}

void Win32Driver::ClosePastTheWindowSystem(const forms::Form& f) {
  if (const HWND w = Window(f)) SendMessageW(w, WM_CLOSE, 0, 0);
}

}  // namespace win32test
