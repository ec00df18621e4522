// What the window system is told beyond Qt's own window flags.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <cstdint>
#include <set>

class QWidget;

namespace qtrt {

// Keeps a top-level window out of the task bar (_NET_WM_STATE_SKIP_TASKBAR on
// X11). Call before the window is first shown; does nothing on other
// platforms.
void SkipTaskBar(QWidget& window);

// The frame that the window manager says it has put around a mapped window
// (_NET_FRAME_EXTENTS on X11); empty margins while it has said nothing, and
// on other platforms.
QMargins FrameExtents(QWidget& window);

// Follows, for the program's windows, what Qt takes for mapped on X11: a
// window is taken for mapped from each MapNotify Qt reads until its hide()
// or the next UnmapNotify Qt reads. A window hidden before Qt has read the
// MapNotify of its showing is taken for mapped again when that MapNotify
// comes in, until the UnmapNotify of the hiding follows; shown again in
// between, Qt treats it as a mapped window (it warns, and asks the window
// manager to activate a window the manager has not taken in). On other
// platforms it follows nothing.
class MapTracker : public QAbstractNativeEventFilter {
 public:
  MapTracker();  // installs itself on the application
  ~MapTracker() override;
  MapTracker(const MapTracker&) = delete;
  MapTracker& operator=(const MapTracker&) = delete;

  // The runtime has just hidden `window`: Qt no longer takes it for mapped.
  void Hidden(QWidget& window);
  // Returns once Qt no longer takes the hidden `window` for mapped. Meanwhile
  // it handles only window-system events that are not input, and posted
  // events: no input, timer or socket notifier, so no event of the forms
  // reaches the program. The UnmapNotify of the window's hiding is one of
  // them; it follows the late MapNotify, as the server unmaps the window for
  // the hiding or the window manager for the withdrawal that came with it.
  void AwaitUnmapped(QWidget& window);

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  std::set<std::uint32_t> mapped_;
};

}  // namespace qtrt
