// The game's icon: a white ball with grey shading and three pairs of motion
// lines trailing to its right, drawn on a 32 x 32 grid. Its one source is
// icons/quorrel.svg, compiled into the program.
#pragma once

#include <QIcon>
#include <QImage>

namespace desktop {

// The icon drawn at size x size pixels, transparent around the picture.
QImage IconImage(int size);
// The window icon, at the sizes a title bar or task switcher asks for.
QIcon WindowIcon();

}  // namespace desktop
