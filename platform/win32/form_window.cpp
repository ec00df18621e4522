#include "platform/win32/form_window.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "platform/geometry.h"
#include "platform/win32/host_quirks.h"
#include "platform/win32/keymap.h"
#include "platform/win32/look.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_runtime.h"
#include "platform/window_rules.h"

namespace win32rt {

namespace {

constexpr const wchar_t* kClassName = L"QuorrelForm";
constexpr int kFirstControlId = 100;  // clear of IDOK and IDCANCEL, which the dialog keys send
constexpr UINT_PTR kServiceTimerId = 1;
constexpr UINT_PTR kPaintedTipId = 1;  // the tool of the painted controls
constexpr UINT kPaintAheadMessage = WM_APP + 1;
constexpr int kCursorSizePx = 32;

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// A cursor with no visible pixel: every bit of the AND mask keeps the screen,
// every bit of the XOR mask leaves it.
HCURSOR BlankCursor() {
  static const HCURSOR cursor = [] {
    std::array<BYTE, kCursorSizePx * kCursorSizePx / 8> keep, leave;
    keep.fill(0xFF);
    leave.fill(0x00);
    return CreateCursor(Instance(), 0, 0, kCursorSizePx, kCursorSizePx, keep.data(), leave.data());
  }();
  return cursor;
}

void RegisterClassOnce() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;  // FormWindow::Proc is set per window
    wc.hInstance = Instance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kClassName;
    if (RegisterClassExW(&wc) == 0) throw std::runtime_error("cannot register the window class");
    return true;
  }();
  (void)registered;
}

std::wstring WindowText(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

UINT SystemDpi() { return GetDpiForSystem(); }

}  // namespace

FormWindow::FormWindow(Win32Runtime& rt, forms::Form& form, HWND owner)
    : rt_(rt), form_(form), dpi_(SystemDpi()), caption_(Wide(form_.CurrentCaption())) {
  RegisterClassOnce();
  const forms::Margins frame = FrameAt(dpi_);
  const SIZE client = ClientSize();
  hwnd_ = CreateWindowExW(kExStyle, kClassName, caption_.c_str(), kStyle, CW_USEDEFAULT,
                          CW_USEDEFAULT, client.cx + frame.left + frame.right, client.cy + frame.top + frame.bottom,
                          owner, nullptr, Instance(), nullptr);
  if (hwnd_ == nullptr) throw std::runtime_error("cannot create the window of " + form_.Design.Name);
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FormWindow::Proc));
  if (const UINT dpi = GetDpiForWindow(hwnd_); dpi != 0) dpi_ = dpi;
  FitClientArea(hwnd_, ClientSize());
  if (form_.Design.HasIcon && rt_.Identity().Icon != nullptr) {
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(rt_.Identity().Icon));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(rt_.Identity().Icon));
  }
  // Every window is painted from the form's properties through a bitmap of
  // its client area, so PersistentDrawing needs nothing more here.
  CreateControls();
  CreateToolTips();
}

FormWindow::~FormWindow() {
  if (tips_ != nullptr) DestroyWindow(tips_);
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  DestroyWindow(hwnd_);
  if (back_ != nullptr) DeleteObject(back_);
}

forms::Margins FormWindow::FrameAt(UINT dpi) {
  RECT r{0, 0, 0, 0};
  AdjustWindowRectExForDpi(&r, kStyle, FALSE, kExStyle, dpi);
  return {static_cast<int>(-r.left), static_cast<int>(-r.top), static_cast<int>(r.right), static_cast<int>(r.bottom)};
}

forms::Margins FormWindow::Frame() const {
  RECT outer, client;
  GetWindowRect(hwnd_, &outer);
  GetClientRect(hwnd_, &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd_, &origin);
  return {static_cast<int>(origin.x - outer.left), static_cast<int>(origin.y - outer.top),
          static_cast<int>(outer.right - origin.x - client.right),
          static_cast<int>(outer.bottom - origin.y - client.bottom)};
}

SIZE FormWindow::ClientSize() const {
  const forms::IntRect c = forms::ClientSize(form_);
  return {ToDevice(c.w, dpi_), ToDevice(c.h, dpi_)};
}

// --- controls -----------------------------------------------------------------------

// Buttons and text boxes, created in tab order: the system's dialog keys
// move the focus in the order the controls were made.
void FormWindow::CreateControls() {
  const std::vector<forms::Control*> controls = forms::TabOrder(form_);
  for (forms::Control* c : controls) {
    const bool button = c->kind == forms::Control::Kind::CommandButton;
    const DWORD tab = forms::TakesFocus(*c) ? WS_TABSTOP : 0;
    const std::wstring text = button ? Wide(static_cast<forms::CommandButton*>(c)->Caption) : std::wstring();
    const auto id = static_cast<INT_PTR>(kFirstControlId + children_.size());
    HWND child = CreateWindowExW(button ? 0 : WS_EX_CLIENTEDGE, button ? L"BUTTON" : L"EDIT", text.c_str(),
                                 WS_CHILD | WS_VISIBLE | tab | (button ? BS_PUSHBUTTON : ES_AUTOHSCROLL), 0, 0, 0, 0,
                                 hwnd_, reinterpret_cast<HMENU>(id), Instance(), nullptr);
    if (child == nullptr) throw std::runtime_error("cannot create the control " + c->Name);
    children_.push_back({c, child});
  }
  Layout();
}

void FormWindow::CreateToolTips() {
  const auto& controls = form_.Controls();
  const auto has_tip = [](const forms::Control* c) { return !c->ToolTipText.empty(); };
  const auto painted = [](const forms::Control* c) {
    return c->kind == forms::Control::Kind::Shape || c->kind == forms::Control::Kind::Label;
  };
  const bool painted_tips =
      std::any_of(controls.begin(), controls.end(), [&](const forms::Control* c) { return painted(c) && has_tip(c); });
  if (std::none_of(controls.begin(), controls.end(), has_tip)) return;
  tips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, Instance(),
                          nullptr);
  if (tips_ == nullptr) return;  // the game plays on without tool tips
  for (const Child& ch : children_) {
    if (ch.control->ToolTipText.empty()) continue;
    std::wstring text = Wide(ch.control->ToolTipText);
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = hwnd_;
    tool.uId = reinterpret_cast<UINT_PTR>(ch.hwnd);
    tool.lpszText = text.data();  // copied by the tool tip control
    SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  // The painted controls: one tool over the whole client area, whose text is
  // asked for when it shows, from the control under the pointer then. Only
  // where one of them has a tip: the tool subclasses the window, and every
  // message to it then passes through the tool tip's code first (under Wine
  // three window-property reads each, on every tick).
  if (!painted_tips) return;
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.uFlags = TTF_SUBCLASS;
  tool.hwnd = hwnd_;
  tool.uId = kPaintedTipId;
  GetClientRect(hwnd_, &tool.rect);
  tool.lpszText = LPSTR_TEXTCALLBACKW;
  SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

RECT FormWindow::BoxOf(const forms::Control& c) const {
  // The pause window's button covers the client area to the last device pixel.
  if (forms::CoversClient(c)) {
    const SIZE size = ClientSize();
    return {0, 0, size.cx, size.cy};
  }
  const forms::IntRect box = forms::WidgetBox(c);
  const int left = ToDevice(box.x, dpi_), top = ToDevice(box.y, dpi_);
  return {left, top, ToDevice(box.x + box.w, dpi_), ToDevice(box.y + box.h, dpi_)};
}

void FormWindow::Layout() {
  for (const Child& ch : children_) {
    const RECT r = BoxOf(*ch.control);
    MoveWindow(ch.hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    const forms::Font font = ch.control->kind == forms::Control::Kind::CommandButton
                                 ? static_cast<forms::CommandButton*>(ch.control)->Font
                                 : forms::Font{};
    SendMessageW(ch.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(rt_.Fonts().Get(font, dpi_)), TRUE);
  }
}

void FormWindow::Refresh() {
  // Against the caption last set, not the window's own: reading that back
  // would send the window two messages (its text's length, then its text)
  // on every refresh, on every tick.
  if (std::wstring title = Wide(form_.CurrentCaption()); title != caption_) {
    SetWindowTextW(hwnd_, title.c_str());
    caption_ = std::move(title);
  }
  for (const Child& ch : children_) {
    RECT now;
    GetWindowRect(ch.hwnd, &now);
    MapWindowPoints(HWND_DESKTOP, hwnd_, reinterpret_cast<POINT*>(&now), 2);
    if (const RECT want = BoxOf(*ch.control); !EqualRect(&now, &want))
      MoveWindow(ch.hwnd, want.left, want.top, want.right - want.left, want.bottom - want.top, TRUE);
    if (ch.control->kind != forms::Control::Kind::TextBox) continue;
    const std::wstring text = Wide(static_cast<forms::TextBox*>(ch.control)->Text);
    if (WindowText(ch.hwnd) == text) continue;
    setting_text_ = true;
    SetWindowTextW(ch.hwnd, text.c_str());
    setting_text_ = false;
    accepted_ = Units(text);
  }
}

void FormWindow::RepaintChanged() {
  const forms::RepaintTracker::Damage damage = repaint_.Changed(form_);
  if (damage.everything) {
    InvalidateRect(hwnd_, nullptr, FALSE);
    return;
  }
  const double scale = Scale(dpi_);
  for (const forms::PixelRect& box : damage.rects) {
    const RECT r = TouchedPixels(box, scale);
    InvalidateRect(hwnd_, &r, FALSE);
  }
}

HWND FormWindow::ControlWindow(const std::string& name) const {
  for (const Child& ch : children_)
    if (ch.control->Name == name) return ch.hwnd;
  return nullptr;
}

HWND FormWindow::FirstFocus() const {
  for (const Child& ch : children_)
    if (forms::TakesFocus(*ch.control)) return ch.hwnd;
  return nullptr;
}

void FormWindow::Place(const RECT& window) {
  placed_ = window;
  SetWindowPos(hwnd_, nullptr, window.left, window.top, window.right - window.left, window.bottom - window.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

forms::IntRect FormWindow::ClientExtent() const {
  const SIZE size = ClientSize();
  return {0, 0, static_cast<int>(size.cx), static_cast<int>(size.cy)};
}

// Inside the frame of where the window was put.
forms::IntRect FormWindow::ClientOnScreen() const {
  const forms::Margins f = Frame();
  const forms::IntRect outer = ToIntRect(placed_);
  return {outer.x + f.left, outer.y + f.top, outer.w - f.left - f.right, outer.h - f.top - f.bottom};
}

void FormWindow::MoveClient(const forms::IntRect& client, const forms::Margins& frame) {
  Place(RECT{client.x - frame.left, client.y - frame.top, client.x + client.w + frame.right,
             client.y + client.h + frame.bottom});
}

bool FormWindow::CanShowAbove(const forms::NativeWindow* owner) const {
  return Owner() == (owner != nullptr ? static_cast<const FormWindow*>(owner)->Hwnd() : nullptr);
}

// The owner was given when the window was made (the system keeps an owned
// window above its owner, and Wine tells an X window manager so).
void FormWindow::Show(forms::NativeWindow*) {
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
}

void FormWindow::Hide() {
  EndMouseTracking(hwnd_);
  ShowWindow(hwnd_, SW_HIDE);
}

void FormWindow::Focus() {
  HWND first = FirstFocus();
  if (first == nullptr) {
    SetFocus(hwnd_);
    return;
  }
  SetFocus(first);
  wchar_t kind[8] = {};
  GetClassNameW(first, kind, 8);
  if (CompareStringOrdinal(kind, -1, L"Edit", -1, TRUE) == CSTR_EQUAL) SendMessageW(first, EM_SETSEL, 0, -1);
}

void FormWindow::Reactivate() {
  SetForegroundWindow(hwnd_);
  SetFocus(FirstFocus() != nullptr ? FirstFocus() : hwnd_);
}

// --- painting -------------------------------------------------------------------------

void FormWindow::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  const SIZE size = ClientSize();
  if (back_ == nullptr || back_size_.cx != size.cx || back_size_.cy != size.cy) {
    if (back_ != nullptr) DeleteObject(back_);
    back_ = CreatePicture(size.cx, size.cy);
    back_size_ = size;
  }
  HDC mem = CreateCompatibleDC(dc);
  const HGDIOBJ old = SelectObject(mem, back_);
  const RECT& dirty = ps.rcPaint;
  FillRect(mem, &dirty, GetSysColorBrush(COLOR_BTNFACE));
  IntersectClipRect(mem, dirty.left, dirty.top, dirty.right, dirty.bottom);
  PaintControls(mem, form_, dpi_, dirty, rt_.Fonts());
  BitBlt(dc, dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top, mem, dirty.left, dirty.top,
         SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  EndPaint(hwnd_, &ps);
  if (!shown_painted_) {
    shown_painted_ = true;
    rt_.FirstPainted(*this);
  }
  settle_.Painted(hwnd_);
}

void FormWindow::PaintAhead(Win32Runtime& rt, const forms::Form& form) {
  const UINT dpi = SystemDpi();
  const forms::IntRect c = forms::ClientSize(form);
  const RECT all{0, 0, ToDevice(c.w, dpi), ToDevice(c.h, dpi)};
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP picture = CreatePicture(all.right, all.bottom);
  const HGDIOBJ old = SelectObject(mem, picture);
  FillRect(mem, &all, GetSysColorBrush(COLOR_BTNFACE));
  PaintControls(mem, form, dpi, all, rt.Fonts());
  SelectObject(mem, old);
  DeleteObject(picture);
  DeleteDC(mem);
}

void FormWindow::PaintedTipText(NMTTDISPINFOW& info) {
  POINT at;
  GetCursorPos(&at);
  ScreenToClient(hwnd_, &at);
  const double scale = Scale(dpi_);
  const forms::Control* c = forms::PaintedAt(form_, at.x / scale, at.y / scale);
  tip_text_ = c != nullptr ? Wide(c->ToolTipText) : std::wstring();
  tip_control_ = c;
  info.lpszText = tip_text_.data();
}

// --- input ----------------------------------------------------------------------------

void FormWindow::KeyDown(WPARAM vk, LPARAM lp) {
  // Every press and every auto-repeat is one key-down; repeats that came
  // faster than they were taken arrive as one message with their count.
  const int repeats = std::max(1, static_cast<int>(lp & 0xFFFF));
  const int code = VirtualKeyCode(vk);
  if (code == 0) return;
  for (int i = 0; i < repeats; ++i) rt_.KeyDown(code, ShiftState());
}

void FormWindow::Command(WPARAM wp, LPARAM) {
  const int index = LOWORD(wp) - kFirstControlId;
  if (index < 0 || index >= static_cast<int>(children_.size())) return;  // the dialog keys' IDOK and IDCANCEL
  Child& ch = children_[static_cast<std::size_t>(index)];
  if (HIWORD(wp) == BN_CLICKED && ch.control->kind == forms::Control::Kind::CommandButton)
    rt_.Click(static_cast<forms::CommandButton&>(*ch.control));
  else if (HIWORD(wp) == EN_CHANGE && ch.control->kind == forms::Control::Kind::TextBox)
    TextChanged(ch);
}

// What is typed, pasted or committed by an input method goes through the
// name box's character rule, then to the form; the edit shows what the form
// kept.
void FormWindow::TextChanged(Child& ch) {
  if (setting_text_) return;
  auto& box = static_cast<forms::TextBox&>(*ch.control);
  const std::u16string now = Units(WindowText(ch.hwnd));
  DWORD cursor = 0;
  SendMessageW(ch.hwnd, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&cursor));
  const forms::Edit edit = forms::FilterEdit(accepted_, now, cursor, box);
  if (edit.shown.text != now) {
    setting_text_ = true;
    SetWindowTextW(ch.hwnd, std::wstring(edit.shown.text.begin(), edit.shown.text.end()).c_str());
    SendMessageW(ch.hwnd, EM_SETSEL, edit.shown.cursor, static_cast<LPARAM>(edit.shown.cursor));
    setting_text_ = false;
  }
  accepted_ = edit.shown.text;
  if (edit.deliver) rt_.Type(box, edit.typed);
}

void FormWindow::DpiChanged(UINT dpi, const RECT& suggested) {
  dpi_ = dpi;
  const forms::Margins f = FrameAt(dpi_);
  const SIZE c = ClientSize();
  Place(RECT{suggested.left, suggested.top, suggested.left + c.cx + f.left + f.right,
             suggested.top + c.cy + f.top + f.bottom});
  FitClientArea(hwnd_, ClientSize());
  RECT outer;
  GetWindowRect(hwnd_, &outer);
  placed_.right = placed_.left + (outer.right - outer.left);
  placed_.bottom = placed_.top + (outer.bottom - outer.top);
  Layout();
  repaint_.Reset();
  RepaintChanged();
}

// --- messages -------------------------------------------------------------------------

LRESULT CALLBACK FormWindow::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  return self != nullptr ? self->Handle(msg, wp, lp) : DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT FormWindow::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_SHOWWINDOW:
      if (wp == FALSE) settle_.Hidden();
      break;
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_CLOSE:
      // The close box unloads the form; the runtime hides the window then.
      rt_.CloseBox(form_);
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      KeyDown(wp, lp);
      if (msg == WM_KEYDOWN) return 0;
      break;  // Alt+F4 and the window menu stay the system's
    case WM_COMMAND:
      Command(wp, lp);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus != hwnd_ && (focus == nullptr || GetAncestor(focus, GA_ROOT) != hwnd_))
          SetFocus(FirstFocus() != nullptr ? FirstFocus() : hwnd_);
      }
      return 0;
    case WM_SETCURSOR:
      if (form_.Design.TransparentCursor && LOWORD(lp) == HTCLIENT) {
        SetCursor(BlankCursor());
        return TRUE;
      }
      break;
    case WM_MOUSEMOVE:
      // A tool tip shown for one painted control goes when the pointer moves
      // onto another, so that the next one shows that one's text.
      if (tips_ != nullptr && tip_control_ != nullptr) {
        const double scale = Scale(dpi_);
        if (forms::PaintedAt(form_, GET_X_LPARAM(lp) / scale, GET_Y_LPARAM(lp) / scale) != tip_control_) {
          tip_control_ = nullptr;
          SendMessageW(tips_, TTM_POP, 0, 0);
        }
      }
      break;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lp);
      if (header->hwndFrom == tips_ && header->code == TTN_GETDISPINFOW &&
          header->idFrom == kPaintedTipId) {
        PaintedTipText(*reinterpret_cast<NMTTDISPINFOW*>(lp));
        return 0;
      }
      break;
    }
    case WM_DPICHANGED:
      DpiChanged(HIWORD(wp), *reinterpret_cast<const RECT*>(lp));
      return 0;
    case WM_ENTERSIZEMOVE:
      // The system moves the window in a loop of its own: the timers are
      // served from there until it returns.
      SetTimer(hwnd_, kServiceTimerId, USER_TIMER_MINIMUM, nullptr);
      return 0;
    case WM_EXITSIZEMOVE:
      KillTimer(hwnd_, kServiceTimerId);
      GetWindowRect(hwnd_, &placed_);  // the player moved it
      return 0;
    case WM_TIMER:
      if (settle_.Timer(hwnd_, wp, placed_)) return 0;
      if (wp == kServiceTimerId) {
        rt_.ServiceTimers();
        return 0;
      }
      break;
    case kPaintAheadMessage:
      rt_.PaintLoadedFormsAhead();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

void FormWindow::PostPaintAhead() { PostMessageW(hwnd_, kPaintAheadMessage, 0, 0); }

}  // namespace win32rt
