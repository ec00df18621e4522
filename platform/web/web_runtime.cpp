#include "platform/web/web_runtime.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <exception>
#include <utility>

#include "platform/geometry.h"
#include "platform/text_limit.h"
#include "platform/window_rules.h"

// The page's half (page_bridge.js).
extern "C" {
void webrt_init();
double webrt_now_ms();
void webrt_work_area(int* out);
void webrt_screen_holds(int w, int h);
void webrt_frame(int id, int* out);
void webrt_client_rect(int id, int* out);
void webrt_window_destroy(int id);
void webrt_window_create(int id, const char* name, int w, int h, int hide_cursor, int takes_keys, const char* icon);
void webrt_window_caption(int id, const char* caption);
void webrt_window_show(int id, int x, int y);
void webrt_window_hide(int id);
void webrt_window_inert(int id, int inert);
void webrt_window_focus(int id);
void webrt_window_words(int id, const char* text);
void webrt_button_create(int id, int control, const char* name, const char* caption, const char* family, double px,
                         int weight, int tab_index, const char* tip);
void webrt_input_create(int id, int control, const char* name, const char* family, double px, int tab_index,
                        const char* tip);
void webrt_widget_box(int id, int control, int x, int y, int w, int h);
void webrt_input_set(int id, int control, const char16_t* text, int units, int cursor);
void webrt_tooltip(int id, const char* tip);
void webrt_paint_begin(int id, int everything, const double* rects, int count);
void webrt_paint_shape(int figure, double x, double y, double w, double h, int solid, const std::uint8_t* hatch,
                       int fill, int border);
void webrt_paint_label(double x, double y, double w, double h, const char* caption, const char* family, double px,
                       int weight, int fore, int center, int opaque, int back);
void webrt_paint_end();
void webrt_timer_arm(int timer, int token, double deadline_ms);
void webrt_timer_stop(int timer);
void webrt_wait(int* out);
int webrt_event_text(char16_t* buf, int capacity);
void webrt_halt();
void webrt_ended(const char* message);
}

namespace webrt {

namespace {

enum EventKind { kTimer = 1, kKey = 2, kClick = 3, kClose = 4, kText = 5, kHover = 6, kRepaint = 7 };
constexpr double kHoverUnitsPerPixel = 16;  // the page sends pointer positions in 1/16 px
constexpr std::int64_t kNsPerMs = 1'000'000;

// The faces of the forms' "System" font and of the standard dialog font
// alike, and of a font that names a face of its own: the page shrinks a text
// that would not fit its box, on a system whose face is wider.
constexpr const char* kFaces = "'DejaVu Sans', Verdana, sans-serif";

int Packed(forms::Rgb c) { return (c.r << 16) | (c.g << 8) | c.b; }

std::int64_t NowNs() { return static_cast<std::int64_t>(webrt_now_ms() * kNsPerMs); }

bool Overlaps(const forms::PixelRect& a, const forms::PixelRect& b) {
  constexpr double kSlack = 1;  // the antialiased edge of an oval
  return a.x - kSlack < b.x + b.w && b.x < a.x + a.w + kSlack && a.y - kSlack < b.y + b.h && b.y < a.y + a.h + kSlack;
}

}  // namespace

WebRuntime::WebRuntime(ProgramIdentity identity) : identity_(std::move(identity)) { webrt_init(); }

WebRuntime::~WebRuntime() { DestroyWindowsAndTimers(); }

// A page cannot end its process: the end screen shows the message, and the
// handlers still on the stack never go on.
void WebRuntime::ShowErrorBox(const std::string& message) {
  webrt_ended(message.empty() ? "fatal error" : message.c_str());
  for (;;) webrt_halt();
}

void WebRuntime::Ended() { webrt_ended(""); }

// --- events -------------------------------------------------------------------------

void WebRuntime::Turn() {
  int e[4] = {};
  webrt_wait(e);
  switch (e[0]) {
    case kTimer:
      if (e[1] >= 0 && e[1] < static_cast<int>(timers_.size())) timers_[static_cast<std::size_t>(e[1])]->Fired(e[2]);
      break;
    case kKey: KeyDown(e[1], e[2]); break;
    case kClick: OnClick(e[1], e[2]); break;
    case kClose: OnClose(e[1]); break;
    case kText: OnText(e[1], e[2], e[3]); break;
    case kHover: OnHover(e[1], e[2] / kHoverUnitsPerPixel, e[3] / kHoverUnitsPerPixel); break;
    case kRepaint:
      if (Window* w = WindowById(e[1])) w->RepaintAll();
      break;
    default: break;
  }
}

void WebRuntime::OnClick(int form_id, int control) {
  Window* w = WindowById(form_id);
  if (w == nullptr || control < 0 || control >= static_cast<int>(w->widgets.size())) return;
  forms::Control* c = w->widgets[static_cast<std::size_t>(control)].control;
  if (c == nullptr || c->kind != forms::Control::Kind::CommandButton) return;
  auto& b = static_cast<forms::CommandButton&>(*c);
  Click(b);
}

void WebRuntime::OnClose(int form_id) {
  Window* w = WindowById(form_id);
  if (w == nullptr) return;
  forms::Form& f = *w->form;
  CloseBox(f);
}

// What the <input> holds after the player's edit is fitted to the box's
// length in characters, keeping of what the edit inserted what fits where it
// went; the rest is refused, as a full box refuses a key.
void WebRuntime::OnText(int form_id, int control, int cursor) {
  Window* w = WindowById(form_id);
  if (w == nullptr || control < 0 || control >= static_cast<int>(w->widgets.size())) return;
  Widget& widget = w->widgets[static_cast<std::size_t>(control)];
  if (widget.control == nullptr || widget.control->kind != forms::Control::Kind::TextBox) return;
  auto& box = static_cast<forms::TextBox&>(*widget.control);
  std::u16string proposed(64, u'\0');
  const int units = webrt_event_text(proposed.data(), static_cast<int>(proposed.size()));
  proposed.resize(static_cast<std::size_t>(units));
  if (units > 64) webrt_event_text(proposed.data(), units);
  const forms::Edit edit =
      forms::FilterEdit(widget.shown, proposed, static_cast<std::size_t>(std::max(cursor, 0)), box);
  widget.shown = edit.shown.text;
  if (edit.shown.text != proposed)
    webrt_input_set(w->id, control, edit.shown.text.data(), static_cast<int>(edit.shown.text.size()),
                    static_cast<int>(edit.shown.cursor));
  if (edit.deliver) Type(box, edit.typed);
}

void WebRuntime::OnHover(int form_id, double x_px, double y_px) {
  Window* w = WindowById(form_id);
  if (w == nullptr || FatalStruck()) return;
  const forms::Control* c = forms::PaintedAt(*w->form, x_px, y_px);
  webrt_tooltip(w->id, c != nullptr ? c->ToolTipText.c_str() : "");
}

void WebRuntime::AfterEvent() {
  WindowedRuntime::AfterEvent();
  InputChanged();
}

// Only the window that takes input can be reached; it has the focus whenever
// it changes.
void WebRuntime::InputChanged() {
  const forms::Form* input = Ending() || FatalStruck() ? nullptr : InputForm();
  for (const auto& [form, native] : Windows())
    if (native->Visible()) webrt_window_inert(static_cast<Window&>(*native).id, form != input);
  if (input == input_form_) return;
  input_form_ = input;
  if (input != nullptr)
    if (Window* w = static_cast<Window*>(WindowOf(*input)); w != nullptr && w->Visible()) w->Focus();
}

// --- windows ------------------------------------------------------------------------

WebRuntime::Window* WebRuntime::WindowById(int id) const {
  for (const auto& [form, native] : Windows())
    if (auto& w = static_cast<Window&>(*native); w.id == id) return &w;
  return nullptr;
}

// A window is painted onto its canvas as it is shown, so the player sees it
// at the browser's next frame.
void WebRuntime::OnShow(forms::Form& f) {
  WindowedRuntime::OnShow(f);
  if (forms::NativeWindow* w = WindowOf(f)) FirstPainted(*w);
}

std::unique_ptr<forms::NativeWindow> WebRuntime::MakeWindow(forms::Form& f, forms::NativeWindow*) {
  if (windows_made_ == 0) {
    // The page scales its screen to hold the largest window; all the forms
    // exist by the time the first is shown.
    int most_w = 0, most_h = 0;
    for (const forms::Form* each : AllForms()) {
      const forms::IntRect client = forms::ClientSize(*each);
      most_w = std::max(most_w, client.w);
      most_h = std::max(most_h, client.h);
    }
    webrt_screen_holds(most_w, most_h);
  }
  auto w = std::make_unique<Window>(++windows_made_, f);
  const forms::IntRect size = forms::ClientSize(f);
  // The start-up form takes the keys itself: it has no control that takes the focus.
  webrt_window_create(w->id, f.Design.Name.c_str(), size.w, size.h, f.Design.TransparentCursor ? 1 : 0,
                      &f == StartupForm() ? 1 : 0, f.Design.HasIcon ? identity_.IconUrl.c_str() : "");
  CreateWidgets(*w);
  // Every window is painted from the form's properties onto its canvas, so
  // PersistentDrawing needs nothing more here.
  return w;
}

// Buttons and text boxes, created in tab order so that the page's focus
// order follows TabIndex.
void WebRuntime::CreateWidgets(Window& w) {
  const std::vector<forms::Control*>& controls = w.form->Controls();
  w.widgets.assign(controls.size(), Widget{nullptr, {}});
  for (forms::Control* c : forms::TabOrder(*w.form)) {
    const int i = static_cast<int>(std::find(controls.begin(), controls.end(), c) - controls.begin());
    w.widgets[static_cast<std::size_t>(i)].control = c;
    if (c->kind == forms::Control::Kind::CommandButton) {
      auto& b = static_cast<forms::CommandButton&>(*c);
      const forms::ResolvedFont font = forms::ResolveFont(b.Font);
      webrt_button_create(w.id, i, b.Name.c_str(), b.Caption.c_str(), kFaces, font.pixels, font.weight, b.TabIndex,
                          b.ToolTipText.c_str());
    } else {
      const forms::ResolvedFont font = forms::ResolveFont(forms::Font{});
      webrt_input_create(w.id, i, c->Name.c_str(), kFaces, font.pixels, c->TabIndex, c->ToolTipText.c_str());
    }
  }
}

WebRuntime::Window::~Window() { webrt_window_destroy(id); }

void WebRuntime::Window::Refresh() {
  // Refresh runs after every event: a caption written again each time would
  // cost the page a style and layout pass per tick.
  if (const std::string& caption = form->CurrentCaption(); caption != caption_) {
    caption_ = caption;
    webrt_window_caption(id, caption_.c_str());
  }
  for (std::size_t i = 0; i < widgets.size(); ++i) {
    Widget& widget = widgets[i];
    if (widget.control == nullptr) continue;
    const forms::IntRect box = forms::WidgetBox(*widget.control);
    webrt_widget_box(id, static_cast<int>(i), box.x, box.y, box.w, box.h);
    if (widget.control->kind == forms::Control::Kind::TextBox) {
      const std::u16string text = forms::text::ToUtf16(static_cast<forms::TextBox*>(widget.control)->Text);
      if (text != widget.shown) {
        widget.shown = text;
        webrt_input_set(id, static_cast<int>(i), text.data(), static_cast<int>(text.size()), -1);
      }
    }
  }
}

// Painted at once, onto the window's canvas.
void WebRuntime::Window::RepaintChanged() {
  const forms::RepaintTracker::Damage damage = tracker_.Changed(*form);
  if (!damage.everything && damage.rects.empty()) return;
  std::vector<double> rects;
  for (const forms::PixelRect& r : damage.rects) rects.insert(rects.end(), {r.x, r.y, r.w, r.h});
  webrt_paint_begin(id, damage.everything ? 1 : 0, rects.data(), static_cast<int>(damage.rects.size()));
  std::string words;
  for (const forms::Control* c : forms::PaintOrder(*form)) {
    const forms::PixelRect box = forms::PixelBox(*c);
    if (c->kind == forms::Control::Kind::Label) {
      const auto& l = static_cast<const forms::Label&>(*c);
      words += l.Caption + "\n";
    }
    if (!damage.everything &&
        std::none_of(damage.rects.begin(), damage.rects.end(), [&](const forms::PixelRect& r) { return Overlaps(r, box); }))
      continue;
    if (c->kind == forms::Control::Kind::Shape) {
      const auto& s = static_cast<const forms::Shape&>(*c);
      const int style = s.FillStyle.value();
      const forms::HatchMask hatch = forms::HatchPattern(style);
      webrt_paint_shape(s.figure == forms::Shape::Figure::Oval ? 1 : 0, box.x, box.y, box.w, box.h,
                        style == forms::Shape::kSolid ? 1 : 0, forms::IsHatch(style) ? hatch.data() : nullptr,
                        Packed(s.FillColor), Packed(s.BorderColor));
    } else {
      const auto& l = static_cast<const forms::Label&>(*c);
      const forms::ResolvedFont font = forms::ResolveFont(l.Font);
      webrt_paint_label(box.x, box.y, box.w, box.h, l.Caption.c_str(), kFaces, font.pixels, font.weight,
                        Packed(l.ForeColor), l.Alignment == forms::Label::Align::Center ? 1 : 0, l.Opaque ? 1 : 0,
                        Packed(l.BackColor));
    }
  }
  webrt_paint_end();
  // Most repaints (a tick's ball and bat) leave the labels' texts as they were.
  if (words != words_) {
    words_ = std::move(words);
    webrt_window_words(id, words_.c_str());
  }
}

void WebRuntime::Window::RepaintAll() {
  tracker_.Reset();
  if (shown_) RepaintChanged();
}

forms::IntRect WebRuntime::WorkArea(const forms::NativeWindow*) const {
  int area[4];
  webrt_work_area(area);
  return {area[0], area[1], area[2], area[3]};
}

forms::IntRect WebRuntime::Window::ClientExtent() const { return forms::ClientSize(*form); }

forms::IntRect WebRuntime::Window::ClientOnScreen() const {
  int client[4];
  webrt_client_rect(id, client);
  return {client[0], client[1], client[2], client[3]};
}

forms::Margins WebRuntime::Window::Frame() const {
  int frame[4];
  webrt_frame(id, frame);
  return {frame[0], frame[1], frame[2], frame[3]};
}

// The page puts the window where it is shown.
void WebRuntime::Window::MoveClient(const forms::IntRect& client, const forms::Margins&) { placed_ = client; }

// The page raises the window it shows above the others.
void WebRuntime::Window::Show(forms::NativeWindow*) {
  webrt_window_show(id, placed_.x, placed_.y);
  shown_ = true;
  tracker_.Reset();
}

void WebRuntime::Window::Hide() {
  if (!shown_) return;
  shown_ = false;
  webrt_window_hide(id);
}

void WebRuntime::Window::Focus() { webrt_window_focus(id); }

// --- timers -------------------------------------------------------------------------

std::unique_ptr<forms::NativeTimer> WebRuntime::MakeTimer(std::function<void()> fire) {
  auto t = std::make_unique<PageTimer>(static_cast<int>(timers_.size()), std::move(fire));
  timers_.push_back(t.get());
  return t;
}

WebRuntime::PageTimer::~PageTimer() { webrt_timer_stop(id_); }

void WebRuntime::PageTimer::Start(std::int64_t period_ns) {
  ++token_;
  schedule_.Start(NowNs(), period_ns);
  webrt_timer_arm(id_, token_, static_cast<double>(schedule_.Deadline()) / kNsPerMs);
}

void WebRuntime::PageTimer::Stop() {
  ++token_;
  schedule_.Stop();
  webrt_timer_stop(id_);
}

void WebRuntime::PageTimer::Fired(int token) {
  if (token != token_ || !schedule_.Active()) return;  // stopped or restarted since it was armed
  // A timeout may come a little before its deadline, as the browser rounds
  // its clock; it counts as the deadline.
  schedule_.Fired(std::max(NowNs(), schedule_.Deadline()));
  webrt_timer_arm(id_, token_, static_cast<double>(schedule_.Deadline()) / kNsPerMs);
  fire_();
}

}  // namespace webrt
