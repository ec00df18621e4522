/*
 * Turns the lines of a script into events for a runtime, at most one for each call of DeliverNext.
 * Queued ticks go first; without any, lines are read and run until one is an event, while `clock`,
 * `set` and `dump` take effect on the way. Windows and controls are looked up by name in the
 * target's runtime, and a bad command throws before anything reaches the target. The count of
 * queued ticks carries over from one call to the next.
 */
#include "script/script_driver.h"

#include <string>

namespace script {

using headless::HeadlessRuntime;
using headless::Line;

namespace {

forms::Form* FindForm(const forms::Runtime& rt, std::string_view name) {
  for (forms::Form* f : rt.AllForms())
    if (f->Design.Name == name) return f;
  return nullptr;
}

// Searches every window, not just the one taking input, so that callers can tell an unknown name
// from a control that is out of reach now. The kind is part of the match, so a text box never
// answers for a button of the same name.
forms::Control* FindControlAnywhere(const forms::Runtime& rt, std::string_view name, forms::Control::Kind kind) {
  for (forms::Form* f : rt.AllForms())
    for (forms::Control* c : f->Controls())
      if (c->kind == kind && c->Name == name) return c;
  return nullptr;
}

// The headless runtime takes every event through the contract.
class HeadlessTarget : public EventTarget {
 public:
  explicit HeadlessTarget(HeadlessRuntime& rt) : rt_(rt) {}
  forms::Runtime& Runtime() override { return rt_; }
  void Timer(forms::Timer& t) override { rt_.DeliverTimer(t); }
  // RunCommand has already held the code to the range of Int16, so the conversion loses nothing.
  void KeyDown(int key_code) override { rt_.DeliverKeyDown(vb::Int16(key_code), vb::Int16(0)); }
  void Click(forms::CommandButton& b) override { rt_.DeliverClick(b); }
  void Close(forms::Form& f) override { rt_.DeliverClose(f); }
  void Text(forms::TextBox& box, const std::string& typed) override { rt_.DeliverText(box, typed); }
  void SetSecond(int second) override { rt_.SetSecond(second); }

 private:
  HeadlessRuntime& rt_;
};

}  // namespace

void ScriptDriver::DeliverNext(HeadlessRuntime& rt) {
  HeadlessTarget target(rt);
  DeliverNext(target);
}

void ScriptDriver::DeliverNext(EventTarget& target) {
  if (queued_ticks_ > 0) return TakeQueuedTick(target);
  for (;;) {
    const Line* line = reader_.Next();
    // Leaves by exception because the program is still running and waiting for an event;
    // Runner::RunScript catches it.
    if (line == nullptr) throw ScriptEnd{};
    if (RunCommand(target, *line)) return;
  }
}

forms::Timer* ScriptDriver::FiringTickTimer(const forms::Runtime& rt) {
  const forms::Form* game = rt.StartupForm();
  // A tick belongs to the first timer of the startup form. No form, or a form without timers,
  // gives nullptr, just as a timer that does not fire now does.
  forms::Timer* timer = game == nullptr || game->Timers().empty() ? nullptr : game->Timers().front();
  return timer != nullptr && rt.TimerFires(*timer) ? timer : nullptr;
}

void ScriptDriver::TakeQueuedTick(EventTarget& target) {
  forms::Timer* timer = FiringTickTimer(target.Runtime());
  if (timer == nullptr) {
    // A timer that fires nothing drops the queued events as they come, and
    // nothing can start it again between two of them.
    queued_ticks_ = 0;
    return;
  }
  // Counted off before delivery, so the count is already right if the handler throws or asks for
  // another event itself.
  --queued_ticks_;
  target.Timer(*timer);
}

bool ScriptDriver::RunCommand(EventTarget& target, const Line& line) {
  const std::string_view cmd = line.words[0];
  if (cmd == "tick") {
    // A bare `tick` is allowed and means 1, so only a surplus word is an error here.
    if (line.words.size() > 2) line.ExpectWords(2);
    // `tick 3` sets the count to 3 and returns true; the next three calls of DeliverNext each take
    // one. `tick 0` queues nothing and returns false, so reading goes on with the next line.
    queued_ticks_ = line.words.size() == 2 ? headless::ParseInteger(line, line.words[1], 0, kMaxTicksPerLine) : 1;
    return queued_ticks_ > 0;
  }
  if (cmd == "key") {
    line.ExpectWords(2);
    target.KeyDown(static_cast<int>(headless::ParseInteger(line, line.words[1], vb::Int16::kMin, vb::Int16::kMax)));
    return true;
  }
  if (cmd == "click") return Click(target, line), true;
  if (cmd == "close") return Close(target, line), true;
  if (cmd == "text") return Text(target, line), true;
  if (cmd == "clock") {
    line.ExpectWords(2);
    target.SetSecond(static_cast<int>(headless::ParseInteger(line, line.words[1], 0, 59)));
    return false;
  }
  if (cmd == "set" || cmd == "dump") {
    if (host_ == nullptr) line.Fail("'" + std::string(cmd) + "' needs the program's state");
    if (cmd == "set") {
      host_->Set(line);
    } else {
      line.ExpectWords(1);
      host_->Dump(out_);
      WriteOut();
    }
    return false;
  }
  line.Fail("unknown command '" + std::string(cmd) + "'");
}

void ScriptDriver::WriteOut() {
  // The flush comes before the test, since an error in writing buffered text shows in the stream
  // state only afterwards.
  out_.flush();
  if (!out_) throw headless::IoError("cannot write the output");
}

void ScriptDriver::Click(EventTarget& target, const Line& line) {
  const forms::Runtime& rt = target.Runtime();
  line.ExpectWords(2);
  const std::string name(line.words[1]);
  if (!FindControlAnywhere(rt, name, forms::Control::Kind::CommandButton)) line.Fail("unknown button '" + name + "'");
  // The button exists somewhere by now, so a null here means it is on another window, and the
  // message can name the one that has the input.
  forms::CommandButton* b = rt.InputForm()->FindButton(name);
  if (b == nullptr)
    line.Fail("button '" + name + "' is not on the window that takes input now (" + rt.InputForm()->Design.Name + ")");
  target.Click(*b);
}

void ScriptDriver::Close(EventTarget& target, const Line& line) {
  const forms::Runtime& rt = target.Runtime();
  line.ExpectWords(2);
  forms::Form* f = FindForm(rt, line.words[1]);
  if (f == nullptr) line.Fail("unknown window '" + std::string(line.words[1]) + "'");
  if (f != rt.InputForm())
    line.Fail("window '" + f->Design.Name + "' cannot take input now (" + rt.InputForm()->Design.Name + " does)");
  target.Close(*f);
}

void ScriptDriver::Text(EventTarget& target, const Line& line) {
  const forms::Runtime& rt = target.Runtime();
  // Further words are fine because the typed text may hold blanks. `text Box` with nothing after
  // it types an empty string.
  if (line.words.size() < 2) line.ExpectWords(2);
  const std::string name(line.words[1]);
  forms::Control* c = FindControlAnywhere(rt, name, forms::Control::Kind::TextBox);
  if (c == nullptr) line.Fail("unknown text box '" + name + "'");
  if (&c->Parent != rt.InputForm())
    line.Fail("text box '" + name + "' is not on the window that takes input now (" + rt.InputForm()->Design.Name +
              ")");
  // The cast relies on the lookup above having matched Kind::TextBox.
  target.Text(static_cast<forms::TextBox&>(*c), std::string(line.RestAfterWord(1)));
}

}  // namespace script
