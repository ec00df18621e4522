/*
 * Splits a script with headless::ScriptReader and copies each command line into strings of its
 * own, so the result outlives the reader. ScriptWords and ScriptTurns both start from
 * ReadScriptLines and so share its treatment of comments, blank lines and errors.
 */
#include "testkit/script_lines.h"

#include <utility>

#include "script/script_reader.h"

namespace testkit {

std::vector<ScriptLine> ReadScriptLines(std::string_view script) {
  headless::ViewSource source(script);
  headless::ScriptReader reader(source);
  std::vector<ScriptLine> lines;
  while (const headless::Line* l = reader.Next()) {
    ScriptLine line{std::string(l->text), {}, {}};
    for (std::size_t i = 0; i < l->words.size(); ++i) {
      line.words.emplace_back(l->words[i]);
      line.rest_after.emplace_back(l->RestAfterWord(i));
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::string> ScriptWords(std::string_view line) {
  const std::vector<ScriptLine> lines = ReadScriptLines(line);
  // Empty for a blank line or a comment; of several command lines only the first counts.
  return lines.empty() ? std::vector<std::string>{} : lines.front().words;
}

// The commands click, set, key, tick, tick give four turns: [click], [set, key], [tick], [tick].
std::vector<std::vector<ScriptLine>> ScriptTurns(std::string_view script) {
  std::vector<std::vector<ScriptLine>> turns;
  bool open_turn = false;
  for (ScriptLine& line : ReadScriptLines(script)) {
    if (line.words[0] == "tick") {
      open_turn = false;
      turns.push_back({std::move(line)});
      continue;
    }
    if (!open_turn) turns.emplace_back();
    // Read before the move below, which takes the words away.
    open_turn = line.words[0] != "click";
    turns.back().push_back(std::move(line));
  }
  return turns;
}

}  // namespace testkit
