// The step queue's event-loop primitives on Qt: a precise 1 ms timer for
// polling, a zero-time single shot for each act, the steady clock.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

#include "tests/runtime/runtime_driver.h"

class QtEventLoop : public conformance::EventLoop {
 public:
  QtEventLoop() {
    poll_.setTimerType(Qt::PreciseTimer);
    poll_.setInterval(1);
    QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] {
      if (poll_fn_) poll_fn_();
    });
    clock_.start();
  }
  void StartPolling(std::function<void()> poll) override {
    poll_fn_ = std::move(poll);
    poll_.start();
  }
  void StopPolling() override { poll_.stop(); }
  // Acts posted to a context of this loop: none runs once it is gone.
  void Post(std::function<void()> act) override { QTimer::singleShot(0, &context_, std::move(act)); }
  std::int64_t NowMs() override { return clock_.elapsed(); }

 private:
  QTimer poll_;
  QObject context_;
  QElapsedTimer clock_;
  std::function<void()> poll_fn_;
};
