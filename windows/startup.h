// What the Windows programs do before the game starts: answer --help and
// --version on the console they were started from, and say who they are.
#pragma once

#include <string_view>

#include "platform/win32/win32_runtime.h"

namespace windows_program {

// A GUI program has no console of its own: what it prints goes to the
// standard output it was given (a pipe, a file), else to the console of the
// process that started it, if any.
void Print(std::string_view text);

// `--help` prints `usage`, `--version` prints `version_line`: the exit
// status to end with (0, or 1 when the text could not be written). -1 for
// anything else.
int AnswerHelpOrVersion(int argc, char** argv, std::string_view usage, std::string_view version_line);

// An argument that is not one of the program's own (a file dropped on it,
// say): `message` and then `usage` printed as Print does, or, where there is
// nowhere to print them, in a message box. The exit status to end with, 2.
int RefuseArguments(std::string_view message, std::string_view usage);

// The name on the error box and the icon of the game window, from the
// program's resources.
win32rt::ProgramIdentity Identity();

}  // namespace windows_program
