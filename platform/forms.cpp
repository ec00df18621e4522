#include "platform/forms.h"

#include <algorithm>

namespace forms {

// --- controls ---------------------------------------------------------------

Control::Control(Form& parent, Kind kind, std::string name, Box box)
    : kind(kind), Name(std::move(name)), Parent(parent), design_(box) {
  Control::Reset();
  parent.controls_.push_back(this);
}

void Control::Reset() {
  Left = design_.Left;
  Top = design_.Top;
  Width = design_.Width;
  Height = design_.Height;
}

Shape::Shape(Form& parent, std::string name, Figure figure, Box box, int fill_style, Rgb fill_color)
    : Control(parent, Control::Kind::Shape, std::move(name), box),
      figure(figure),
      FillColor(fill_color),
      FillStyle(fill_style),
      design_fill_style_(fill_style) {}

void Shape::Reset() {
  Control::Reset();
  Visible = vb::True;
  FillStyle = design_fill_style_;
}

Label::Label(Form& parent, std::string name, Box box, std::string caption, Align align,
             struct Font font, Rgb fore_color, bool opaque, Rgb back_color)
    : Control(parent, Control::Kind::Label, std::move(name), box),
      Alignment(align),
      Font(std::move(font)),
      ForeColor(fore_color),
      Opaque(opaque),
      BackColor(back_color),
      Caption(caption),
      design_caption_(std::move(caption)) {}

void Label::Reset() {
  Control::Reset();
  Caption = design_caption_;
}

CommandButton::CommandButton(Form& parent, std::string name, Box box, std::string caption,
                             struct Font font)
    : Control(parent, Control::Kind::CommandButton, std::move(name), box),
      Caption(std::move(caption)),
      Font(std::move(font)) {}

TextBox::TextBox(Form& parent, std::string name, Box box, std::string text, int max_length)
    : Control(parent, Control::Kind::TextBox, std::move(name), box),
      MaxLength(max_length),
      Text(text),
      design_text_(std::move(text)) {}

void TextBox::Type(const std::string& utf8) { Text = FirstCharacters(utf8, MaxLength); }

std::string TextBox::FirstCharacters(const std::string& utf8, int max_length) {
  // Count the bytes that start a character.
  int chars = 0;
  std::size_t end = 0;
  for (; end < utf8.size(); ++end) {
    const bool starts_char = (static_cast<unsigned char>(utf8[end]) & 0xC0) != 0x80;
    if (starts_char && ++chars > max_length) break;
  }
  return utf8.substr(0, end);
}

void TextBox::Reset() {
  Control::Reset();
  Text = design_text_;
}

Timer::Timer(Form& parent, std::string name, std::int32_t interval_ms, vb::Int16 enabled)
    : Name(std::move(name)),
      Parent(parent),
      interval_(interval_ms),
      design_interval_(interval_ms),
      enabled_(enabled),
      design_enabled_(enabled) {
  parent.timers_.push_back(this);
}

void Timer::Interval(std::int32_t ms) {
  interval_ = ms;
  Parent.Rt.TimerChanged(*this);
}

void Timer::Enabled(vb::Int16 on) {
  enabled_ = on == vb::False ? vb::False : vb::True;
  Parent.Rt.TimerChanged(*this);
}

void Timer::Reset() {
  interval_ = design_interval_;
  enabled_ = design_enabled_;
  Parent.Rt.TimerChanged(*this);
}

// --- forms ------------------------------------------------------------------

Form::Form(Runtime& rt, FormDesign design) : Design(std::move(design)), Rt(rt), caption_(Design.Caption) {
  rt.Register(*this);
}

std::string Form::Caption() {
  Rt.Load(*this);
  return caption_;
}

void Form::Caption(std::string text) {
  Rt.Load(*this);
  caption_ = std::move(text);
}

void Form::Show() { Rt.ShowModal(*this); }

void Form::Unload() { Rt.Unload(*this); }

Control* Form::FindControl(const std::string& name) const {
  for (Control* c : controls_)
    if (c->Name == name) return c;
  return nullptr;
}

CommandButton* Form::FindButton(const std::string& name) const {
  Control* c = FindControl(name);
  return c != nullptr && c->kind == Control::Kind::CommandButton ? static_cast<CommandButton*>(c) : nullptr;
}

// --- runtime ----------------------------------------------------------------

namespace {

// Thrown by a modal Show that returns after the program has ended, to unwind
// the handlers waiting above it. Not a std::exception, so that nothing which
// catches errors stops it; only RunHandler and Run catch it.
struct ProgramEnded {};

// Runs the handler of one event. The unwinding of an end reached inside it
// stops here: the event is over, and the loop that delivered it returns.
template <class Handler>
void RunHandler(const Handler& handler) {
  try {
    handler();
  } catch (const ProgramEnded&) {
  }
}

}  // namespace

void Runtime::Run(Form& startup) {
  startup_ = &startup;
  try {
    Load(startup);
    if (ending_ || !startup.loaded_) return;
    OnShow(startup);
    MainLoop();
  } catch (const ProgramEnded&) {
    // The end came inside a Show of the start-up form's Form_Load.
  }
}

Form* Runtime::InputForm() const { return modal_stack_.empty() ? startup_ : modal_stack_.back(); }

void Runtime::Load(Form& f) {
  if (f.loaded_ || ending_) return;
  f.caption_ = f.Design.Caption;
  for (Control* c : f.controls_) c->Reset();
  f.loaded_ = true;
  for (Timer* t : f.timers_) t->Reset();
  f.Form_Load();
}

void Runtime::ShowModal(Form& f) {
  if (ending_) return;
  if (std::find(modal_stack_.begin(), modal_stack_.end(), &f) != modal_stack_.end())
    throw vb::Error("Form already displayed; can't show modally");
  Load(f);
  if (ending_) throw ProgramEnded{};  // its Form_Load ended the program
  if (!f.loaded_) return;             // its Form_Load unloaded it
  modal_stack_.push_back(&f);
  OnShow(f);
  ModalLoop(f);
  if (ending_) throw ProgramEnded{};  // the caller must not go on
}

void Runtime::Unload(Form& f) {
  if (!f.loaded_) return;
  vb::Int16 cancel = vb::False;
  f.Form_Unload(cancel);
  if (cancel != vb::False && !ending_) return;
  if (!f.loaded_) return;  // unloaded again from inside its own Form_Unload
  f.loaded_ = false;
  modal_stack_.erase(std::remove(modal_stack_.begin(), modal_stack_.end(), &f), modal_stack_.end());
  OnUnload(f);
  if (&f == startup_ && !ending_) {
    // The program ends: every other window goes with it, and every loop
    // returns as soon as control comes back to it.
    ending_ = true;
    for (Form* other : forms_) Unload(*other);
  }
}

void Runtime::DeliverTimer(Timer& t) {
  if (!TimerFires(t)) return;
  if (t.Tick) RunHandler(t.Tick);
}

void Runtime::DeliverKeyDown(vb::Int16 key_code, vb::Int16 shift) {
  if (ending_ || startup_ == nullptr || InputForm() != startup_) return;
  RunHandler([&] { startup_->Form_KeyDown(key_code, shift); });
}

void Runtime::DeliverClick(CommandButton& b) {
  if (ending_ || !b.Parent.loaded_ || InputForm() != &b.Parent) return;
  if (b.Click) RunHandler(b.Click);
}

void Runtime::DeliverText(TextBox& box, const std::string& utf8) {
  if (ending_ || !box.Parent.loaded_ || InputForm() != &box.Parent) return;
  box.Type(utf8);
}

void Runtime::DeliverClose(Form& f) {
  if (ending_ || InputForm() != &f) return;
  RunHandler([&] { f.Unload(); });
}

}  // namespace forms
