// A runtime that records what it is asked to do (show, loop, unload, the
// main loop) and, in each modal loop, runs the next action the test queued.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms.h"

namespace logging {

// Stands in for a real platform: the hooks append to log in call order, and the public wrappers
// let a queued action reach the base class's Deliver functions, which tests cannot call directly.
class LoggingRuntime : public forms::Runtime {
 public:
  std::vector<std::string> log;
  // Modal loops and the main loop draw from this one queue, so tests must queue actions in the
  // order the loops will ask for them.
  std::deque<std::function<void(forms::Form&)>> actions;
  int timer_changes = 0;

  int Second() override { return 0; }

 protected:
  void OnShow(forms::Form& f) override { log.push_back("show " + f.Design.Name); }
  void OnUnload(forms::Form& f) override { log.push_back("unload " + f.Design.Name); }
  void ModalLoop(forms::Form& f) override {
    log.push_back("loop " + f.Design.Name);
    while (!LoopShouldReturn(&f)) {
      // A failed ASSERT returns from this function only, so a starved loop ends without its
      // "return" line.
      ASSERT_FALSE(actions.empty()) << "no action left for " << f.Design.Name;
      auto next = std::move(actions.front());
      // Popped before it runs, because the action may open another modal loop that takes the next
      // entry from the same queue.
      actions.pop_front();
      next(f);
    }
    log.push_back("return " + f.Design.Name);
  }
  void MainLoop() override {
    log.push_back("main loop");
    while (!LoopShouldReturn(nullptr)) {
      ASSERT_FALSE(actions.empty()) << "no action left for the main loop";
      auto next = std::move(actions.front());
      actions.pop_front();
      next(*StartupForm());
    }
  }
  void TimerChanged(forms::Timer&) override { ++timer_changes; }

 public:
  void Click(forms::Form& f, const std::string& button) {
    forms::CommandButton* b = f.FindButton(button);
    // An unknown button name fails the test and leaves Click before the null pointer is
    // dereferenced.
    ASSERT_NE(b, nullptr) << button;
    DeliverClick(*b);
  }
  void Close(forms::Form& f) { DeliverClose(f); }
  void Key(int code) { DeliverKeyDown(code, 0); }
  void Type(forms::TextBox& box, const std::string& utf8) { DeliverText(box, utf8); }
  void Tick(forms::Timer& t) { DeliverTimer(t); }
};

}  // namespace logging
