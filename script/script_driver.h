// A script as a runtime's events: one command a line (see script_reader.h).
// Each line is run as soon as the reader has it, and what it prints is
// written out before the next line is read, so a program that writes a line
// and waits for the answer gets it at once. The headless runtime takes the
// events straight through the contract; quorrel-watch plays them in the
// windows of a runtime with windows (an EventTarget of its own).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/forms.h"
#include "platform/headless/headless_runtime.h"
#include "script/script_reader.h"

namespace script {

// The script ran out before the program ended.
struct ScriptEnd {};

// The commands that know the program's own state: `set` and `dump`.
class StateHost {
 public:
  virtual ~StateHost() = default;
  virtual void Set(const headless::Line& line) = 0;
  virtual void Dump(std::ostream& out) = 0;
};

// Where the events of a script go: the runtime whose state a command is
// checked against, and the way each event and the clock reach it.
class EventTarget {
 public:
  virtual ~EventTarget() = default;
  virtual forms::Runtime& Runtime() = 0;
  virtual void Timer(forms::Timer& t) = 0;
  virtual void KeyDown(int key_code) = 0;
  virtual void Click(forms::CommandButton& b) = 0;
  virtual void Close(forms::Form& f) = 0;
  virtual void Text(forms::TextBox& box, const std::string& typed) = 0;
  virtual void SetSecond(int second) = 0;
};

class ScriptDriver : public headless::EventSource {
 public:
  // Ticks a single `tick N` may queue.
  static constexpr std::int64_t kMaxTicksPerLine = 2147483647;

  ScriptDriver(headless::ScriptReader& reader, std::ostream& out) : reader_(reader), out_(out) {}
  void SetHost(StateHost* host) { host_ = host; }

  // Takes one event: a queued tick, or else the next event command of the
  // script, running the commands that act at once on the way (a `tick N`
  // only queues its ticks, and delivers none yet). Throws ScriptEnd at the
  // end of the script and ScriptError for a bad line.
  void DeliverNext(headless::HeadlessRuntime& rt) override;
  void DeliverNext(EventTarget& target);

  // Whether the next event is a queued tick.
  bool TickQueued() const { return queued_ticks_ > 0; }
  // The timer a `tick` is an event of, when it fires now; else nullptr.
  static forms::Timer* FiringTickTimer(const forms::Runtime& rt);

  // Writes out everything printed so far. Throws IoError when the output
  // cannot be written (its stream buffer may throw one of its own first).
  void WriteOut();

 private:
  void TakeQueuedTick(EventTarget& target);
  // Runs one command; true when it was an event (or queued some).
  bool RunCommand(EventTarget& target, const headless::Line& line);

  void Click(EventTarget& target, const headless::Line& line);
  void Close(EventTarget& target, const headless::Line& line);
  void Text(EventTarget& target, const headless::Line& line);

  headless::ScriptReader& reader_;
  std::ostream& out_;
  StateHost* host_ = nullptr;
  std::int64_t queued_ticks_ = 0;
};

}  // namespace script
