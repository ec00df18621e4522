// The desktop game's windows as a player sees them, in pixels at
// forms::kTwipsPerPixel: the client areas of the four windows (which tell
// them apart on the screen) and the middles of the buttons a test or a bot
// clicks.
#pragma once

#include "platform/geometry.h"

namespace geometry {

struct Size {
  int width, height;
};
struct Point {
  int x, y;
};

inline constexpr Size kMenu{272, 66};       // 4080 x 990 twips
inline constexpr Size kGame{476, 350};      // 7140 x 5250 twips
inline constexpr Size kPause{177, 41};      // 2655 x 615 twips
inline constexpr Size kHighScore{153, 54};  // 2295 x 810 twips
// The same sizes one number at a time, for calls that take a width and a height.
inline constexpr int kMenuW = kMenu.width, kMenuH = kMenu.height;
inline constexpr int kGameW = kGame.width, kGameH = kGame.height;
inline constexpr int kPauseW = kPause.width, kPauseH = kPause.height;

// The middle of a button of the given box, in twips.
constexpr Point Middle(int left, int top, int width, int height) {
  return {static_cast<int>(forms::TwipsToPixels(left + width / 2)),
          static_cast<int>(forms::TwipsToPixels(top + height / 2))};
}
inline constexpr Point kGoButton = Middle(120, 480, 1095, 495);     // the menu's "Go!"
inline constexpr Point kQuitButton = Middle(2880, 480, 1095, 495);  // the menu's "Quit!"
inline constexpr Point kOkayButton = Middle(1440, 240, 735, 495);   // the high-score window's "Okay!"

}  // namespace geometry
