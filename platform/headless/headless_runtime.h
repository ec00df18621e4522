// The forms runtime without a screen: its events come one at a time from an
// EventSource (quorrel-script's is the script, script/script_driver.h), and
// every modal Show runs a nested loop that takes the events that follow. The
// clock is whatever the source last set.
#pragma once

#include "platform/forms.h"

namespace headless {

class HeadlessRuntime;

// Where the headless runtime's events come from.
class EventSource {
 public:
  virtual ~EventSource() = default;
  // Delivers the next event through `rt`'s Deliver* members, at most one; it
  // may act on `rt` first (set its clock). It ends the run by throwing, out
  // of the loops and of Run.
  virtual void DeliverNext(HeadlessRuntime& rt) = 0;
};

class HeadlessRuntime : public forms::Runtime {
 public:
  explicit HeadlessRuntime(EventSource& events) : events_(events) {}

  int Second() override { return second_; }
  void SetSecond(int second) { second_ = second; }

 protected:
  void OnShow(forms::Form&) override {}
  void OnUnload(forms::Form&) override {}
  void ModalLoop(forms::Form& f) override;
  void MainLoop() override;
  void TimerChanged(forms::Timer&) override {}

 private:
  EventSource& events_;
  int second_ = 0;
};

}  // namespace headless
