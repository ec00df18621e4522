// Steps a test takes while the program runs its own event loops: each step
// waits until a condition holds, then acts in an event-loop turn of its own
// (so that an action may open a modal window and the later steps still run).
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>

class Driver {
 public:
  // Gives up, calling on_stuck, when a step has waited longer than this.
  static constexpr int kStepTimeoutMs = 10'000;
  static constexpr int kPollMs = 1;

  explicit Driver(std::function<void()> on_stuck) : on_stuck_(std::move(on_stuck)) {
    poll_.setTimerType(Qt::PreciseTimer);
    poll_.setInterval(kPollMs);
    QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
  }

  Driver& When(std::string what, std::function<bool()> ready, std::function<void()> act = {}) {
    steps_.push_back({std::move(what), std::move(ready), std::move(act)});
    return *this;
  }
  Driver& Then(std::string what, std::function<void()> act) {
    return When(std::move(what), [] { return true; }, std::move(act));
  }

  void Start() {
    waited_.start();
    poll_.start();
  }
  bool Done() const { return steps_.empty() && stuck_.empty(); }
  // The step that was never reached, if any.
  const std::string& Stuck() const { return stuck_; }

 private:
  struct Step {
    std::string what;
    std::function<bool()> ready;
    std::function<void()> act;
  };

  void Poll() {
    while (!steps_.empty() && !busy_) {
      if (!steps_.front().ready()) {
        if (waited_.elapsed() > kStepTimeoutMs) {
          stuck_ = steps_.front().what;
          steps_.clear();
          poll_.stop();
          on_stuck_();
        }
        return;
      }
      Step step = std::move(steps_.front());
      steps_.pop_front();
      waited_.restart();
      if (step.act) {
        busy_ = true;
        QTimer::singleShot(0, [this, act = std::move(step.act)] {
          busy_ = false;  // the next step may run while this one waits in a modal loop
          act();
        });
      }
    }
    if (steps_.empty()) poll_.stop();
  }

  QTimer poll_;
  QElapsedTimer waited_;
  std::deque<Step> steps_;
  std::string stuck_;
  bool busy_ = false;
  std::function<void()> on_stuck_;
};
