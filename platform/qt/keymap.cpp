/*
 * Turns a Qt key and its modifiers into one numeric key code and a small mask of held modifiers,
 * keeping no state. VirtualKeyCode tries the keypad codes first, then the contiguous ranges of
 * letters, digits and function keys, then the table for the rest, so the earliest match decides.
 * ShiftState reads the same modifiers separately and does not affect the code.
 */
#include "platform/qt/keymap.h"

#include "platform/forms.h"

namespace qtrt {

namespace {

struct KeyPair {
  int qt_key;
  int vk;
};

// Keys whose code is not the character itself. Shifted punctuation of a US
// layout maps back to the key that types it.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, 8},   {Qt::Key_Tab, 9},          {Qt::Key_Backtab, 9},
    {Qt::Key_Clear, 12},      {Qt::Key_Return, 13},      {Qt::Key_Enter, 13},
    {Qt::Key_Shift, 16},      {Qt::Key_Control, 17},     {Qt::Key_Alt, 18},
    {Qt::Key_AltGr, 18},      {Qt::Key_Pause, 19},       {Qt::Key_CapsLock, 20},
    {Qt::Key_Escape, 27},     {Qt::Key_Space, 32},       {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},   {Qt::Key_End, 35},         {Qt::Key_Home, 36},
    {Qt::Key_Left, forms::key::Left}, {Qt::Key_Up, forms::key::Up}, {Qt::Key_Right, forms::key::Right},
    {Qt::Key_Down, forms::key::Down},       {Qt::Key_Select, 41},      {Qt::Key_Print, 42},
    {Qt::Key_Execute, 43},    {Qt::Key_SysReq, 44},      {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},     {Qt::Key_Help, 47},        {Qt::Key_Super_L, 91},
    {Qt::Key_Meta, 91},       {Qt::Key_Super_R, 92},     {Qt::Key_Menu, 93},
    {Qt::Key_NumLock, 144},   {Qt::Key_ScrollLock, 145},
    // Shifted digits.
    {Qt::Key_ParenRight, '0'}, {Qt::Key_Exclam, '1'},    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'}, {Qt::Key_Dollar, '4'},    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'}, {Qt::Key_Ampersand, '7'}, {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
    // Punctuation keys, unshifted and shifted.
    {Qt::Key_Semicolon, 186}, {Qt::Key_Colon, 186},      {Qt::Key_Equal, 187},
    {Qt::Key_Plus, 187},      {Qt::Key_Comma, 188},      {Qt::Key_Less, 188},
    {Qt::Key_Minus, 189},     {Qt::Key_Underscore, 189}, {Qt::Key_Period, 190},
    {Qt::Key_Greater, 190},   {Qt::Key_Slash, 191},      {Qt::Key_Question, 191},
    {Qt::Key_QuoteLeft, 192}, {Qt::Key_AsciiTilde, 192}, {Qt::Key_BracketLeft, 219},
    {Qt::Key_BraceLeft, 219}, {Qt::Key_Backslash, 220},  {Qt::Key_Bar, 220},
    {Qt::Key_BracketRight, 221}, {Qt::Key_BraceRight, 221}, {Qt::Key_Apostrophe, 222},
    {Qt::Key_QuoteDbl, 222},
};

// The keypad with Num Lock on: digits 96..105, then * + separator - . /.
int KeypadCode(int qt_key) {
  if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) return 96 + (qt_key - Qt::Key_0);
  switch (qt_key) {
    case Qt::Key_Asterisk: return 106;
    case Qt::Key_Plus: return 107;
    case Qt::Key_Minus: return 109;
    case Qt::Key_Period: return 110;
    case Qt::Key_Comma: return 110;  // the decimal key of layouts with a decimal comma
    case Qt::Key_Slash: return 111;
    // 0 sends the caller on to the ordinary lookup; it cannot be mistaken for a keypad code, as
    // those start at 96. Keypad Enter goes this way and gets 13 from the table.
    default: return 0;
  }
}

}  // namespace

int VirtualKeyCode(int qt_key, Qt::KeyboardModifiers modifiers) {
  // The keypad has to come before the other lookups: its asterisk is 106, while the table would
  // give '8', the key that types a shifted asterisk. Likewise 7 gives 103 with the keypad modifier
  // and 55 without it.
  if (modifiers & Qt::KeypadModifier) {
    if (const int code = KeypadCode(qt_key)) return code;
  }
  if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) return 'A' + (qt_key - Qt::Key_A);
  if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) return '0' + (qt_key - Qt::Key_0);
  // Qt numbers F1 to F24 consecutively, so F5 becomes 112 + 4 = 116.
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) return 112 + (qt_key - Qt::Key_F1);
  for (const KeyPair& k : kKeys)
    if (k.qt_key == qt_key) return k.vk;
  return 0;
}

int ShiftState(Qt::KeyboardModifiers modifiers) {
  // Each modifier has its own bit, so Shift and Alt together give 1 + 4 = 5; Meta and the keypad
  // modifier are ignored.
  int state = 0;
  if (modifiers & Qt::ShiftModifier) state |= 1;
  if (modifiers & Qt::ControlModifier) state |= 2;
  if (modifiers & Qt::AltModifier) state |= 4;
  return state;
}

}  // namespace qtrt
