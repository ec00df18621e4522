// The conformance suite (conformance.h) on the headless runtime, whose events
// come from an event source: here the suite's own steps, with the timer's
// ticks on a clock of the source's own (a millisecond for each turn that
// delivers nothing). There are no windows, so nothing to read back from a
// screen: the Screen cases are left out (see CMakeLists.txt); the closings
// and the name box run as on the runtimes with windows, every input going
// straight to the contract, which is all that filters it here.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "game/program.h"
#include "platform/headless/headless_runtime.h"
#include "tests/runtime/conformance.h"

namespace {

class HeadlessDriver : public conformance::RuntimeDriver, private headless::EventSource {
 public:
  HeadlessDriver() = default;

  // --- the event loop: one turn for each event the runtime asks for ------------
  void StartPolling(std::function<void()> poll) override { poll_ = std::move(poll); }
  void StopPolling() override { poll_ = {}; }
  void Post(std::function<void()> act) override { posted_.push_back(std::move(act)); }
  std::int64_t NowMs() override { return now_ms_; }

  // --- the run -------------------------------------------------------------------
  Program& Game() override { return p_; }
  int Exec(const std::function<void()>& run) override {
    run();
    return 0;
  }

  // --- looking: the forms shown and not yet unloaded --------------------------------
  bool Shown(const forms::Form& f) override { return rt_.shown.count(&f) != 0; }
  std::optional<conformance::Picture> Capture(const forms::Form&) override { return std::nullopt; }
  void RepaintAll(const forms::Form&) override {}
  forms::Rgb Background(const forms::Form&) override { return forms::kWhite; }
  std::optional<std::string> BoxShows(const forms::TextBox& box) override { return box.Text; }

  // --- input, straight to the contract -------------------------------------------
  bool Click(const forms::Control& c) override {
    forms::CommandButton* b = c.Parent.FindButton(c.Name);
    if (b == nullptr || !c.Parent.Loaded() || rt_.Ending()) return false;
    rt_.DeliverClick(*b);
    return true;
  }
  bool CloseBox(const forms::Form& f) override {
    if (!f.Loaded() || rt_.Ending()) return false;
    rt_.DeliverClose(const_cast<forms::Form&>(f));
    return true;
  }
  void Key(int key_code) override {
    if (!rt_.Ending()) rt_.DeliverKeyDown(key_code, 0);
  }
  bool Type(const forms::TextBox& box, const std::string& text, conformance::TypingWay) override {
    if (!box.Parent.Loaded() || rt_.Ending()) return false;
    rt_.DeliverText(const_cast<forms::TextBox&>(box), text);
    return true;
  }
  void ClickPastTheWindowSystem(const forms::Control& c) override { Click(c); }
  void ClosePastTheWindowSystem(const forms::Form& f) override { CloseBox(f); }

 private:
  // The headless runtime, telling which forms it has shown.
  struct Runtime : headless::HeadlessRuntime {
    using HeadlessRuntime::HeadlessRuntime;
    std::set<const forms::Form*> shown;
    void OnShow(forms::Form& f) override { shown.insert(&f); }
    void OnUnload(forms::Form& f) override { shown.erase(&f); }
  };

  // A turn: the steps polled, then the first act they posted, else a tick of
  // a timer that is due, else time passes.
  void DeliverNext(headless::HeadlessRuntime&) override {
    if (poll_) poll_();
    if (!posted_.empty()) {
      std::function<void()> act = std::move(posted_.front());
      posted_.pop_front();
      act();
      return;
    }
    for (forms::Form* f : rt_.AllForms())
      for (forms::Timer* t : f->Timers()) {
        if (!rt_.TimerFires(*t)) {
          due_.erase(t);
          continue;
        }
        const auto [it, fresh] = due_.try_emplace(t, now_ms_ + t->Interval());
        if (!fresh && now_ms_ >= it->second) {
          it->second = now_ms_ + t->Interval();
          rt_.DeliverTimer(*t);
          return;
        }
      }
    ++now_ms_;
  }

  Runtime rt_{*this};
  Program p_{rt_};
  std::function<void()> poll_;
  std::deque<std::function<void()>> posted_;
  std::map<const forms::Timer*, std::int64_t> due_;
  std::int64_t now_ms_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  conformance::SetDriverFactory([] { return std::make_unique<HeadlessDriver>(); });
  return RUN_ALL_TESTS();
}
