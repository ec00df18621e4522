/*
 * Turns one X session's event stream into window timings and frames. Every event passes through
 * Handle, which starts damage reports on each new tracked window, notes first maps and full
 * paints, and groups the recorded window's rectangles into frames. The callers' queries read that
 * state, which advances only while the session handles events, as Run makes it do. Program must be
 * called before the first query, because Ours keeps its verdict for each window.
 */
#include "bench/frame_watcher.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xdamage.h>
#include <sys/socket.h>

#include <stdexcept>

namespace frames {

Watcher::Watcher(XSession& x) : x_(x) {
  int error_base = 0;
  if (!XDamageQueryExtension(x_.Dpy(), &damage_base_, &error_base)) throw std::runtime_error("no Damage extension");
  int major = 1, minor = 1;
  XDamageQueryVersion(x_.Dpy(), &major, &minor);
  x_.OnEvent([this](const XEvent& e) { Handle(e, Clock::now()); });
}

// The handler captures this object, so it is removed before the session can call it again.
Watcher::~Watcher() { x_.OnEvent({}); }

pid_t Watcher::ServerPid() const {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(ConnectionNumber(x_.Dpy()), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 ? cred.pid : -1;
}

bool Watcher::Run(const std::function<bool()>& done, Clock::duration timeout) {
  // Rounds up, so a wait of 1.2 ms becomes 2 ms and is not cut short.
  return x_.WaitFor(done, std::chrono::ceil<std::chrono::milliseconds>(timeout));
}

Window Watcher::Find(geometry::Size size) {
  for (auto& [id, w] : windows_) {
    const XSession::Client& c = x_.Clients().at(id);
    if (Ours(id, w) && c.width == size.width && c.height == size.height) return id;
  }
  return 0;
}

Window Watcher::FirstMapped() {
  for (auto& [id, w] : windows_)
    if (Ours(id, w)) return id;
  return 0;
}

void Watcher::Record(Window w, QRect area) {
  recorded_ = w;
  recorded_area_ = area;
}

void Watcher::Handle(const XEvent& e, Clock::time_point now) {
  if (e.type == damage_base_ + XDamageNotify) {
    const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
    const auto it = windows_.find(d.drawable);
    if (it == windows_.end() || !Mapped(d.drawable)) return;
    Win& w = it->second;
    const XSession::Client& c = x_.Clients().at(d.drawable);
    const QRect area(d.area.x, d.area.y, d.area.width, d.area.height);
    w.drawn += area;
    // Drawn rectangles pile up until nothing of the window is left uncovered; the time is then set
    // once and kept.
    if (w.complete == Clock::time_point{} && QRegion(0, 0, c.width, c.height).subtracted(w.drawn).isEmpty())
      w.complete = now;
    if (d.drawable != recorded_ || (!recorded_area_.isEmpty() && !recorded_area_.intersects(area))) return;
    const long pixels = static_cast<long>(area.width()) * area.height();
    // The gap counts from the latest rectangle: ones at 0, 2 and 4 ms make one frame, one at 8 ms
    // starts another.
    if (!frames_.empty() && frames_.back().segment == segment_ && now - frames_.back().last < kSameFrame) {
      frames_.back().last = now;
      frames_.back().pixels += pixels;
    } else {
      frames_.push_back({now, now, segment_, pixels});
    }
    return;
  }
  // A window the session has begun to track, or one it tracks mapped.
  if (e.type == CreateNotify && x_.Clients().count(e.xcreatewindow.window) != 0) {
    windows_[e.xcreatewindow.window];
    // Raw reports send every rectangle, with no need to subtract the damage in between.
    XDamageCreate(x_.Dpy(), e.xcreatewindow.window, XDamageReportRawRectangles);
  }
  const Window id = e.type == CreateNotify ? e.xcreatewindow.window : e.type == MapNotify ? e.xmap.window : 0;
  const auto it = windows_.find(id);
  if (it != windows_.end() && it->second.mapped == Clock::time_point{} && Mapped(id)) it->second.mapped = now;
}

bool Watcher::Ours(Window id, Win& w) {
  if (w.mapped == Clock::time_point{}) return false;
  if (w.ours < 0) {
    Atom type;
    int format;
    unsigned long n = 0, after;
    unsigned char* data = nullptr;
    XGetWindowProperty(x_.Dpy(), id, x_.AtomNamed("_NET_WM_PID"), 0, 1, False, XA_CARDINAL, &type, &format, &n,
                       &after, &data);
    // Without the property the verdict stays -1, and the next query asks again.
    if (data != nullptr) {
      w.ours = n == 1 && static_cast<pid_t>(*reinterpret_cast<const long*>(data)) == program_;
      XFree(data);
    }
  }
  return w.ours == 1;
}

}  // namespace frames
