// The game's windows as a player sees them, in pixels at
// forms::kTwipsPerPixel, worked out from the forms' designs in a Program: the
// client areas of the four windows (which tell them apart on the screen) and
// the middles of the controls a test or a bot clicks. A change of the layout
// moves them with it.
#pragma once

#include <string>

#include "platform/geometry.h"

namespace geometry {

struct Size {
  int width, height;
};
struct Point {
  int x, y;
};

// The client areas.
Size Menu();       // frmMenu
Size Game();       // frmGame
Size Pause();      // frmGamePaused
Size HighScore();  // frmNewHiscore

// Where the runtimes put the widget of the control called `control` on the
// form called `form` (the names the game gives them, as in `click cmdGo`), in
// pixels of the form's client area, and its middle. A name the game does not
// have ends the program with a message.
forms::IntRect Box(const std::string& form, const std::string& control);
Point Middle(const std::string& form, const std::string& control);

}  // namespace geometry
