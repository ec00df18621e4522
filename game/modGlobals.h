// The game variables shared by every window. They are plain data with no
// accessor layer; one set lives in each Program, beside the forms.
#pragma once

#include <string>

#include "platform/numeric.h"

struct modGlobals {
  vb::Int16 BallDX;      // ball's horizontal velocity, twips per tick; positive moves right
  vb::Int16 BallDY;      // ball's vertical velocity, twips per tick; positive moves down
  vb::Int16 Lives;       // lives left
  vb::Int16 Level;       // current level, from 1
  vb::Int16 GameSpeed;   // tick interval in ms that a new game gives the timer
  vb::Int16 Score;       // current score
  vb::Int16 HighScore;   // best score of this run of the program
  vb::Int16 LastBrick;   // highest index of the brick array
  vb::Int16 BricksLeft;  // bricks still standing minus one; -1 when the level is cleared
  vb::Int16 BatDX;       // bat's velocity, twips per tick; positive moves right
  std::string HighScoreName;  // holder of the high score
  vb::Int16 QuitGame;    // -1 when the menu was closed without starting play
};
