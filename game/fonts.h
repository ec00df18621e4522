// The fonts the game's windows are declared with, as the forms name them
// (each runtime turns them into faces and sizes of its own).
#pragma once

#include "platform/forms.h"

namespace fonts {

inline const forms::Font kDialogFont{};  // the window system's standard dialog font
inline const forms::Font kSystemBold{"System", 19.5, 700};

}  // namespace fonts
