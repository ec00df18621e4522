// Steps a test takes while the program runs its own event loops, on Qt's
// event loop: the conformance suite's step queue (tests/runtime/step_queue.h).
#pragma once

#include <functional>

#include "tests/qt/qt_event_loop.h"
#include "tests/runtime/step_queue.h"

namespace detail {
// Made before the queue that polls it.
struct WithQtEventLoop {
  QtEventLoop loop;
};
}  // namespace detail

class Driver : private detail::WithQtEventLoop, public conformance::StepQueue {
 public:
  explicit Driver(std::function<void()> on_stuck) : conformance::StepQueue(loop, std::move(on_stuck)) {}
};
