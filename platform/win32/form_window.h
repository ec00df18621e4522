// One top-level window per form. Shapes and labels are painted from the
// form's live properties, back to front by ZOrder, through a bitmap of the
// client area; command buttons and text boxes are the system's own controls,
// created from their declarations.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "platform/forms.h"
#include "platform/paint_model.h"
#include "platform/win32/host_quirks.h"
#include "platform/windowed_runtime.h"

namespace win32rt {

class Win32Runtime;

class FormWindow : public forms::NativeWindow {
 public:
  // `owner`: the window this one stays above, or nullptr. A window's owner
  // is given when it is made and kept for its life.
  FormWindow(Win32Runtime& rt, forms::Form& form, HWND owner);
  ~FormWindow() override;
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  forms::Form& form() const { return form_; }
  HWND Hwnd() const { return hwnd_; }
  HWND Owner() const { return GetWindow(hwnd_, GW_OWNER); }
  UINT Dpi() const { return dpi_; }

  // --- forms::NativeWindow ---
  bool Visible() const override { return IsWindowVisible(hwnd_) != FALSE; }
  void Refresh() override;
  // Invalidates what changed; the system asks for the paint.
  void RepaintChanged() override;
  void PaintNow() override { UpdateWindow(hwnd_); }
  forms::IntRect ClientExtent() const override;
  forms::IntRect ClientOnScreen() const override;
  // The frame around the client area as the window has it now.
  forms::Margins Frame() const override;
  void MoveClient(const forms::IntRect& client, const forms::Margins& frame) override;
  bool CanShowAbove(const forms::NativeWindow* owner) const override;
  void Show(forms::NativeWindow* owner) override;
  void Hide() override;
  void Focus() override;
  void Reactivate() override;

  // The control window that shows a command button or text box, or nullptr.
  HWND ControlWindow(const std::string& name) const;
  // The control that takes the focus when the window opens, or nullptr.
  HWND FirstFocus() const;
  // Where the window was put: by the runtime (Place), or by the player's
  // last move of it. Under Wine the system's own idea of a window's place can
  // lag behind for a while after an X window manager has taken the window in.
  const RECT& Placed() const { return placed_; }
  void Place(const RECT& window);
  // The window's client size in device pixels, from the form's twips.
  SIZE ClientSize() const;
  // Paints a form's shapes and labels off the screen, as its window would
  // show them now, so that what a first paint makes (fonts, brushes, the
  // antialiasing painter) is ready by then. Needs no window.
  static void PaintAhead(Win32Runtime& rt, const forms::Form& form);
  // Asks for Win32Runtime::PaintLoadedFormsAhead once the messages queued now
  // have been handled.
  void PostPaintAhead();

  // A fixed tool window: small title bar with the close box only, a fixed
  // dialog frame, no task-bar button. With the dialog frame, Wine tells an X
  // window manager that a window with an owner is a dialog, which the
  // window manager then gives the focus as it appears; an ordinary window
  // that skips the task bar would be left without it.
  static constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  static constexpr DWORD kExStyle = WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME;

 private:
  struct Child {
    forms::Control* control;
    HWND hwnd;
  };
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
  void CreateControls();
  void CreateToolTips();
  void Layout();  // the controls' boxes and fonts at the window's DPI
  RECT BoxOf(const forms::Control& c) const;  // device pixels
  void Paint();
  void KeyDown(WPARAM vk, LPARAM lp);
  void Command(WPARAM wp, LPARAM lp);
  void TextChanged(Child& ch);
  void PaintedTipText(NMTTDISPINFOW& info);
  void DpiChanged(UINT dpi, const RECT& suggested);
  // The frame the system computes for a form window at `dpi`: the first
  // guess of a window's outer size, before it has one to measure.
  static forms::Margins FrameAt(UINT dpi);

  Win32Runtime& rt_;
  forms::Form& form_;
  HWND hwnd_ = nullptr;
  HWND tips_ = nullptr;
  UINT dpi_;
  std::wstring caption_;          // as last set on the window
  std::vector<Child> children_;  // in tab order
  forms::RepaintTracker repaint_;
  std::u16string accepted_;       // the name box's text as last let through
  bool setting_text_ = false;     // the runtime is writing a text box
  bool shown_painted_ = false;    // painted on the screen at least once
  SettleAfterShowing settle_;
  std::wstring tip_text_;         // the painted tool tip last handed out
  const forms::Control* tip_control_ = nullptr;
  RECT placed_{};
  HBITMAP back_ = nullptr;        // the client area, painted off the screen
  SIZE back_size_{};
};

}  // namespace win32rt
