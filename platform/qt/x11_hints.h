// What the window system is told beyond Qt's own window flags.
#pragma once

#include <QMargins>

class QWidget;

namespace qtrt {

// Keeps a top-level window out of the task bar (_NET_WM_STATE_SKIP_TASKBAR on
// X11). Call before each showing of the window: the window manager removes
// the window's states when it lets a hidden window go. Does nothing on other
// platforms.
void SkipTaskBar(QWidget& window);

// The frame that the window manager says it has put around a mapped window
// (_NET_FRAME_EXTENTS on X11); empty margins while it has said nothing, and
// on other platforms.
QMargins FrameExtents(QWidget& window);

}  // namespace qtrt
