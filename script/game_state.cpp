/*
 * Carries out `set` by comparing the path with fixed names, and `dump` by printing DumpLine. Set
 * tries the high score name first, then the 16-bit variables, then the two timer properties, and
 * last splits the path at its dot to find a shape and its property. Each branch that takes the
 * path returns, so whatever reaches the end of Set is reported as an unknown name.
 */
#include "script/game_state.h"

#include <limits>
#include <string>

#include "script/dump_line.h"

using headless::Line;

namespace {

// Reads words[2] unchecked, so the caller must have called ExpectWords(3) first; the same holds
// for ParseFlag and ParseFloat32.
vb::Int16 ParseInt16(const Line& line) {
  return static_cast<int>(headless::ParseInteger(line, line.words[2], vb::Int16::kMin, vb::Int16::kMax));
}

// Flags follow Visual Basic, where True is -1, so 1 is outside the range.
vb::Int16 ParseFlag(const Line& line) {
  return static_cast<int>(headless::ParseInteger(line, line.words[2], -1, 0));
}

double ParseFloat32(const Line& line) {
  const double v = headless::ParseDecimal(line, line.words[2]);
  try {
    // A vb::Error from the conversion is made a failure of the script line, so that a number too
    // large is not taken for a run-time error of the game.
    return vb::Single(v);
  } catch (const vb::Error&) {
    line.Fail("number " + std::string(line.words[2]) + " does not fit a 32-bit float");
  }
}

// Left, Top, Width or Height of a shape; false when `prop` is none of them.
bool SetBoxProperty(forms::Shape& s, std::string_view prop, const Line& line) {
  vb::Single* field = prop == "Left"     ? &s.Left
                      : prop == "Top"    ? &s.Top
                      : prop == "Width"  ? &s.Width
                      : prop == "Height" ? &s.Height
                                         : nullptr;
  // Nothing of the value has been looked at yet, so the caller can go on to try other properties
  // with the same line.
  if (field == nullptr) return false;
  line.ExpectWords(3);
  *field = ParseFloat32(line);
  return true;
}

}  // namespace

void GameState::Set(const Line& line) {
  // With no second word there is no path to read, so the word count is checked before words[1] is
  // touched.
  if (line.words.size() < 2) line.ExpectWords(3);
  const std::string_view path = line.words[1];

  if (path == "HighScoreName") {
    // Takes the rest of the line instead of one word, since a name may hold blanks; hence no
    // ExpectWords here.
    P.HighScoreName = std::string(line.RestAfterWord(1));
    return;
  }

  vb::Int16* var = path == "BallDX"       ? &P.BallDX
                   : path == "BallDY"     ? &P.BallDY
                   : path == "Lives"      ? &P.Lives
                   : path == "Level"      ? &P.Level
                   : path == "GameSpeed"  ? &P.GameSpeed
                   : path == "Score"      ? &P.Score
                   : path == "HighScore"  ? &P.HighScore
                   : path == "LastBrick"  ? &P.LastBrick
                   : path == "BricksLeft" ? &P.BricksLeft
                   : path == "BatDX"      ? &P.BatDX
                   : path == "QuitGame"   ? &P.QuitGame
                   : path == "InTick"     ? &P.frmGame.InTick
                                          : nullptr;
  if (var != nullptr) {
    line.ExpectWords(3);
    *var = ParseInt16(line);
    return;
  }

  if (path == "tmrGameSpeed.Interval") {
    line.ExpectWords(3);
    P.frmGame.tmrGameSpeed.Interval(static_cast<std::int32_t>(headless::ParseInteger(
        line, line.words[2], std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())));
    return;
  }
  if (path == "tmrGameSpeed.Enabled") {
    line.ExpectWords(3);
    P.frmGame.tmrGameSpeed.Enabled(ParseFlag(line));
    return;
  }

  // Without a dot, substr up to npos gives the whole path as the object, and the empty property
  // matches nothing further down.
  const std::size_t dot = path.find('.');
  const std::string_view object = path.substr(0, dot);
  const std::string_view prop = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
  if (object == "Ball" && SetBoxProperty(P.frmGame.Ball, prop, line)) return;
  if (object == "Bat" && SetBoxProperty(P.frmGame.Bat, prop, line)) return;
  if (object.starts_with("Bricks(") && object.ends_with(")")) {
    // Drops the 7 characters of "Bricks(" and the closing bracket: "Bricks(12)" is 10 long, so
    // this is substr(7, 2), "12". The two tests above make sure of at least 8 characters, so the
    // length cannot wrap below zero.
    const std::string_view index = object.substr(7, object.size() - 8);
    const auto i = headless::ParseInteger(line, index, 0, frmGame::kBrickCount - 1);
    forms::Shape& brick = P.frmGame.Bricks(static_cast<int>(i));
    if (SetBoxProperty(brick, prop, line)) return;
    if (prop == "Visible") {
      line.ExpectWords(3);
      brick.Visible = ParseFlag(line);
      return;
    }
    if (prop == "FillStyle") {
      line.ExpectWords(3);
      brick.FillStyle = static_cast<int>(headless::ParseInteger(line, line.words[2], 0, 7));
      return;
    }
  }
  // Also reached for a known object with a property it does not have, such as "Bat.Visible".
  line.Fail("unknown name '" + std::string(path) + "'");
}

void GameState::Dump(std::ostream& out) { out << DumpLine(P); }
