// Texts between the forms (UTF-8) and the Win32 API (UTF-16 in wchar_t).
#pragma once

#include <string>
#include <string_view>

#include "platform/text_limit.h"

namespace win32rt {

inline std::wstring Wide(std::string_view utf8) {
  const std::u16string units = forms::text::ToUtf16(utf8);
  return std::wstring(units.begin(), units.end());
}

inline std::u16string Units(std::wstring_view wide) { return std::u16string(wide.begin(), wide.end()); }

inline std::string Utf8(std::wstring_view wide) { return forms::text::ToUtf8(Units(wide)); }

}  // namespace win32rt
