// The forms runtime in a web page, compiled with emscripten: every form a
// window element in the page (page_bridge.js builds and shows them), the
// painted controls on a canvas, command buttons and text boxes as real
// <button>s and <input>s. The loops take the player's events off the page's
// queue one at a time and sleep through Asyncify while it is empty, so a
// modal Show is a nested loop that gives the browser its turn; the timer runs
// on absolute deadlines of performance.now().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms.h"
#include "platform/paint_model.h"
#include "platform/windowed_runtime.h"

namespace webrt {

// Who the program is, as its windows show it: the icon (a URL of the page) of
// every form whose design asks for one.
struct ProgramIdentity {
  std::string IconUrl;
};

class WebRuntime : public forms::WindowedRuntime {
 public:
  // Exec runs the program; when it ends the page shows that it has; a fatal
  // error shows its message there instead, and nothing of the program runs
  // again (Exec does not return then). Once it has gone, its windows have
  // left the page, and another runtime can be made on the page.
  explicit WebRuntime(ProgramIdentity identity = {});
  ~WebRuntime() override;

 private:
  struct Widget {
    forms::Control* control;
    std::u16string shown;  // a text box's text as its <input> shows it
  };
  // A window element of the page.
  class Window : public forms::NativeWindow {
   public:
    Window(int window_id, forms::Form& f) : id(window_id), form(&f) {}
    ~Window() override;
    bool Visible() const override { return shown_; }
    void Refresh() override;
    void RepaintChanged() override;
    forms::IntRect ClientExtent() const override;
    forms::IntRect ClientOnScreen() const override;
    forms::Margins Frame() const override;
    void MoveClient(const forms::IntRect& client, const forms::Margins& frame) override;
    void Show(forms::NativeWindow* owner) override;
    void Hide() override;
    void Focus() override;
    // Everything painted again, as when the page lost the canvas's picture.
    void RepaintAll();

    const int id;
    forms::Form* const form;
    std::vector<Widget> widgets;  // by index in form->Controls(); control nullptr for painted ones

   private:
    forms::RepaintTracker tracker_;
    forms::IntRect placed_;  // the client area's place on the page
    std::string caption_;    // as the page shows it
    std::string words_;      // the canvas's words, as the page shows them
    bool shown_ = false;
  };
  // A timer of the page, on absolute deadlines; a tick armed under another
  // token is stale.
  class PageTimer : public forms::ScheduledTimer {
   public:
    PageTimer(int id, std::function<void()> fire) : ScheduledTimer(std::move(fire)), id_(id) {}
    ~PageTimer() override;
    void Start(std::int64_t period_ns) override;
    void Stop() override;
    void Fired(int token);

   private:
    const int id_;
    int token_ = 0;
  };

  void OnShow(forms::Form& f) override;
  std::unique_ptr<forms::NativeWindow> MakeWindow(forms::Form& f, forms::NativeWindow* owner) override;
  forms::IntRect WorkArea(const forms::NativeWindow* owner) const override;
  std::unique_ptr<forms::NativeTimer> MakeTimer(std::function<void()> fire) override;
  void Turn() override;  // waits for one event of the page and handles it
  void AfterEvent() override;  // and which window takes input
  void InputChanged() override;
  void ShowErrorBox(const std::string& message) override;
  void Ended() override;

  Window* WindowById(int id) const;
  void CreateWidgets(Window& w);

  void OnClick(int form_id, int control);
  void OnClose(int form_id);
  void OnText(int form_id, int control, int cursor);
  void OnHover(int form_id, double x_px, double y_px);

  std::vector<PageTimer*> timers_;  // by id
  int windows_made_ = 0;
  const forms::Form* input_form_ = nullptr;  // the window that has the focus and takes input
  ProgramIdentity identity_;
};

}  // namespace webrt
