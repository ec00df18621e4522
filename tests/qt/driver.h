// Steps a test takes while the program runs its own event loops, on Qt's
// event loop: the conformance suite's step queue (tests/runtime/step_queue.h).
#pragma once

#include <functional>

#include "tests/qt/qt_event_loop.h"
#include "tests/runtime/step_queue.h"

class Driver : private QtEventLoop, public conformance::StepQueue {
 public:
  explicit Driver(std::function<void()> on_stuck) : conformance::StepQueue(Loop(), std::move(on_stuck)) {}

 private:
  conformance::EventLoop& Loop() { return *this; }
};
