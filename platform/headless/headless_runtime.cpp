/*
 * Drives the forms from script lines. Both loops repeat Step until LoopShouldReturn lets them go,
 * and a Step delivers one queued tick or else runs lines until one of them counts as an event. The
 * loops share the reader and the tick count, so a loop started from inside an event handler
 * carries on at the exact point the outer one had reached. When the lines run out, ScriptEnd
 * unwinds through whatever loops are still running.
 */
#include "platform/headless/headless_runtime.h"

namespace headless {

void HeadlessRuntime::ModalLoop(forms::Form& f) {
  while (!LoopShouldReturn(&f)) Step();
}

void HeadlessRuntime::MainLoop() {
  while (!LoopShouldReturn(nullptr)) Step();
}

void HeadlessRuntime::Step() {
  if (queued_ticks_ > 0) return TakeQueuedTick();
  for (;;) {
    const Line* line = reader_.Next();
    if (line == nullptr) throw ScriptEnd{};
    if (RunCommand(*line)) return;
  }
}

void HeadlessRuntime::TakeQueuedTick() {
  // Ticks go to the first timer of the startup form, whichever window takes input at the moment.
  forms::Timer* timer = StartupForm()->Timers().empty() ? nullptr : StartupForm()->Timers().front();
  if (timer == nullptr || !TimerFires(*timer)) {
    // A timer that fires nothing drops the queued events as they come, and
    // nothing can start it again between two of them.
    queued_ticks_ = 0;
    return;
  }
  // Counted off before delivery, because the handler may open a modal loop that steps through the
  // same count: with 3 queued, it finds 2 left.
  --queued_ticks_;
  DeliverTimer(*timer);
}

bool HeadlessRuntime::RunCommand(const Line& line) {
  const std::string_view cmd = line.words[0];
  if (cmd == "tick") {
    if (line.words.size() > 2) line.ExpectWords(2);
    queued_ticks_ = line.words.size() == 2 ? ParseInteger(line, line.words[1], 0, kMaxTicksPerLine) : 1;
    // Overwriting the count loses nothing, since Step reads a line only once it is 0. `tick` alone
    // queues one; `tick 0` queues none and returns false, so Step reads on.
    return queued_ticks_ > 0;
  }
  if (cmd == "key") {
    line.ExpectWords(2);
    DeliverKeyDown(static_cast<int>(ParseInteger(line, line.words[1], vb::Int16::kMin, vb::Int16::kMax)), 0);
    return true;
  }
  if (cmd == "click") return Click(line), true;
  if (cmd == "close") return Close(line), true;
  if (cmd == "text") return Text(line), true;
  if (cmd == "clock") {
    line.ExpectWords(2);
    second_ = static_cast<int>(ParseInteger(line, line.words[1], 0, 59));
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

void HeadlessRuntime::WriteOut() {
  out_.flush();
  // Tested after the flush, so that a write that failed earlier and one that fails only now are
  // both caught.
  if (!out_) throw IoError("cannot write the output");
}

forms::Form* HeadlessRuntime::FindForm(std::string_view name) const {
  for (forms::Form* f : AllForms())
    if (f->Design.Name == name) return f;
  return nullptr;
}

forms::Control* HeadlessRuntime::FindControlAnywhere(std::string_view name, forms::Control::Kind kind) const {
  for (forms::Form* f : AllForms())
    for (forms::Control* c : f->Controls())
      if (c->kind == kind && c->Name == name) return c;
  return nullptr;
}

void HeadlessRuntime::Click(const Line& line) {
  line.ExpectWords(2);
  const std::string name(line.words[1]);
  // Looked up on all forms first, so that a misspelt name and a button on a blocked window get
  // different messages.
  if (!FindControlAnywhere(name, forms::Control::Kind::CommandButton)) line.Fail("unknown button '" + name + "'");
  forms::CommandButton* b = InputForm()->FindButton(name);
  if (b == nullptr)
    line.Fail("button '" + name + "' is not on the window that takes input now (" + InputForm()->Design.Name + ")");
  DeliverClick(*b);
}

void HeadlessRuntime::Close(const Line& line) {
  line.ExpectWords(2);
  forms::Form* f = FindForm(line.words[1]);
  if (f == nullptr) line.Fail("unknown window '" + std::string(line.words[1]) + "'");
  if (f != InputForm())
    line.Fail("window '" + f->Design.Name + "' cannot take input now (" + InputForm()->Design.Name + " does)");
  DeliverClose(*f);
}

void HeadlessRuntime::Text(const Line& line) {
  // Only too few words are refused, as the text itself may hold blanks. `text Box` with nothing
  // after it delivers an empty string.
  if (line.words.size() < 2) line.ExpectWords(2);
  const std::string name(line.words[1]);
  forms::Control* c = FindControlAnywhere(name, forms::Control::Kind::TextBox);
  if (c == nullptr) line.Fail("unknown text box '" + name + "'");
  if (&c->Parent != InputForm())
    line.Fail("text box '" + name + "' is not on the window that takes input now (" + InputForm()->Design.Name + ")");
  DeliverText(static_cast<forms::TextBox&>(*c), std::string(line.RestAfterWord(1)));
}

}  // namespace headless
