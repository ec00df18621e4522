// The faults of Qt that the Qt runtime works around, each only where it
// occurs: on X11 (the xcb platform), with the Qt version checked where the
// work-around follows what a Qt version does.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <cstdint>
#include <set>

class QWidget;

namespace qtrt {

// Follows, for the program's windows, what Qt takes for mapped on X11. Qt 6's
// xcb platform takes a window for mapped from each MapNotify it reads until
// its hide() or the next UnmapNotify it reads (so in 6.4, and in the newer
// sources read so far). A window hidden before Qt has read the MapNotify of
// its showing is then taken for mapped again when that MapNotify comes in,
// until the UnmapNotify of the hiding follows; shown again in between, Qt
// treats it as a mapped window (it warns, and asks the window manager to
// activate a window the manager has not taken in). Follows nothing on other
// platforms, nor under another major version of Qt.
class MapTracker : public QAbstractNativeEventFilter {
 public:
  MapTracker();  // installs itself on the application where the fault is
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
  bool installed_ = false;
  std::set<std::uint32_t> mapped_;
};

// Qt's own frameMargins() and frameGeometry() guess from the window tree
// until the window manager has said what it drew, and a window not yet
// reparented then gets the whole screen around it as its frame. The frame
// the window manager has told (FrameExtents) is kept instead, the same for
// every window: they are all tool windows.
class KnownFrame {
 public:
  // Keeps the frame of `window` once the window manager has told it.
  void Note(QWidget& window);
  QMargins Margins() const { return frame_; }

 private:
  QMargins frame_;
};

}  // namespace qtrt
