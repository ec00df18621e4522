// What the conformance suite needs of a runtime with windows: a driver that
// gives the running game input as the window system would, waits, and looks
// at the windows. The suite (conformance.h) is written once against this
// interface; each runtime gives one adapter of it, and runs the suite's cases
// on the real windows of that runtime.
//
// Everything happens while the program runs its own event loops: the suite
// queues steps on a StepQueue (step_queue.h), and the adapter's primitives
// run them in turns of the toolkit's event loop of their own (so that a step
// may open a modal window and the later steps still run).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms.h"
#include "platform/geometry.h"

struct Program;

namespace conformance {

// A window's client area as it stands on the screen, 0xRRGGBB per pixel, row
// by row from the top left, in the client area's logical pixels.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
  bool operator==(const Picture& o) const {
    return width == o.width && height == o.height && pixels == o.pixels;
  }
};

// How text reaches a text box (the name box's cases say which).
enum class TypingWay { Typed, Pasted, Committed };

// The toolkit's event loop, as the step queue uses it.
class EventLoop {
 public:
  virtual ~EventLoop() = default;
  // Calls `poll` about every millisecond from the toolkit's event loop, until
  // StopPolling.
  virtual void StartPolling(std::function<void()> poll) = 0;
  virtual void StopPolling() = 0;
  // Runs `act` in an event-loop turn of its own, soon.
  virtual void Post(std::function<void()> act) = 0;
  // A monotonic clock, for the steps' time-out only.
  virtual std::int64_t NowMs() = 0;
};

// One run of the game: a fresh runtime with windows and a fresh Program on
// it, made for one case of the suite.
class RuntimeDriver : public EventLoop {
 public:
  // --- the run ------------------------------------------------------------------
  virtual Program& Game() = 0;
  // Runs `run` (which calls Game().Run()) as the runtime's program runs it;
  // the exit status.
  virtual int Exec(const std::function<void()>& run) = 0;

  // --- looking ------------------------------------------------------------------
  // Whether the form's window is on the screen (shown, not hidden).
  virtual bool Shown(const forms::Form& f) = 0;
  // What the window shows now, read back from where the toolkit keeps what
  // it has drawn (never painted afresh for the capture), once the paints the
  // runtime has already asked for are done; nullopt when the form has no
  // window on the screen.
  virtual std::optional<Picture> Capture(const forms::Form& f) = 0;
  // Has the window paint its whole client area from the forms' state now,
  // and returns when that paint is done.
  virtual void RepaintAll(const forms::Form& f) = 0;
  // The window's own background, where no control paints.
  virtual forms::Rgb Background(const forms::Form& f) = 0;
  // Parts of the form's client area (client pixels) that other windows
  // cover on the screen, where a capture shows those windows.
  virtual std::vector<forms::IntRect> Covered(const forms::Form& f) {
    (void)f;
    return {};
  }
  // What the text box's widget shows; nullopt when it has none.
  virtual std::optional<std::string> BoxShows(const forms::TextBox& box) = 0;

  // --- input, as the window system gives it ---------------------------------------
  // Each returns false when there was no window to send it to.
  // A left click at the middle of the control (a command button).
  virtual bool Click(const forms::Control& c) = 0;
  // The window manager's close request, as the close box sends it.
  virtual bool CloseBox(const forms::Form& f) = 0;
  // A key press and release on the game window (a virtual-key code).
  virtual void Key(int key_code) = 0;
  // Replaces what the text box holds by `text`, in the given way.
  virtual bool Type(const forms::TextBox& box, const std::string& text, TypingWay way) = 0;
  // The same click or close straight to the window's widgets, past the
  // window system's own filters (a hidden window takes no clicks, a disabled
  // one no close request): what a late or stray event would do.
  virtual void ClickPastTheWindowSystem(const forms::Control& c) = 0;
  virtual void ClosePastTheWindowSystem(const forms::Form& f) = 0;
};

// Makes the driver of a fresh run; each adapter's test program sets one
// (SetDriverFactory, conformance.h) before the cases run.
using DriverFactory = std::function<std::unique_ptr<RuntimeDriver>()>;

}  // namespace conformance
