// The game's icon: a white ball with grey shading and three pairs of motion
// lines trailing to its right, drawn on a 32 x 32 grid. Its one source is
// icons/quorrel.svg; the build renders it at the sizes of the hicolor theme
// and compiles those pictures into the program.
#pragma once

#include <QIcon>
#include <QImage>

namespace desktop {

// The icon at size x size pixels (16, 22, 24, 32, 48, 64, 128 or 256),
// transparent around the picture; a null image at any other size.
QImage IconImage(int size);
// The window icon, at the sizes a title bar or task switcher asks for.
QIcon WindowIcon();

}  // namespace desktop
