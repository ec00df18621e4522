// The Qt runtime's key map: Qt's keys and modifiers as the game's
// virtual-key codes and shift state.
#include "platform/qt/keymap.h"

#include <gtest/gtest.h>

#include "platform/forms.h"

namespace {

// Each row of a table goes through VirtualKeyCode and the result is compared with the code
// expected; ShiftState is then checked apart, on modifiers alone. Shift, Ctrl and Alt leave a
// key's code as it is, but the keypad flag can change it: Key_Minus gives 189 alone and 109 with
// KeypadModifier.
TEST(KeyMap, KeysBecomeVirtualKeyCodesWhateverTheModifiers) {
  struct Case {
    // Qt reports the symbol typed, so a shifted key arrives under another value: Key_Underscore
    // with Shift must give the same 189 as Key_Minus.
    int qt_key;
    Qt::KeyboardModifiers mods;
    // 0 stands for a key that has no code, as the Key_unknown row expects.
    int vk;
  };
  const Case cases[] = {
      {Qt::Key_Left, Qt::NoModifier, forms::key::Left},
      {Qt::Key_Right, Qt::NoModifier, forms::key::Right},
      {Qt::Key_Up, Qt::NoModifier, forms::key::Up},
      {Qt::Key_Down, Qt::NoModifier, forms::key::Down},
      {Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier, forms::key::Right},
      {Qt::Key_Left, Qt::AltModifier, forms::key::Left},
      {Qt::Key_P, Qt::NoModifier, forms::key::P},
      {Qt::Key_P, Qt::ShiftModifier, forms::key::P},
      {Qt::Key_A, Qt::NoModifier, 65},
      {Qt::Key_Z, Qt::ControlModifier, 90},
      {Qt::Key_0, Qt::NoModifier, 48},
      {Qt::Key_9, Qt::NoModifier, 57},
      {Qt::Key_Exclam, Qt::ShiftModifier, 49},  // Shift+1 is still the 1 key
      {Qt::Key_ParenRight, Qt::ShiftModifier, 48},
      {Qt::Key_Space, Qt::NoModifier, 32},
      {Qt::Key_Return, Qt::NoModifier, 13},
      {Qt::Key_Enter, Qt::KeypadModifier, 13},
      {Qt::Key_Escape, Qt::NoModifier, 27},
      {Qt::Key_Tab, Qt::NoModifier, 9},
      {Qt::Key_Backspace, Qt::NoModifier, 8},
      {Qt::Key_Shift, Qt::ShiftModifier, 16},
      {Qt::Key_Control, Qt::ControlModifier, 17},
      {Qt::Key_Home, Qt::NoModifier, 36},
      {Qt::Key_Delete, Qt::NoModifier, 46},
      {Qt::Key_F1, Qt::NoModifier, 112},
      {Qt::Key_F12, Qt::NoModifier, 123},
      {Qt::Key_5, Qt::KeypadModifier, 101},
      {Qt::Key_Left, Qt::KeypadModifier, forms::key::Left},  // keypad 4 with Num Lock off
      {Qt::Key_Minus, Qt::NoModifier, 189},
      {Qt::Key_Underscore, Qt::ShiftModifier, 189},
      {Qt::Key_Comma, Qt::NoModifier, 188},
      {Qt::Key_Slash, Qt::NoModifier, 191},
      {Qt::Key_Minus, Qt::KeypadModifier, 109},
      {Qt::Key_unknown, Qt::NoModifier, 0},
  };
  // EXPECT_EQ lets the loop run on after a mismatch, so the hex key value in the message is what
  // tells the failing rows apart.
  for (const Case& c : cases)
    EXPECT_EQ(qtrt::VirtualKeyCode(c.qt_key, c.mods), c.vk) << "Qt key 0x" << std::hex << c.qt_key;
  // The state is a sum of bits: 1 for Shift plus 4 for Alt makes 5.
  EXPECT_EQ(qtrt::ShiftState(Qt::ShiftModifier | Qt::AltModifier), 5);
  // Ctrl alone counts 2; the keypad flag must add nothing to the state.
  EXPECT_EQ(qtrt::ShiftState(Qt::ControlModifier | Qt::KeypadModifier), 2);
}

}  // namespace
