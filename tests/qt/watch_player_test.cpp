// quorrel-watch's player on the Qt runtime's real windows (offscreen): its
// pace timer replaced by one the test fires, so that every tick it lets
// through is counted. A step moves the game by exactly one tick, a pause
// holds it whatever the pace timer does, the speed sets the pace timer's
// period from the game timer's Interval, and the states match quorrel-script's.
#include <gtest/gtest.h>

#include <QApplication>
#include <deque>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "game/program.h"
#include "platform/qt/qt_runtime.h"
#include "script/script_driver.h"
#include "script/state_commands.h"
#include "testkit/script_session.h"
#include "watch/player.h"

namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;

class TestTimer : public forms::NativeTimer {
 public:
  explicit TestTimer(std::function<void()> fire) : fire_(std::move(fire)) {}
  void Start(std::int64_t period_ns) override { period_ns_ = period_ns; }
  void Stop() override { period_ns_ = 0; }
  // A tick of the period, as the toolkit's timer gives it.
  void Fire() {
    if (period_ns_ > 0) fire_();
  }
  std::int64_t period_ns_ = 0;  // 0 while stopped

 private:
  std::function<void()> fire_;
};

// The player with a list of steps of the test, each run once the player
// waits for its pace or a control (past the first paint, which it waits for
// first): between two events, as a control pressed would be.
class TestedPlayback : public forms::Playback {
 public:
  TestedPlayback(forms::WindowedRuntime& rt, watch::Player& p) : rt_(rt), p_(p) {}
  bool PlayNext() override {
    if (p_.PlayNext()) return true;
    if (!rt_.FirstPaintDone()) return false;
    if (steps_.empty()) {
      ADD_FAILURE() << "the player waits and the test has nothing more to do";
      p_.End();
      return true;
    }
    const std::function<void()> step = std::move(steps_.front());
    steps_.pop_front();
    step();
    return true;
  }
  int Second() override { return p_.Second(); }
  void PlayerKey(int key_code) override { p_.PlayerKey(key_code); }
  void PlayerClose() override { p_.PlayerClose(); }

  std::deque<std::function<void()>> steps_;

 private:
  forms::WindowedRuntime& rt_;
  watch::Player& p_;
};

struct Watched {
  explicit Watched(const std::string& script)
      : program(rt),
        source(script),
        reader(source),
        driver(reader, out),
        state(program),
        player(
            rt, driver,
            [this](std::function<void()> fire) -> forms::NativeTimer& {
              pace = std::make_unique<TestTimer>(std::move(fire));
              return *pace;
            },
            watch::Player::AtTheEnd::Hold),
        playback(rt, player) {
    driver.SetHost(&state);
    rt.SetPlayback(&playback);
  }

  // Plays until the player has been told to end; false if it stopped otherwise.
  bool Play() {
    try {
      rt.Exec([&] { program.Run(); });
    } catch (const watch::Player::Stop& stop) {
      return stop.why == watch::Player::Stop::Why::End;
    }
    return false;
  }

  std::string Dump() {
    std::ostringstream s;
    state.Dump(s);
    return s.str();
  }

  qtrt::QtRuntime rt;
  Program program;
  headless::StringSource source;
  headless::ScriptReader reader;
  std::ostringstream out;
  script::ScriptDriver driver;
  StateCommands state;
  std::unique_ptr<TestTimer> pace;
  watch::Player player;
  TestedPlayback playback;
};

// quorrel-script's state after `ticks` ticks of play.
std::string RunnerAfter(int ticks) {
  ScriptSession s(kGo + "tick " + std::to_string(ticks) + "\ndump\n");
  EXPECT_EQ(s.status, 0) << s.err.str();
  return s.Lines().empty() ? "" : s.Lines().back() + "\n";
}

TEST(WatchPlayer, EachTickWaitsForThePaceAndAStepMovesTheGameByExactlyOne) {
  Watched w(kGo + "tick 1000\n");
  auto& p = w.player;
  auto expect_at = [&](int ticks, const char* when) {
    EXPECT_EQ(p.Ticks(), ticks) << when;
    EXPECT_EQ(w.Dump(), RunnerAfter(ticks)) << when;
  };
  w.playback.steps_ = {
      [&] {
        // Go! was clicked; the first tick waits for one period of the game's timer.
        ASSERT_NE(w.pace, nullptr);
        EXPECT_EQ(w.pace->period_ns_, 60 * kNsPerMs);
        expect_at(0, "before the pace ticks");
        w.pace->Fire();
      },
      [&] {
        expect_at(1, "after one tick of the pace");
        p.Pause();
        w.pace->Fire();  // stopped: fires nothing
      },
      [&] {
        expect_at(1, "paused");
        EXPECT_EQ(w.pace->period_ns_, 0);
        p.Step();
      },
      [&] {
        expect_at(2, "after a step");
        EXPECT_TRUE(p.Paused());
        p.Step();
      },
      [&] {
        expect_at(3, "after a second step");
        p.PauseOrGoOn();
      },
      [&] {
        EXPECT_FALSE(p.Paused());
        EXPECT_EQ(w.pace->period_ns_, 60 * kNsPerMs);
        w.pace->Fire();
      },
      [&] {
        expect_at(4, "going on");
        p.End();
      },
  };
  EXPECT_TRUE(w.Play());
  EXPECT_TRUE(w.playback.steps_.empty());
}

TEST(WatchPlayer, TheSpeedSetsThePaceFromTheIntervalOfThatMoment) {
  // The interval changes in the middle, as at a new level.
  Watched w(kGo + "tick\nset tmrGameSpeed.Interval 40\ntick 100\n");
  auto& p = w.player;
  // The periods for an Interval of 60 ms, x1/2 to x8.
  const std::int64_t at_60_ns[] = {120'000'000, 60'000'000, 30'000'000, 15'000'000, 7'500'000};
  for (int speed = 0; speed < watch::kSpeedCount; ++speed)
    EXPECT_EQ(watch::TickPeriodNs(60, speed), at_60_ns[speed]) << watch::kSpeeds[speed].Name;
  w.playback.steps_ = {
      [&] {
        EXPECT_EQ(w.pace->period_ns_, 60 * kNsPerMs);
        p.SetSpeed(2);
      },
      [&] {
        EXPECT_EQ(w.pace->period_ns_, 30 * kNsPerMs);
        EXPECT_EQ(p.Ticks(), 0);
        w.pace->Fire();
      },
      [&] {
        EXPECT_EQ(p.Ticks(), 1);
        EXPECT_EQ(w.pace->period_ns_, 20 * kNsPerMs);  // Interval 40 at x2
        p.PlayerKey('8');
      },
      [&] {
        EXPECT_EQ(p.CurrentSpeed(), 4);
        EXPECT_EQ(w.pace->period_ns_, 5 * kNsPerMs);
        p.PlayerKey('H');
      },
      [&] {
        EXPECT_EQ(w.pace->period_ns_, 80 * kNsPerMs);
        p.PlayerKey(' ');  // pause
      },
      [&] {
        EXPECT_TRUE(p.Paused());
        p.PlayerKey('S');
      },
      [&] {
        EXPECT_EQ(p.Ticks(), 2);
        p.PlayerKey('Q');
      },
  };
  EXPECT_TRUE(w.Play());
  EXPECT_TRUE(w.playback.steps_.empty());
}

TEST(WatchPlayer, ThePlayersOwnInputAndTheRuntimesTimerDoNotReachTheGame) {
  Watched w(kGo + "tick 1000\n");
  auto& p = w.player;
  w.playback.steps_ = {
      [&] {
        // The game's own timer is enabled but never started: only the pace ticks.
        EXPECT_EQ(w.program.frmGame.tmrGameSpeed.Enabled(), vb::True);
        w.rt.KeyDown(forms::key::Right, 0);  // as the window system gives it
        w.rt.TimerFired(w.program.frmGame.tmrGameSpeed);
        w.rt.CloseBox(w.program.frmGame);  // to the player: ends the watching
      },
  };
  EXPECT_TRUE(w.Play());
  EXPECT_EQ(p.Ticks(), 0);
  EXPECT_EQ(w.Dump(), RunnerAfter(0));
}

TEST(WatchPlayer, SpeedsAndKeysAreNamedAsTheControlsSay) {
  for (int i = 0; i < watch::kSpeedCount; ++i) EXPECT_EQ(watch::SpeedNamed(watch::kSpeeds[i].Name), i);
  EXPECT_EQ(watch::SpeedNamed("0.5"), 0);
  for (const char* bad : {"", "3", "16", "x2", "1/4", "2.0"}) EXPECT_FALSE(watch::SpeedNamed(bad)) << bad;
  EXPECT_FALSE(watch::KeyFor(forms::key::Left));
  EXPECT_FALSE(watch::KeyFor('3'));
}

}  // namespace
