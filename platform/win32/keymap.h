// The window system's keys as the forms' key codes. The forms' codes are
// Windows' own virtual-key codes, so a key message's code is passed on as it
// is, except for the codes that name no key.
#pragma once

#include <windows.h>

namespace win32rt {

// The key code of a WM_KEYDOWN or WM_SYSKEYDOWN, or 0 for a message that
// stands for no key: characters sent as input (VK_PACKET) and keys an input
// method is composing with (VK_PROCESSKEY).
inline int VirtualKeyCode(WPARAM vk) {
  if (vk == VK_PACKET || vk == VK_PROCESSKEY || vk == 0 || vk > 0xFE) return 0;
  return static_cast<int>(vk);
}

// The Shift argument of Form_KeyDown: 1 Shift, 2 Ctrl, 4 Alt, as they are
// held while the key message is taken.
inline int ShiftState() {
  int state = 0;
  if (GetKeyState(VK_SHIFT) < 0) state |= 1;
  if (GetKeyState(VK_CONTROL) < 0) state |= 2;
  if (GetKeyState(VK_MENU) < 0) state |= 4;
  return state;
}

}  // namespace win32rt
