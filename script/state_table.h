// The program's state as scripts see it: one row for each value that `dump`
// prints and, unless the row is read-only, `set` writes. Both walk this one
// table, so a new variable is one new row.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "game/program.h"

namespace state {

// What a row holds, which says how `set` reads it and how `dump` prints it.
enum class Kind {
  Int16,       // a 16-bit variable: an integer from -32768 to 32767
  Text,        // a text: `set` takes the rest of the line; a JSON string
  Box,         // a shape: `set NAME.P` for P one of Left, Top, Width, Height, each a
               // decimal that fits a float; dumped as [Left,Top,Width,Height]
  Bricks,      // the brick array: `set NAME(i).P` for P a box property, Visible
               // (-1 or 0) or FillStyle (0 to 7); dumped as [Visible,FillStyle] pairs
  Interval,    // a timer's Interval: a 32-bit integer
  Enabled,     // a timer's Enabled: -1 or 0
  Caption,     // read-only: a text
  WindowText,  // read-only: a text of a window, null while the window is not loaded
  Windows,     // read-only: the names of the windows shown modally, outermost first
};

// Where a row's value lives in one Program: the member its Kind names is set.
struct Target {
  vb::Int16* int16 = nullptr;                                                     // Int16
  std::string* text = nullptr;                                                    // Text
  forms::Shape* shape = nullptr;                                                  // Box
  forms::ControlArray<forms::Shape, frmGameForm::kBrickCount>* bricks = nullptr;  // Bricks
  forms::Timer* timer = nullptr;                                                  // Interval, Enabled
  const std::string* shown = nullptr;                                             // Caption, WindowText
  const forms::Form* window = nullptr;                                            // WindowText
  const forms::Runtime* runtime = nullptr;                                        // Windows
};

struct Row {
  std::string_view key;   // in the dump line
  std::string_view path;  // what `set` names; empty: read-only
  Kind kind;
  Target (*of)(Program&);
};

// Every row, in the order of the dump line.
std::span<const Row> Rows();

}  // namespace state
