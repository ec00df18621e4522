// How a program that plays the desktop game starts on the Qt runtime: quorrel
// itself, and quorrel-record, which must be the same program to the window
// system and to the player. Both call StartApplication once, before anything
// else that needs the display, and make their runtime with GameIdentity.
#pragma once

#include <QApplication>
#include <memory>

#include "platform/qt/qt_runtime.h"

namespace desktop {

// The exit status when there is nowhere to show the game.
inline constexpr int kNoDisplayExitStatus = 1;

// Sets the environment that the toolkit reads as it starts (no session bus
// to start, no shared-memory repaints, the platform of a Wayland session),
// opens the display with the toolkit's options in argc/argv (which it takes
// out of them), and gives the application the game's name, desktop entry and
// dialog font. `program` begins the one line that says why the game cannot
// be shown, in place of the toolkit's messages: when no display can be
// opened (naming what was tried) the process ends there with
// kNoDisplayExitStatus; when the platform shows no windows (offscreen,
// minimal) or the screen has too few colours, nullptr is returned and the
// caller ends with that status.
std::unique_ptr<QApplication> StartApplication(int& argc, char** argv, const char* program);

// The game as its windows show it: the title of the error box and the icon.
qtrt::ProgramIdentity GameIdentity();

// The status to return from main once the program has ended, after whatever
// it must write is written. On Wayland the process ends here instead, with
// that status and its output flushed: QApplication's destructor can wait
// there forever (see startup.cpp).
int EndApplication(int status);

}  // namespace desktop
