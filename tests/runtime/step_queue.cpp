/*
 * Takes queued steps strictly in order, polling the front one's condition and posting its act to
 * the event loop, until the queue is empty or a step times out.
 */
#include "tests/runtime/step_queue.h"

namespace conformance {

StepQueue::~StepQueue() { Stop(); }

StepQueue& StepQueue::When(std::string what, std::function<bool()> ready, std::function<void()> act) {
  steps_.push_back({std::move(what), std::move(ready), std::move(act)});
  return *this;
}

StepQueue& StepQueue::Then(std::string what, std::function<void()> act) {
  return When(std::move(what), [] { return true; }, std::move(act));
}

void StepQueue::Start() {
  waited_since_ = loop_.NowMs();
  polling_ = true;
  loop_.StartPolling([this] { Poll(); });
}

void StepQueue::Stop() {
  if (polling_) loop_.StopPolling();
  polling_ = false;
}

void StepQueue::Poll() {
  // A step without an act lets the next be tried in this same poll; a posted act ends the loop
  // through busy_.
  while (!steps_.empty() && !busy_) {
    if (!steps_.front().ready()) {
      if (loop_.NowMs() - waited_since_ > timeout_ms_) {
        stuck_ = steps_.front().what;
        steps_.clear();
        Stop();
        on_stuck_();
      }
      return;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    // The next step's time-out runs from here, so it includes this act's own time.
    waited_since_ = loop_.NowMs();
    if (step.act) {
      busy_ = true;
      loop_.Post([this, act = std::move(step.act)] {
        busy_ = false;  // the next step may run while this one waits in a modal loop
        act();
      });
    }
  }
  // The last act may not have begun yet, though Done() already holds.
  if (steps_.empty()) Stop();
}

}  // namespace conformance
