// Writing scenario scripts: one function per command, each giving the whole
// line, newline included, in the form quorrel-script reads. For programs that
// make scripts up or take them down: the play bot, the random sessions, the
// recorder of the desktop game.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace script::line {

std::string Tick(std::int64_t n = 1);
std::string Key(int code);
std::string Click(std::string_view button);
std::string Close(std::string_view form);
// Throws std::invalid_argument for a text that no line can carry.
std::string Text(std::string_view box, std::string_view text);
std::string Clock(int second);
// A value that is a text (`set HighScoreName ...`) must be one a line can carry.
std::string Set(std::string_view path, std::string_view value);
std::string Dump();
// `# text`; a line break in `text` becomes a blank.
std::string Comment(std::string_view text);

// Whether `text`, put at the end of a line, reads back unchanged: UTF-8
// with no NUL and no line break, not ending in a carriage return (which a
// reader drops), and short enough for the longest line a reader takes.
bool CanCarry(std::string_view text);

}  // namespace script::line
