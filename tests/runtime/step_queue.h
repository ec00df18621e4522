// Steps a test takes while the program runs its own event loops: each step
// waits until a condition holds, then acts in an event-loop turn of its own
// (so that an act may open a modal window and the later steps still run from
// the nested loop). A step that waits too long ends the run, naming itself.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "tests/runtime/runtime_driver.h"

namespace conformance {

class StepQueue {
 public:
  // Gives up, calling on_stuck, when a step has waited longer than this.
  static constexpr std::int64_t kDefaultTimeoutMs = 20'000;

  StepQueue(EventLoop& loop, std::function<void()> on_stuck, std::int64_t timeout_ms = kDefaultTimeoutMs)
      : loop_(loop), on_stuck_(std::move(on_stuck)), timeout_ms_(timeout_ms) {}
  StepQueue(const StepQueue&) = delete;
  StepQueue& operator=(const StepQueue&) = delete;
  ~StepQueue();

  // Waits until `ready` holds, then runs `act` (if any) in a turn of its own.
  StepQueue& When(std::string what, std::function<bool()> ready, std::function<void()> act = {});
  // Runs `act` once the steps before it have run.
  StepQueue& Then(std::string what, std::function<void()> act);

  void Start();
  bool Done() const { return steps_.empty() && stuck_.empty(); }
  // The step that was never reached, if any.
  const std::string& Stuck() const { return stuck_; }

 private:
  struct Step {
    std::string what;
    std::function<bool()> ready;
    std::function<void()> act;
  };
  void Poll();
  void Stop();

  EventLoop& loop_;
  std::function<void()> on_stuck_;
  const std::int64_t timeout_ms_;
  std::deque<Step> steps_;
  std::string stuck_;
  std::int64_t waited_since_ = 0;
  bool polling_ = false;
  bool busy_ = false;  // an act is posted and has not begun
};

}  // namespace conformance
