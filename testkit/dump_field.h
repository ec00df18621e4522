// Reading the dump line (script/dump_line.h) back: one field by its key.
#pragma once

#include <string>

namespace testkit {

// The raw JSON text of `key` in a dump line ("20", "\"Pim Q\"", "[...]"), or
// "<missing key>".
std::string DumpField(const std::string& dump, const std::string& key);

}  // namespace testkit
