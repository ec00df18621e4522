// Fonts the windows share.
#pragma once

#include "platform/forms.h"

namespace looks {

inline const forms::Font kDialogFont{};  // the window system's standard dialog font
inline const forms::Font kSystemBold{"System", 19.5, 700};

}  // namespace looks
