// What the window system is told beyond Qt's own window flags.
#pragma once

class QWidget;

namespace qtrt {

// Keeps a top-level window out of the task bar (_NET_WM_STATE_SKIP_TASKBAR on
// X11). Call before the window is first shown; does nothing on other
// platforms.
void SkipTaskBar(QWidget& window);

}  // namespace qtrt
