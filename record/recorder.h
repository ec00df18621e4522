// Takes down a session played in the game's windows (on Linux, on Windows or
// in a browser) as a scenario script, so that quorrel-script can play it
// again on the headless runtime and show that it goes through the same states.
//
// Every event that a runtime with windows delivers becomes one script line,
// in the order of delivery, preceded by `clock S` whenever the second sampled
// for it differs from the script's clock. Each line is followed by `dump`; the
// dump line of the state the game is in when that `dump` acts (the moment the
// runtime next delivers an event, which is when the runner reads its next
// line) goes to the second stream, and `ended` when the program ends. The
// runner's output on the script is then exactly the second stream.
//
// What the runtime turns away: a key while a modal window is open is written,
// and the runner turns it away too, as it drops a tick of a stopped timer; a
// click or a close box on a window that does not take input now is left out,
// since the runner refuses such a line. Typing is always written: the name
// box takes it on the one window that is innermost whenever it is open.
//
// Before the first event: the runner serves at start-up with its clock at 0,
// so the serve drawn at the real second is restated with `set BallDX`, the
// only value the start-up second decides. A text that no script line can
// carry, or a step the sink could not take, stops the recording (broken());
// what was written up to there still replays.
#pragma once

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "game/program.h"
#include "platform/forms.h"

// Where a recording goes: the script and what the runner prints for it,
// which grow together one step at a time.
class RecordingSink {
 public:
  virtual ~RecordingSink() = default;
  // Appends one step to each text; false when it could not, and the
  // recorder appends nothing more then.
  virtual bool Append(std::string_view script, std::string_view expected) = 0;
};

class Recorder : public forms::DeliveryObserver {
 public:
  Recorder(Program& p, RecordingSink& sink);
  // Into two streams, flushed after each step.
  Recorder(Program& p, std::ostream& script, std::ostream& expected);

  void Timer(forms::Timer& t) override;
  void KeyDown(int key_code, int shift) override;
  void Click(forms::CommandButton& b) override;
  void CloseBox(forms::Form& f) override;
  void Type(forms::TextBox& box, const std::string& typed) override;

  // After the run: `ended` if the program has ended, and a closing comment
  // that counts what was taken down and says how to watch it.
  void Finish();

  // The events taken down (none after a break of the recording), and those
  // left out.
  struct Counts {
    long ticks = 0, keys = 0, clicks = 0, closes = 0, texts = 0;
    long left_out = 0;  // clicks and closes the runtime turned away
    long Events() const { return ticks + keys + clicks + closes + texts; }
  };
  const Counts& counts() const { return counts_; }
  // Empty while the recording is whole; otherwise why it stopped.
  const std::string& broken() const { return broken_; }

 private:
  // Writes one event's line, counted in `count`, after the dump of the state
  // the previous one left.
  void Event(long& count, const std::string& line);
  void Break(const std::string& why);
  void Append(const std::string& script, const std::string& expected);

  Program& P;
  std::unique_ptr<RecordingSink> own_sink_;  // for the streams
  RecordingSink& sink_;
  bool sink_failed_ = false;
  bool started_ = false;
  int clock_ = 0;  // the script's clock, which starts at 0
  Counts counts_;
  std::string broken_;
  std::chrono::steady_clock::time_point first_event_;
};
