// The forms runtime without a screen: events come from a script, one command
// a line (see script_reader.h), and every modal Show runs a nested loop that
// reads the commands that follow. The clock is whatever the script last set.
// Each line is run as soon as the reader has it, and what it prints is
// written out before the next line is read, so a program that writes a line
// and waits for the answer gets it at once.
#pragma once

#include <cstdint>
#include <ostream>

#include "platform/forms.h"
#include "platform/headless/script_reader.h"

namespace headless {

// The script ran out before the program ended.
struct ScriptEnd {};

// The commands that know the program's own state: `set` and `dump`.
class StateHost {
 public:
  virtual ~StateHost() = default;
  virtual void Set(const Line& line) = 0;
  virtual void Dump(std::ostream& out) = 0;
};

class HeadlessRuntime : public forms::Runtime {
 public:
  // Ticks a single `tick N` may queue.
  static constexpr std::int64_t kMaxTicksPerLine = 2147483647;

  HeadlessRuntime(ScriptReader& reader, std::ostream& out) : reader_(reader), out_(out) {}
  void SetHost(StateHost* host) { host_ = host; }

  int Second() override { return second_; }

  // Writes out everything printed so far. Throws IoError when the output
  // cannot be written (its stream buffer may throw one of its own first).
  void WriteOut();

 protected:
  void OnShow(forms::Form&) override {}
  void OnUnload(forms::Form&) override {}
  void ModalLoop(forms::Form& f) override;
  void MainLoop() override;
  void TimerChanged(forms::Timer&) override {}

 private:
  // Take one event: a queued tick, or else the next event command of the
  // script, running the commands that act at once on the way. Throws
  // ScriptEnd at the end of the script and ScriptError for a bad line.
  void Step();
  void TakeQueuedTick();
  // Runs one command; true when it was an event (or queued some).
  bool RunCommand(const Line& line);

  void Click(const Line& line);
  void Close(const Line& line);
  void Text(const Line& line);
  forms::Form* FindForm(std::string_view name) const;
  forms::Control* FindControlAnywhere(std::string_view name, forms::Control::Kind kind) const;

  ScriptReader& reader_;
  std::ostream& out_;
  StateHost* host_ = nullptr;
  int second_ = 0;
  std::int64_t queued_ticks_ = 0;
};

}  // namespace headless
