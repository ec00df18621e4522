/*
 * Works out which windows the X server still counts as mapped, and remembers the last window frame
 * seen. The event filter keeps a set of window ids from map, unmap and destroy events; hiding a
 * window drops its id at once, so an id found there before the next showing means a late MapNotify
 * whose UnmapNotify is still to come.
 */
#include "platform/qt/host_quirks.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QVersionNumber>
#include <QWidget>
#include <xcb/xcb.h>

#include "platform/qt/x11_hints.h"

namespace qtrt {

MapTracker::MapTracker()
    : installed_(QGuiApplication::platformName() == QLatin1String("xcb") &&
                 QLibraryInfo::version().majorVersion() == 6) {
  if (installed_) QCoreApplication::instance()->installNativeEventFilter(this);
}

MapTracker::~MapTracker() {
  // The application may already be gone when the tracker is destroyed, and then there is nothing
  // to remove the filter from.
  if (installed_ && QCoreApplication::instance() != nullptr)
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool MapTracker::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t") return false;
  const auto* e = static_cast<const xcb_generic_event_t*>(message);
  // Qt follows a window's mapping through the events of its own window, as
  // its StructureNotify selection brings them; it is called before Qt's own
  // handling of the same event.
  switch (e->response_type & 0x7f) {
    case XCB_MAP_NOTIFY: {
      const auto* m = reinterpret_cast<const xcb_map_notify_event_t*>(e);
      if (m->event == m->window) mapped_.insert(m->window);
      break;
    }
    case XCB_UNMAP_NOTIFY: {
      const auto* u = reinterpret_cast<const xcb_unmap_notify_event_t*>(e);
      if (u->event == u->window) mapped_.erase(u->window);
      break;
    }
    case XCB_DESTROY_NOTIFY: {
      const auto* d = reinterpret_cast<const xcb_destroy_notify_event_t*>(e);
      if (d->event == d->window) mapped_.erase(d->window);
      break;
    }
    default:
      break;
  }
  // False lets Qt handle the event too.
  return false;
}

void MapTracker::Hidden(QWidget& window) {
  if (installed_ && window.testAttribute(Qt::WA_WState_Created)) mapped_.erase(static_cast<std::uint32_t>(window.internalWinId()));
}

void MapTracker::AwaitUnmapped(QWidget& window) {
  if (!installed_ || window.isVisible() || !window.testAttribute(Qt::WA_WState_Created)) return;
  const auto id = static_cast<std::uint32_t>(window.internalWinId());
  // Each pass sleeps until events arrive; the loop ends once the filter has erased the id. User
  // input stays queued meanwhile.
  while (mapped_.count(id) != 0)
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers | QEventLoop::WaitForMoreEvents);
}

void KnownFrame::Note(QWidget& window) {
  if (!window.isVisible()) return;
  // Margins of zero on all four sides leave the earlier frame in place.
  if (const QMargins m = FrameExtents(window); !m.isNull()) frame_ = m;
}

}  // namespace qtrt
