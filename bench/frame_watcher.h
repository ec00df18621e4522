// What the X server shows of a program's windows, read from outside it: the
// server's Damage extension reports every rectangle drawn into a window,
// stamped with the steady clock as the session reads it; the rectangles of
// one repaint come together and make one frame. Beside the frames of the one
// window recorded, the watcher keeps for each of the program's top-level
// windows when it was first mapped and when every pixel of it had first been
// drawn since.
#pragma once

#include <QRect>
#include <QRegion>

#include "testkit/window_geometry.h"
// After Qt and the tree's headers: Xlib's macros would break them.
#include "testkit/x/x_session.h"

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <vector>

namespace frames {

using Clock = std::chrono::steady_clock;

// Rectangles closer together than this belong to one repaint.
inline constexpr auto kSameFrame = std::chrono::milliseconds(3);

// One repaint seen by the server: its first and last rectangles.
struct Frame {
  Clock::time_point first, last;
  int segment;  // frames of different segments have a break (a game over) between them
  long pixels;  // the areas of its rectangles, added up
};

class Watcher {
 public:
  struct Win {
    Clock::time_point mapped{}, complete{};  // first map; first time every pixel had been drawn since
    int ours = -1;  // 1: the program's own, 0: another's (the window manager's frame); -1: not known yet
    QRegion drawn;
  };

  explicit Watcher(XSession& x);
  ~Watcher();
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  // The X server's process, from the credentials of the connection to it.
  pid_t ServerPid() const;

  // Handles events until `done` holds or `timeout` passes; false on timeout.
  bool Run(const std::function<bool()>& done, Clock::duration timeout);

  // The process whose windows are the program's: those whose _NET_WM_PID names it.
  void Program(pid_t pid) { program_ = pid; }
  const Win& At(Window id) const { return windows_.at(id); }
  bool Mapped(Window id) const { return x_.Clients().at(id).mapped; }
  // The program's mapped window whose X window has this size, or 0.
  Window Find(geometry::Size size);
  // The program's first window to be mapped, or 0.
  Window FirstMapped();
  // From now on, repaints of this window are kept as frames: those that draw
  // into `area` (in the window's coordinates; all of it when empty).
  void Record(Window w, QRect area = {});
  const std::vector<Frame>& Frames() const { return frames_; }
  // Starts a new segment: a game over (the menu is back) or the end of one.
  void Break() { ++segment_; }
  int Segment() const { return segment_; }

 private:
  void Handle(const XEvent& e, Clock::time_point now);
  bool Ours(Window id, Win& w);

  XSession& x_;
  pid_t program_ = -1;
  int damage_base_ = 0;
  std::map<Window, Win> windows_;
  Window recorded_ = 0;
  QRect recorded_area_;
  std::vector<Frame> frames_;
  int segment_ = 0;
};

}  // namespace frames
