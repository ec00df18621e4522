/*
 * Plays a script's events into a windowed runtime at a pace the viewer controls by keys. Key codes
 * become controls that only change the state for pause, single step and speed; PlayNext reads that
 * state on its next call and decides whether to deliver an event. Ticks that will fire wait for
 * the pacer, while other events go through at once. Script failures and requests to stop leave as
 * a thrown Stop.
 */
#include "watch/player.h"

#include "script/script_reader.h"

namespace watch {

namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;

}  // namespace

std::optional<int> SpeedNamed(std::string_view name) {
  if (name == "0.5") return 0;
  for (int i = 0; i < kSpeedCount; ++i)
    if (name == kSpeeds[i].Name) return i;
  return std::nullopt;
}

// Widened to 64 bits and multiplied before dividing: 50 ms at x2 is 50,000,000 / 2 = 25,000,000
// ns.
std::int64_t TickPeriodNs(std::int32_t interval_ms, int speed) {
  return static_cast<std::int64_t>(interval_ms) * kNsPerMs * kSpeeds[speed].Den / kSpeeds[speed].Num;
}

const char* const kControlsHelp =
    "  Space      pause, go on\n"
    "  S, .       one tick, then pause\n"
    "  -, +       slower, faster\n"
    "  H          half speed\n"
    "  1 2 4 8    speed x1, x2, x4, x8\n"
    "  R          start again\n"
    "  Q, Esc     end (as the close box does)\n";

std::optional<KeyControl> KeyFor(int key_code) {
  constexpr int kSpace = 32, kEscape = 27, kMinus = 189, kPlus = 187, kPeriod = 190, kKeypadMinus = 109,
                kKeypadPlus = 107;
  switch (key_code) {
    case kSpace: return KeyControl{Control::PauseOrGoOn, 0};
    case 'S':
    case kPeriod: return KeyControl{Control::Step, 0};
    case kMinus:
    case kKeypadMinus: return KeyControl{Control::Slower, 0};
    case kPlus:
    case kKeypadPlus: return KeyControl{Control::Faster, 0};
    case 'H': return KeyControl{Control::Speed, 0};
    case 'R': return KeyControl{Control::StartAgain, 0};
    case 'Q':
    case kEscape: return KeyControl{Control::End, 0};
    default: break;
  }
  // Digits match whole speeds only, so '4' finds the entry with Num 4 and Den 1; a fractional
  // speed needs its own key.
  for (int i = 0; i < kSpeedCount; ++i)
    if (kSpeeds[i].Den == 1 && key_code == '0' + kSpeeds[i].Num) return KeyControl{Control::Speed, i};
  return std::nullopt;
}

// The timer's callback holds this and only sets due_; the event itself is delivered later, from
// PlayNext.
Player::Player(forms::WindowedRuntime& rt, script::ScriptDriver& driver, TimerMaker make_timer, AtTheEnd at_end)
    : rt_(rt), driver_(driver), pacer_(make_timer([this] { due_ = true; })), at_end_(at_end) {}

// --- controls -------------------------------------------------------------------------

void Player::Changed(const std::string& what) {
  if (on_change_) on_change_(what);
}

void Player::PauseOrGoOn() {
  paused_ = !paused_;
  step_ = false;
  Changed(paused_ ? "paused at tick " + std::to_string(ticks_) : "going on at x" + std::string(kSpeeds[speed_].Name));
}

void Player::Pause() {
  if (!paused_) PauseOrGoOn();
}

void Player::Step() {
  Pause();
  // Set after Pause, because PauseOrGoOn clears step_.
  step_ = true;
}

void Player::SetSpeed(int speed) {
  // Slower at the first entry asks for -1 and Faster at the last for kSpeedCount; both are ignored
  // here.
  if (speed < 0 || speed >= kSpeedCount || speed == speed_) return;
  speed_ = speed;
  Changed("speed x" + std::string(kSpeeds[speed_].Name));
}

void Player::PlayerKey(int key_code) {
  const std::optional<KeyControl> k = KeyFor(key_code);
  if (!k) return;
  switch (k->control) {
    case Control::PauseOrGoOn: return PauseOrGoOn();
    case Control::Step: return Step();
    case Control::Slower: return SetSpeed(speed_ - 1);
    case Control::Faster: return SetSpeed(speed_ + 1);
    case Control::Speed: return SetSpeed(k->speed);
    case Control::StartAgain: return StartAgain();
    case Control::End: return End();
  }
}

// --- playing ------------------------------------------------------------------------

void Player::Pace(std::int64_t period_ns) {
  // An unchanged period leaves the pacer running. A new one drops a due tick, so an expiry at the
  // old speed can't release a tick at the new.
  if (period_ns == period_ns_) return;
  period_ns_ = period_ns;
  due_ = false;
  if (period_ns > 0)
    pacer_.Start(period_ns);
  else
    pacer_.Stop();
}

bool Player::PlayNext() {
  if (stop_) throw Stop{*stop_, {}};
  // Nothing plays before the player can see it.
  if (!rt_.FirstPaintDone()) return false;
  // A pending step passes the pause and lasts until a tick that fires, so events queued before
  // that tick play too.
  if (ran_out_ || (paused_ && !step_)) {
    Pace(0);
    return false;
  }
  if (driver_.TickQueued()) {
    // A tick the timer would not fire is dropped by the driver at once.
    if (const forms::Timer* t = script::ScriptDriver::FiringTickTimer(rt_)) {
      const bool step = step_;
      if (!step) {
        Pace(TickPeriodNs(t->Interval(), speed_));
        if (!due_) return false;
      }
      due_ = false;
      ++ticks_;
      if (step) {
        step_ = false;
        Changed("paused at tick " + std::to_string(ticks_));
      }
    }
  }
  Deliver();
  return true;
}

// What the driver throws leaves as a Stop: a ScriptError or an IoError
// thrown inside a delivered event would be taken for the game's own error.
void Player::Deliver() {
  try {
    driver_.DeliverNext(*this);
  } catch (const script::ScriptEnd&) {
    if (at_end_ == AtTheEnd::Stop) throw Stop{Stop::Why::RanOut, {}};
    // Stays idle from here: PlayNext delivers nothing more, but still throws once stop_ is set.
    ran_out_ = true;
    Pace(0);
    Changed("the script has run out at tick " + std::to_string(ticks_));
  } catch (const headless::ScriptError& e) {
    throw Stop{Stop::Why::BadLine, e.what()};
  } catch (const headless::IoError& e) {
    throw Stop{Stop::Why::Io, e.what()};
  }
}

}  // namespace watch
