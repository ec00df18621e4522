/*
 * Carries out `set` by offering the path to the rows of the state table until one takes it, and
 * `dump` by printing DumpLine. SetRow matches by Kind: box and brick paths have a property after
 * the row's path, while the others must equal it. False from SetRow or its helpers means that the
 * path is not theirs and the search goes on; a wrong number of words is left to ExpectWords, after
 * the name has matched.
 */
#include "script/state_commands.h"

#include <cstdint>
#include <limits>
#include <string>

#include "script/dump_line.h"
#include "script/state_table.h"

using headless::Line;
using state::Kind;

namespace {

// Reads words[2] unchecked, so ExpectWords(3) must come first; ParseFlag relies on the same.
vb::Int16 ParseInt16(const Line& line) {
  return static_cast<int>(headless::ParseInteger(line, line.words[2], vb::Int16::kMin, vb::Int16::kMax));
}

vb::Int16 ParseFlag(const Line& line) {
  return static_cast<int>(headless::ParseInteger(line, line.words[2], -1, 0));
}

// Left, Top, Width or Height of a shape; false when `prop` is none of them.
bool SetBoxProperty(forms::Shape& s, std::string_view prop, const Line& line) {
  vb::Single* field = prop == "Left"     ? &s.Left
                      : prop == "Top"    ? &s.Top
                      : prop == "Width"  ? &s.Width
                      : prop == "Height" ? &s.Height
                                         : nullptr;
  // Returns before the word count is checked, so SetBrick can still try its own properties.
  if (field == nullptr) return false;
  line.ExpectWords(3);
  *field = headless::ParseDecimal(line, line.words[2]);
  return true;
}

// `set ROW(i).prop VALUE` for the brick array of `row`; false when the path
// is not of that form or names no property of a brick.
bool SetBrick(const state::Row& row, const state::Target& t, std::string_view path, const Line& line) {
  const std::size_t dot = path.find('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view object = path.substr(0, dot), prop = path.substr(dot + 1);
  // The 2 stands for the two brackets. It makes sure that the character after the row's path
  // exists and that the length of the index below cannot wrap below zero.
  if (!object.starts_with(row.path) || object.size() < row.path.size() + 2 || object[row.path.size()] != '(' ||
      object.back() != ')')
    return false;
  // For the row path "Bricks" and the object "Bricks(12)" this is substr(7, 10 - 6 - 2), which
  // gives "12".
  const std::string_view index = object.substr(row.path.size() + 1, object.size() - row.path.size() - 2);
  // The limits passed are those of the array, since the result is used directly as its index.
  forms::Shape& brick = (*t.bricks)(static_cast<int>(headless::ParseInteger(line, index, 0, frmGameForm::kBrickCount - 1)));
  if (SetBoxProperty(brick, prop, line)) return true;
  if (prop == "Visible") {
    line.ExpectWords(3);
    brick.Visible = ParseFlag(line);
    return true;
  }
  if (prop == "FillStyle") {
    line.ExpectWords(3);
    brick.FillStyle = static_cast<int>(headless::ParseInteger(line, line.words[2], 0, 7));
    return true;
  }
  return false;
}

// Sets the value of `row` that `path` names; false when it names none.
bool SetRow(const state::Row& row, Program& P, std::string_view path, const Line& line) {
  switch (row.kind) {
    case Kind::Box:
      // Asking for the dot keeps a row from taking a longer name: "BatDX" starts with "Bat" but
      // has a D where the dot must be. The size is compared first so that there is a character to
      // look at.
      return path.size() > row.path.size() && path.starts_with(row.path) && path[row.path.size()] == '.' &&
             SetBoxProperty(*row.of(P).shape, path.substr(row.path.size() + 1), line);
    case Kind::Bricks:
      return SetBrick(row, row.of(P), path, line);
    default:
      break;
  }
  if (path != row.path) return false;
  const state::Target t = row.of(P);
  // A text may hold several words, so it is taken before the check for exactly three.
  if (row.kind == Kind::Text) {
    *t.text = std::string(line.RestAfterWord(1));
    return true;
  }
  line.ExpectWords(3);
  switch (row.kind) {
    case Kind::Int16:
      *t.int16 = ParseInt16(line);
      return true;
    case Kind::Interval:
      t.timer->Interval(static_cast<std::int32_t>(headless::ParseInteger(
          line, line.words[2], std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())));
      return true;
    case Kind::Enabled:
      t.timer->Enabled(ParseFlag(line));
      return true;
    // Left for the read-only kinds; their rows have an empty path, which Set skips.
    default:
      return false;
  }
}

}  // namespace

void StateCommands::Set(const Line& line) {
  // Checked before words[1] is read, as a bare `set` has no second word.
  if (line.words.size() < 2) line.ExpectWords(3);
  const std::string_view path = line.words[1];
  // Rows with an empty path are passed over, so naming a read-only value ends in the same failure
  // as a name that does not exist.
  for (const state::Row& row : state::Rows())
    if (!row.path.empty() && SetRow(row, P, path, line)) return;
  line.Fail("unknown name '" + std::string(path) + "'");
}

void StateCommands::Dump(std::ostream& out) { out << DumpLine(P); }
