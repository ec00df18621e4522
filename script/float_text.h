// 32-bit floats to and from decimal text, exactly: a decimal is rounded once
// to its nearest float, and a float is written in the shortest text that
// reads back as the same float. Where the C++ library has the floating-point
// std::from_chars and std::to_chars these are used; elsewhere the exact
// versions in namespace `exact` stand in for them (they are built everywhere,
// so that they are tested against the library's).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace headless {

// The nearest float to `decimal`, written -?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?
// (the caller has checked that), rounded from the exact decimal, ties to
// even: nothing when that nearest float is infinite. A decimal nearer to 0
// than the smallest subnormal is 0 with its sign.
std::optional<float> NearestFloat(std::string_view decimal);

// Appends the shortest text that reads back as `v`, as std::to_chars(first,
// last, v) writes it: fixed notation unless scientific is shorter, the
// closest such text to `v` when several are as short.
void AppendFloatText(std::string& out, float v);

namespace exact {
// The same two on integer arithmetic alone.
std::optional<float> NearestFloat(std::string_view decimal);
void AppendFloatText(std::string& out, float v);
}  // namespace exact

}  // namespace headless
