// Helpers shared by the benchmarks and the play-script generator: a counter
// of the ticks that really ran,
// a script source over a string with no copy, and a bot that plays the real
// game through a script, deciding each line from the state the previous
// lines left.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "game/program.h"
#include "platform/forms.h"
#include "script/script_reader.h"
#include "script/script_writer.h"
#include "testkit/answering_runtime.h"
#include "testkit/steering.h"

namespace bench {

// Counts the timer events that ran the body of the game tick (InTick was 0),
// as opposed to those the tick turned away while one of its windows was open.
// Wraps the handler, so it is for checking runs, not for timed ones.
class TickCounter {
 public:
  explicit TickCounter(Program& p) : P(p) {
    inner_ = std::move(P.frmGame.tmrGameSpeed.Tick);
    P.frmGame.tmrGameSpeed.Tick = [this] {
      if (P.frmGame.InTick == vb::False) ++real;
      else ++turned_away;
      inner_();
    };
  }
  TickCounter(const TickCounter&) = delete;
  TickCounter& operator=(const TickCounter&) = delete;

  std::int64_t real = 0, turned_away = 0;

 private:
  Program& P;
  std::function<void()> inner_;
};

// Plays the game as a script: each time the script reader asks for more, the
// bot looks at the program and hands over its next command(s), and keeps a
// copy of everything it handed over. It answers the menu with "Go!", the
// level window and the new-high-score window with their buttons, and in play
// presses the arrow keys to bring the bat under the ball where it will come
// down, aiming at a different spot of the bat each time so that the ball
// spreads over the bricks. It stops (ends the script) once the game tick has
// really run `target_ticks` times. Nothing but `click`, `key` and `tick`.
class PlayBot : public headless::GeneratedSource {
 public:
  explicit PlayBot(std::int64_t target_ticks) : target_(target_ticks) {}

  // Call once the program exists, before it runs.
  void Attach(Program& p) {
    P = &p;
    counter_.emplace(p);
  }

  std::int64_t real_ticks() const { return counter_->real; }
  std::int64_t queued_ticks() const { return queued_; }
  std::int64_t key_lines() const { return keys_; }
  std::int64_t click_lines() const { return clicks_; }
  std::int64_t lives_lost() const { return lives_lost_; }

 private:
  void Generate() override {
    if (P->Lives < last_lives_) ++lives_lost_;
    last_lives_ = P->Lives.value();
    if (counter_->real >= target_) return;  // the end of the script
    const auto& open = P->Rt.OpenModals();
    if (!open.empty()) {
      next_ = script::line::Click(testkit::CarryOnButton(open.back()->Design.Name));
      ++clicks_;
      return;
    }
    Steer();
    // Look again every tick while the ball comes down close to the bat, less
    // often while it is far away or going up.
    const frmGameForm& g = P->frmGame;
    const double gap = g.Bat.Top - (g.Ball.Top + g.Ball.Height);
    std::int64_t n = P->BallDY > 0 && gap < 1200 ? 1 : 3;
    n = std::min(n, target_ - counter_->real);
    next_ += script::line::Tick(n);
    queued_ += n;
  }

  void Steer() {
    const frmGameForm& g = P->frmGame;
    const testkit::steering::Play now{g.Width(),
                                      {g.Ball.Left, g.Ball.Top, g.Ball.Width, g.Ball.Height},
                                      {g.Bat.Left, g.Bat.Top, g.Bat.Width, g.Bat.Height},
                                      P->BallDX.value(),
                                      P->BallDY.value(),
                                      P->BatDX.value()};
    if (now.ball_dy > 0 && last_dy_ <= 0) aim_ = NextAim(now.bat.Width);  // a new descent
    last_dy_ = now.ball_dy;
    const double target = testkit::steering::Landing(now) + (now.ball_dy > 0 ? aim_ : 0);
    for (const int direction : testkit::steering::Pushes(now, target)) {
      next_ += direction > 0 ? kKeyRight : kKeyLeft;
      ++keys_;
    }
  }

  // An offset from the bat's centre, within its middle half, drawn from a
  // fixed sequence so that every run of the bot is the same.
  double NextAim(double bat_w) {
    rng_ = rng_ * 6364136223846793005ull + 1442695040888963407ull;
    const double r = static_cast<double>(rng_ >> 40) / static_cast<double>(1ull << 24);  // [0, 1)
    return (r - 0.5) * bat_w / 2;
  }

  inline static const std::string kKeyLeft = script::line::Key(forms::key::Left);
  inline static const std::string kKeyRight = script::line::Key(forms::key::Right);

  Program* P = nullptr;
  std::optional<TickCounter> counter_;
  const std::int64_t target_;
  std::int64_t queued_ = 0, keys_ = 0, clicks_ = 0;
  std::int64_t lives_lost_ = 0;
  int last_dy_ = 0, last_lives_ = 0;
  double aim_ = 0;
  std::uint64_t rng_ = 0x5eed;
};

}  // namespace bench
