/*
 * Cuts the raw text of one value out of a dump line, scanning to the first comma or closing
 * bracket that lies outside strings and nested brackets.
 */
#include "testkit/dump_field.h"

#include <cstddef>

namespace testkit {

std::string DumpField(const std::string& dump, const std::string& key) {
  // The quotes keep "Score" from matching inside "HighScore" or "ScoreBar".
  const std::string tag = "\"" + key + "\":";
  const auto at = dump.find(tag);
  if (at == std::string::npos) return "<missing " + key + ">";
  std::size_t i = at + tag.size(), depth = 0;
  bool in_string = false;
  const std::size_t start = i;
  for (; i < dump.size(); ++i) {
    const char c = dump[i];
    if (in_string) {
      // Skips the escaped character, so that \" does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if (c == ']' || c == '}') {
      // This bracket closes the object around the value, which is how the last field ends.
      if (depth == 0) break;
      --depth;
    } else if (c == ',' && depth == 0) {
      break;
    }
  }
  return dump.substr(start, i - start);
}

}  // namespace testkit
