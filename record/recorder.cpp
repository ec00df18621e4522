/*
 * Turns delivered events into two texts that grow in step: a script to replay and the output
 * expected from it. The event methods build a script line and pass it to Event, which puts a state
 * dump before it and hands both texts to the sink through Append. A reason in broken_ stops
 * further events from being recorded, and the first reason is the one kept. Finish comes after the
 * last event and writes the closing state and a summary.
 */
#include "record/recorder.h"

#include <cstdio>
#include <stdexcept>

#include "script/dump_line.h"
#include "script/script_writer.h"

namespace ln = script::line;

namespace {

class StreamSink : public RecordingSink {
 public:
  StreamSink(std::ostream& script, std::ostream& expected) : script_(script), expected_(expected) {}
  bool Append(std::string_view script, std::string_view expected) override {
    // Flushed at once, so that good() below already reflects whether this step could be written
    // out.
    script_ << script << std::flush;
    expected_ << expected << std::flush;
    return script_.good() && expected_.good();
  }

 private:
  std::ostream& script_;
  std::ostream& expected_;
};

const std::string kHeading = ln::Comment("a session played in the game's windows, taken down by its recorder");

}  // namespace

Recorder::Recorder(Program& p, RecordingSink& sink) : P(p), sink_(sink) { Append(kHeading, ""); }

// The sink keeps references to both streams, so they must outlive the recorder. own_sink_ has to
// be initialised before sink_, which is bound to what it points to.
Recorder::Recorder(Program& p, std::ostream& script, std::ostream& expected)
    : P(p), own_sink_(std::make_unique<StreamSink>(script, expected)), sink_(*own_sink_) {
  Append(kHeading, "");
}

void Recorder::Append(const std::string& script, const std::string& expected) {
  // After one failed write the sink is not called again, so later steps cannot land behind a gap.
  if (sink_failed_ || sink_.Append(script, expected)) return;
  sink_failed_ = true;
  if (broken_.empty()) broken_ = "the recording could not be written";
}

void Recorder::Timer(forms::Timer&) { Event(counts_.ticks, ln::Tick()); }

void Recorder::KeyDown(int key_code, int) { Event(counts_.keys, ln::Key(key_code)); }

void Recorder::Click(forms::CommandButton& b) {
  // A click on a form that does not take input now is counted in left_out but gets no script line,
  // and no dump either.
  if (P.Rt.InputForm() != &b.Parent) {
    ++counts_.left_out;
    return;
  }
  Event(counts_.clicks, ln::Click(b.Name));
}

void Recorder::CloseBox(forms::Form& f) {
  if (P.Rt.InputForm() != &f) {
    ++counts_.left_out;
    return;
  }
  Event(counts_.closes, ln::Close(f.Design.Name));
}

void Recorder::Type(forms::TextBox& box, const std::string& typed) {
  std::string line;
  // The line is built before Event is called, so a text that is refused neither raises the count
  // nor leaves half a step behind.
  try {
    line = ln::Text(box.Name, typed);
  } catch (const std::invalid_argument&) {
    return Break("the name box was given a text that no script line can carry");
  }
  Event(counts_.texts, line);
}

// One step of both texts: the dump of the state the previous event left (as
// the event's line finds it) with the line itself.
void Recorder::Event(long& count, const std::string& line) {
  if (!broken_.empty()) return;
  ++count;
  std::string script;
  if (!started_) {
    // The runner serves at start-up with its clock at 0, before it reads a
    // line; the serve drawn here at the real second is put back by hand.
    started_ = true;
    first_event_ = std::chrono::steady_clock::now();
    script = ln::Comment("the start-up serve, drawn at second " + std::to_string(P.Rt.Second())) +
             ln::Set("BallDX", std::to_string(P.BallDX.value()));
  }
  script += ln::Dump();
  // A clock line is written only when the second has changed since the last one: two ticks within
  // second 42 share one. It stands before the event's line, so that the replayed event finds the
  // clock already set.
  if (const int second = P.Rt.Second(); second != clock_) {
    clock_ = second;
    script += ln::Clock(second);
  }
  script += line;
  Append(script, DumpLine(P));
}

void Recorder::Break(const std::string& why) {
  if (!broken_.empty()) return;
  broken_ = why;
  Append(ln::Comment("the recording stops here: " + why), "");
}

void Recorder::Finish() {
  if (!started_) return;
  // A broken recording gets no closing state, as the program has moved on from the last recorded
  // event. If the program is ending, the script gets no further dump and only the expected text
  // gets a line.
  if (broken_.empty()) {
    if (P.Rt.Ending()) Append("", "ended\n");
    else Append(ln::Dump(), DumpLine(P));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - first_event_).count();
  char took[32];
  std::snprintf(took, sizeof took, "%.1f", seconds);
  const Counts& c = counts_;
  // Also tried for a recording stopped by Break, while Append drops it once the sink has failed.
  Append(ln::Comment(std::to_string(c.Events()) + " events in " + took + " s: " + std::to_string(c.ticks) +
                     " ticks, " + std::to_string(c.keys) + " keys, " + std::to_string(c.clicks) + " clicks, " +
                     std::to_string(c.closes) + " closes, " + std::to_string(c.texts) + " texts; " +
                     std::to_string(c.left_out) +
                     " clicks and closes turned away and left out; watch it in the game's windows with "
                     "quorrel-watch FILE (quorrel-watch.exe on Windows)"),
         "");
}
