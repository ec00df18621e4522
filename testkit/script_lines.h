// A script's command lines as quorrel-script's own reader splits them, for
// tests that play a script some other way (on real windows, say); and the
// lines of any text, such as a program's output.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace testkit {

// The lines of a text, without their newlines. (Inline: tests that link no
// test kit use it too.)
inline std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::istringstream in{std::string(text)};
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

struct ScriptLine {
  std::string text;                // without the newline
  std::vector<std::string> words;  // blank-separated
  // rest_after[i]: the rest of the line after word i and the blank that
  // follows it (a `text` line's text is rest_after[1]).
  std::vector<std::string> rest_after;
};

// Every line holding a command, comments and blank lines left out. A line
// the reader refuses throws headless::ScriptError.
std::vector<ScriptLine> ReadScriptLines(std::string_view script);
// One line's words.
std::vector<std::string> ScriptWords(std::string_view line);

// A script's command lines in the turns a runtime with windows plays them
// in: a `tick` line is a turn of its own; the lines between two of them run
// in one turn, and a `click` ends its turn, since the windows change behind
// it.
std::vector<std::vector<ScriptLine>> ScriptTurns(std::string_view script);

}  // namespace testkit
