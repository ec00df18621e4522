// quorrel-watch's player: a script played in the windows of a runtime with
// windows, in place of the player and of the runtime's timer and clock. Each
// command runs as quorrel-script runs it (the same reader and commands), each
// event goes through the runtime as the window system's would, and the
// ticks come at the game's pace: one every Interval of the game's timer at
// that moment, divided by the speed. Pause, a step of one tick, the speed,
// starting again and ending are the player's controls, on the keyboard of
// the game's windows (KeyFor lists them).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/windowed_runtime.h"
#include "script/script_driver.h"

namespace watch {

// The speeds, slowest first: the pace of the game times Num / Den.
struct Speed {
  int Num, Den;
  const char* Name;  // as --speed takes it and the controls print it
};
inline constexpr Speed kSpeeds[] = {{1, 2, "1/2"}, {1, 1, "1"}, {2, 1, "2"}, {4, 1, "4"}, {8, 1, "8"}};
inline constexpr int kSpeedCount = static_cast<int>(sizeof kSpeeds / sizeof kSpeeds[0]);
inline constexpr int kNormalSpeed = 1;
// The index of the speed called `name` ("1/2" or "0.5", "1", "2", "4", "8").
std::optional<int> SpeedNamed(std::string_view name);
// The time between two ticks for a timer Interval of `interval_ms` at `speed`.
std::int64_t TickPeriodNs(std::int32_t interval_ms, int speed);

// The controls, as keys of the game's windows (virtual-key codes).
enum class Control { PauseOrGoOn, Step, Slower, Faster, Speed, StartAgain, End };
struct KeyControl {
  Control control;
  int speed;  // for Control::Speed
};
std::optional<KeyControl> KeyFor(int key_code);
// The lines that list them, for the usage and the start.
extern const char* const kControlsHelp;

class Player : public forms::Playback, public script::EventTarget {
 public:
  // Why the play stopped: thrown out of the runtime's loops, and so out of
  // Exec, as no std::exception, so that no handler takes it for an error of
  // the game's own.
  struct Stop {
    // Fatal: a fatal error of the game, on a host whose process outlives
    // the play (the page).
    enum class Why { RanOut, BadLine, Io, StartAgain, End, Fatal } why;
    std::string message;  // for BadLine and Io, as the runner prints it
  };

  // A timer of the toolkit calling `fire` at each tick of its period, kept
  // by its maker (the runtime's PlaybackTimer) as long as the player lives.
  using TimerMaker = std::function<forms::NativeTimer&(std::function<void()> fire)>;
  // What to do when the script runs out: stop the play (Stop::Why::RanOut)
  // or hold the game where it is until a control starts again or ends.
  enum class AtTheEnd { Stop, Hold };
  Player(forms::WindowedRuntime& rt, script::ScriptDriver& driver, TimerMaker make_timer, AtTheEnd at_end);

  // --- the controls ---
  void PauseOrGoOn();
  void Pause();
  // Plays the events up to and including the next tick, then pauses.
  void Step();
  void SetSpeed(int speed);
  void StartAgain() { stop_ = Stop::Why::StartAgain; }
  void End() { stop_ = Stop::Why::End; }
  // Told of every change of the controls (paused, speed) and of the end of
  // the script, with a line that says what happened.
  void OnChange(std::function<void(const std::string& what)> f) { on_change_ = std::move(f); }

  bool Paused() const { return paused_; }
  int CurrentSpeed() const { return speed_; }
  // The ticks delivered so far.
  std::int64_t Ticks() const { return ticks_; }
  bool RanOut() const { return ran_out_; }

  // --- forms::Playback ---
  bool PlayNext() override;
  int Second() override { return second_; }
  void PlayerKey(int key_code) override;
  void PlayerClose() override { End(); }

  // --- script::EventTarget ---
  forms::Runtime& Runtime() override { return rt_; }
  void Timer(forms::Timer& t) override { rt_.TimerFired(t, From::Playback); }
  void KeyDown(int key_code) override { rt_.KeyDown(key_code, 0, From::Playback); }
  void Click(forms::CommandButton& b) override { rt_.Click(b, From::Playback); }
  void Close(forms::Form& f) override { rt_.CloseBox(f, From::Playback); }
  void Text(forms::TextBox& box, const std::string& typed) override { rt_.Type(box, typed, From::Playback); }
  void SetSecond(int second) override { second_ = second; }

 private:
  using From = forms::InteractiveRuntime::From;
  // The pace timer running at `period_ns`; 0 stops it.
  void Pace(std::int64_t period_ns);
  void Deliver();
  void Changed(const std::string& what);

  forms::WindowedRuntime& rt_;
  script::ScriptDriver& driver_;
  forms::NativeTimer& pacer_;
  const AtTheEnd at_end_;
  std::function<void(const std::string&)> on_change_;
  std::int64_t period_ns_ = 0;  // the pace timer's, 0 while it is stopped
  bool due_ = false;            // the pace timer has ticked since the last tick delivered
  bool paused_ = false, step_ = false, ran_out_ = false;
  int speed_ = kNormalSpeed;
  std::optional<Stop::Why> stop_;
  std::int64_t ticks_ = 0;
  int second_ = 0;  // the script's clock starts at 0
};

}  // namespace watch
