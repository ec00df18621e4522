/*
 * Builds script lines as strings, joining a command and its argument through Words. Text and Set
 * first put their free text to CanCarry and throw instead of giving out a line that would read
 * back differently. Nothing is kept between calls, so they can come in any order.
 */
#include "script/script_writer.h"

#include <stdexcept>

#include "script/script_reader.h"

namespace script::line {

namespace {

// Room left in a line for the command and its other words.
constexpr std::size_t kRoomForCommand = 64;

std::string Words(std::string_view command, std::string_view rest) {
  std::string line(command);
  line += ' ';
  line += rest;
  line += '\n';
  return line;
}

}  // namespace

bool CanCarry(std::string_view text) {
  // The length 2 is spelled out because a view made from the bare literal would stop at its
  // leading NUL and search for nothing. back() needs the test for empty before it.
  return text.size() + kRoomForCommand <= headless::ScriptReader::kMaxLineBytes &&
         text.find_first_of(std::string_view("\0\n", 2)) == std::string_view::npos &&
         (text.empty() || text.back() != '\r') && headless::IsValidUtf8(text);
}

std::string Tick(std::int64_t n) { return n == 1 ? "tick\n" : Words("tick", std::to_string(n)); }

std::string Key(int code) { return Words("key", std::to_string(code)); }

std::string Click(std::string_view button) { return Words("click", button); }

std::string Close(std::string_view form) { return Words("close", form); }

std::string Text(std::string_view box, std::string_view text) {
  if (!CanCarry(text)) throw std::invalid_argument("a text no script line can carry");
  return Words("text " + std::string(box), text);
}

std::string Clock(int second) { return Words("clock", std::to_string(second)); }

std::string Set(std::string_view path, std::string_view value) {
  if (!CanCarry(value)) throw std::invalid_argument("a value no script line can carry");
  return Words("set " + std::string(path), value);
}

std::string Dump() { return "dump\n"; }

std::string Comment(std::string_view text) {
  std::string line = "# ";
  // A newline left in would end the comment and have the rest read as a command. CR LF becomes two
  // blanks.
  for (const char c : text) line += c == '\n' || c == '\r' ? ' ' : c;
  line += '\n';
  return line;
}

}  // namespace script::line
