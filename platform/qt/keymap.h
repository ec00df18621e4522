// Keys of the window system as the forms see them: virtual-key codes
// (37 left arrow, 39 right arrow, 65..90 the letters, 48..57 the digits, ...)
// and a shift state (1 Shift, 2 Ctrl, 4 Alt).
#pragma once

#include <Qt>

namespace qtrt {

// The virtual-key code of a Qt key, or 0 for a key that has none. The code
// names the key, not the character: Shift+1 ('!') is still the 1 key (49),
// 'p' and 'P' are both 80.
int VirtualKeyCode(int qt_key, Qt::KeyboardModifiers modifiers);

// 1 for Shift, 2 for Ctrl, 4 for Alt, added together.
int ShiftState(Qt::KeyboardModifiers modifiers);

}  // namespace qtrt
