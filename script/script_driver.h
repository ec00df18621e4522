// A script as the headless runtime's events: one command a line (see
// script_reader.h). Each line is run as soon as the reader has it, and what
// it prints is written out before the next line is read, so a program that
// writes a line and waits for the answer gets it at once.
#pragma once

#include <cstdint>
#include <ostream>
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

class ScriptDriver : public headless::EventSource {
 public:
  // Ticks a single `tick N` may queue.
  static constexpr std::int64_t kMaxTicksPerLine = 2147483647;

  ScriptDriver(headless::ScriptReader& reader, std::ostream& out) : reader_(reader), out_(out) {}
  void SetHost(StateHost* host) { host_ = host; }

  // Takes one event: a queued tick, or else the next event command of the
  // script, running the commands that act at once on the way. Throws
  // ScriptEnd at the end of the script and ScriptError for a bad line.
  void DeliverNext(headless::HeadlessRuntime& rt) override;

  // Writes out everything printed so far. Throws IoError when the output
  // cannot be written (its stream buffer may throw one of its own first).
  void WriteOut();

 private:
  void TakeQueuedTick(headless::HeadlessRuntime& rt);
  // Runs one command; true when it was an event (or queued some).
  bool RunCommand(headless::HeadlessRuntime& rt, const headless::Line& line);

  void Click(headless::HeadlessRuntime& rt, const headless::Line& line);
  void Close(headless::HeadlessRuntime& rt, const headless::Line& line);
  void Text(headless::HeadlessRuntime& rt, const headless::Line& line);

  headless::ScriptReader& reader_;
  std::ostream& out_;
  StateHost* host_ = nullptr;
  std::int64_t queued_ticks_ = 0;
};

}  // namespace script
