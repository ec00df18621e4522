// The forms runtime: what the game's windows are made of and what they may ask
// of the runtime that shows them.
//
// Three kinds of code meet here:
//   * the game and its dialogs (game/, dialogs/) declare forms and controls,
//     read and write their properties, and call Show, Unload and the library
//     services below;
//   * a runtime implementation (platform/headless, platform/qt, NullRuntime)
//     derives from Runtime, supplies the event loops and the clock, draws the
//     declared controls, and delivers events by calling the Deliver* members;
//   * a program's main creates one runtime and the forms, then calls Run.
//
// Everything runs on one thread. A modal Show runs a nested event loop, so a
// handler can be entered while another handler still waits on the stack.
//
// All positions and sizes are twips (1/1440 inch) in the client area of the
// control's window; 15 twips make one logical pixel on the desktop.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/numeric.h"
#include "platform/random.h"

namespace forms {

class Form;
class Runtime;

// Virtual-key codes as Form_KeyDown receives them: the window system's keys
// are mapped onto these by each runtime. Letters and digits are their
// upper-case character ('P' is 80).
namespace key {
inline constexpr int Left = 37, Up = 38, Right = 39, Down = 40, P = 'P';
}  // namespace key

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kRed{255, 0, 0};

// A font as the forms declare it. An empty Name is the window system's
// standard dialog font; a runtime maps other names onto faces it has.
struct Font {
  std::string Name;
  double Points = 0;
  int Weight = 400;  // 400 normal, 700 bold
};

struct Box {
  double Left = 0, Top = 0, Width = 0, Height = 0;  // twips
};

// ---------------------------------------------------------------------------
// Controls. Each is declared once, in its form's constructor, with its design
// values; loading the form restores them. Left/Top/Width/Height are live
// properties that the game reads and writes directly: the runtime reads them
// whenever it draws, so a write shows at the next repaint.

class Control {
 public:
  enum class Kind { Shape, Label, CommandButton, TextBox };

  Control(Form& parent, Kind kind, std::string name, Box box);
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control() = default;

  const Kind kind;
  const std::string Name;
  Form& Parent;

  vb::Single Left, Top, Width, Height;

  // Declared look, fixed after construction.
  std::string ToolTipText;
  int TabIndex = -1;  // -1: takes no keyboard focus
  int ZOrder = 0;     // among shapes and labels: 0 is drawn in front of 1, ...

  // Called by Form when it loads: back to the declared values.
  virtual void Reset();

 private:
  Box design_;
};

class Shape : public Control {
 public:
  // What is drawn in the box (the control's kind is Control::Kind::Shape).
  enum class Figure { Rectangle, Oval };
  // FillStyle values: solid, none, and the hatch patterns of one-pixel lines.
  static constexpr int kSolid = 0, kTransparent = 1, kHorizontalLine = 2, kVerticalLine = 3, kUpwardDiagonal = 4,
                       kDownwardDiagonal = 5, kCross = 6, kDiagonalCross = 7;

  Shape(Form& parent, std::string name, Figure figure, Box box, int fill_style, Rgb fill_color = kBlack);

  const Figure figure;
  const Rgb FillColor;
  const Rgb BorderColor = kBlack;  // a one-pixel solid outline

  vb::Int16 Visible = vb::True;
  vb::Int16 FillStyle;

  void Reset() override;

 private:
  int design_fill_style_;
};

class Label : public Control {
 public:
  enum class Align { Left, Center };
  Label(Form& parent, std::string name, Box box, std::string caption, Align align, Font font,
        Rgb fore_color, bool opaque, Rgb back_color = kWhite);

  const Align Alignment;
  const struct Font Font;
  const Rgb ForeColor;
  const bool Opaque;  // false: the window shows through around the text
  const Rgb BackColor;

  std::string Caption;

  void Reset() override;

 private:
  std::string design_caption_;
};

class CommandButton : public Control {
 public:
  CommandButton(Form& parent, std::string name, Box box, std::string caption, Font font);

  const std::string Caption;
  const struct Font Font;  // an empty Name: the standard dialog font

  // Set by the form to its `<Name>_Click` handler; the runtime calls it
  // through Runtime::DeliverClick.
  std::function<void()> Click;
};

class TextBox : public Control {
 public:
  TextBox(Form& parent, std::string name, Box box, std::string text, int max_length);

  const int MaxLength;  // in characters
  std::string Text;     // UTF-8

  // Puts a text into the box (a runtime's typing goes through
  // Runtime::DeliverText): whatever lies beyond MaxLength characters is
  // refused, as the box refuses further typing.
  void Type(const std::string& utf8);
  // The first `max_length` characters of a UTF-8 text: what Type keeps.
  static std::string FirstCharacters(const std::string& utf8, int max_length);

  void Reset() override;

 private:
  std::string design_text_;
};

// A periodic timer. Enabled and Interval take effect at once: the runtime is
// told of every write through Runtime::TimerChanged.
class Timer {
 public:
  Timer(Form& parent, std::string name, std::int32_t interval_ms, vb::Int16 enabled);
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  const std::string Name;
  Form& Parent;

  std::int32_t Interval() const { return interval_; }
  void Interval(std::int32_t ms);
  vb::Int16 Enabled() const { return enabled_; }
  void Enabled(vb::Int16 on);

  // Set by the form to its `<Name>_Timer` handler; the runtime calls it
  // through Runtime::DeliverTimer every Interval ms while Enabled is -1.
  std::function<void()> Tick;

  void Reset();

 private:
  std::int32_t interval_, design_interval_;
  vb::Int16 enabled_, design_enabled_;
};

// A control array such as Bricks(0) .. Bricks(19).
template <class C, int N>
class ControlArray {
 public:
  template <class Make>
  explicit ControlArray(Make make) : items_(MakeAll(make, std::make_integer_sequence<int, N>{})) {}

  // An index with no member is a fatal error of the runtime.
  C& operator()(vb::Int16 i) {
    if (i.value() < 0 || i.value() >= N)
      throw vb::Error("Control array element '" + vb::CStr(i) + "' doesn't exist");
    return items_[i.value()];
  }
  static constexpr int Count = N;

 private:
  template <class Make, int... I>
  static std::array<C, N> MakeAll(Make& make, std::integer_sequence<int, I...>) {
    return {make(I)...};
  }
  std::array<C, N> items_;
};

// ---------------------------------------------------------------------------
// Forms.

struct FormDesign {
  std::string Name;
  std::string Caption;
  double ClientWidth = 0, ClientHeight = 0;  // twips
  // Every window of the game is a fixed-size tool window: small title bar,
  // close box only, no task-bar entry.
  enum class Position { CenterScreen, CenterOwner } StartUp = Position::CenterOwner;
  bool HasIcon = false;             // the program's icon in the title bar
  bool TransparentCursor = false;   // hide the mouse pointer over the window
  bool PersistentDrawing = false;   // redrawn from memory
};

class Form {
 public:
  // The window frame the rules were laid out with: 45 twips at the left, right
  // and bottom, a 300-twip title bar including the top frame. Width and Height
  // are the client size plus this frame on every runtime.
  static constexpr double kFrameSides = 90, kFrameTopBottom = 345;

  Form(Runtime& rt, FormDesign design);
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;
  virtual ~Form() = default;

  const FormDesign Design;
  Runtime& Rt;

  // Caption: reading or writing it loads the form if needed (running
  // Form_Load), but never shows it.
  std::string Caption();
  void Caption(std::string text);
  // The caption as it stands, for a runtime drawing the title bar or a test
  // looking on; loads nothing.
  const std::string& CurrentCaption() const { return caption_; }

  double Width() const { return Design.ClientWidth + kFrameSides; }
  double Height() const { return Design.ClientHeight + kFrameTopBottom; }

  // Show modally: load if needed, display, and return only once the form has
  // been unloaded. Called by game code. If the program ends meanwhile, Show
  // does not return to its caller: the handlers waiting on the stack are
  // unwound to the event that ran them (see Runtime), so no game code runs
  // after the end. Called once the program has ended, it does nothing.
  void Show();
  // Run Form_Unload, then close the form. Unloading the start-up form ends
  // the program. Called by game code and, for the close box, by the runtime.
  void Unload();

  bool Loaded() const { return loaded_; }
  const std::vector<Control*>& Controls() const { return controls_; }
  const std::vector<Timer*>& Timers() const { return timers_; }
  Control* FindControl(const std::string& name) const;
  // The command button of this form called `name`; nullptr when it has none.
  CommandButton* FindButton(const std::string& name) const;

  // Event handlers, called by the runtime; a form overrides those it has.
  virtual void Form_Load() {}
  virtual void Form_Unload(vb::Int16& Cancel) { (void)Cancel; }
  virtual void Form_KeyDown(vb::Int16 KeyCode, vb::Int16 Shift) { (void)KeyCode, (void)Shift; }

 private:
  friend class Control;
  friend class Timer;
  friend class Runtime;
  std::vector<Control*> controls_;
  std::vector<Timer*> timers_;
  std::string caption_;
  bool loaded_ = false;
};

// ---------------------------------------------------------------------------
// The runtime. The common rules of loading, modal display and ending live
// here; an implementation supplies the loops, the clock and the drawing.

class Runtime {
 public:
  Runtime() = default;
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  virtual ~Runtime() = default;

  // Called once by main: load the start-up form (running its Form_Load),
  // show it, and dispatch events until it is unloaded. Returns when the
  // program has ended. A vb::Error thrown by a handler propagates out of Run
  // unless the implementation ends the program itself.
  //
  // The end may come while handlers wait on the stack inside modal Shows (a
  // tick that opened the menu, a dialog's caller). None of them goes on: the
  // innermost Show that returns after the end unwinds the handlers above it
  // to the Deliver* call of their event, which then returns normally; the
  // loop that delivered it returns (LoopShouldReturn), its Show unwinds the
  // next handlers, and so on out to Run. Code between the unloading of the
  // start-up form and the return of its own handler still runs.
  void Run(Form& startup);

  // --- library services, called by game code ---
  // The current second of the time of day, 0 to 59.
  virtual int Second() = 0;
  // The runtime's own random generator, the same on every implementation.
  Random Rnd;

  // --- state, for implementations and onlookers ---
  bool Ending() const { return ending_; }
  Form* StartupForm() const { return startup_; }
  // The forms shown modally and not yet unloaded, outermost first.
  const std::vector<Form*>& OpenModals() const { return modal_stack_; }
  // The form that takes input now: the innermost modal, else the start-up form.
  Form* InputForm() const;
  const std::vector<Form*>& AllForms() const { return forms_; }
  // Whether `t` fires Timer events now: the program is running, t's form is
  // loaded, t is enabled and its Interval is above 0. A timer whose Interval
  // is 0 or less fires nothing.
  bool TimerFires(const Timer& t) const {
    return !ending_ && t.Parent.loaded_ && t.Enabled() == vb::True && t.Interval() > 0;
  }
  // Whether the loop that runs until `modal` is unloaded (nullptr: the main
  // loop, which runs until the program ends) must return now.
  bool LoopShouldReturn(const Form* modal) const { return ending_ || (modal != nullptr && !modal->loaded_); }

  // --- event delivery, called by implementations from their loops ---
  // Each calls the handler only if the program has not ended; none may be
  // called while the program is ending. Each returns normally when the
  // program ended inside the handler.
  void DeliverTimer(Timer& t);  // calls t.Tick if TimerFires(t)
  void DeliverKeyDown(vb::Int16 key_code, vb::Int16 shift);  // to the input form, if it is the start-up form
  void DeliverClick(CommandButton& b);
  void DeliverClose(Form& f);  // the close box: f.Unload()
  // The player changed the text in `box` to `utf8`: box.Type(utf8), if box's
  // form is the input form.
  void DeliverText(TextBox& box, const std::string& utf8);

 protected:
  // --- hooks an implementation supplies ---
  // The form has been loaded and will be shown modally / as the main window.
  virtual void OnShow(Form& f) = 0;
  // The form has been unloaded: take its window away.
  virtual void OnUnload(Form& f) = 0;
  // Dispatch events until LoopShouldReturn(&f).
  virtual void ModalLoop(Form& f) = 0;
  // Dispatch events until LoopShouldReturn(nullptr).
  virtual void MainLoop() = 0;
  // Enabled or Interval of `t` was written.
  virtual void TimerChanged(Timer& t) = 0;

 private:
  friend class Form;
  friend class Timer;
  void Register(Form& f) { forms_.push_back(&f); }
  void Load(Form& f);
  void ShowModal(Form& f);
  void Unload(Form& f);

  std::vector<Form*> forms_;
  std::vector<Form*> modal_stack_;
  Form* startup_ = nullptr;
  bool ending_ = false;
};

// Told by a runtime of every event it delivers, in the order it delivers
// them, nested ones included: each call comes once the clock has been
// sampled for the event and before the event goes to the Deliver* call, which
// may still turn it away (a click on a window that does not take input now).
// A recorder of sessions is one; a runtime that has windows takes one.
class DeliveryObserver {
 public:
  virtual ~DeliveryObserver() = default;
  virtual void Timer(forms::Timer& t) = 0;
  virtual void KeyDown(int key_code, int shift) = 0;
  virtual void Click(CommandButton& b) = 0;
  virtual void CloseBox(Form& f) = 0;
  // The player changed the text in `box` to `typed`.
  virtual void Type(TextBox& box, const std::string& typed) = 0;
};

// The null runtime: no window, no clock (always second 0), and every modal
// window closed by its close box as soon as it opens. A program on it loads,
// shows its first modal window, and ends when that window's closing does.
class NullRuntime : public Runtime {
 public:
  int Second() override { return 0; }

 protected:
  void OnShow(Form&) override {}
  void OnUnload(Form&) override {}
  void ModalLoop(Form& f) override {
    if (!LoopShouldReturn(&f)) DeliverClose(f);
  }
  void MainLoop() override {
    if (!LoopShouldReturn(nullptr)) DeliverClose(*StartupForm());
  }
  void TimerChanged(Timer&) override {}
};

}  // namespace forms
