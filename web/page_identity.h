// Who the program is, as the page's windows show it.
#pragma once

#include "platform/web/web_runtime.h"

namespace web {

inline webrt::ProgramIdentity PageIdentity() { return {.IconUrl = "quorrel.svg"}; }

}  // namespace web
