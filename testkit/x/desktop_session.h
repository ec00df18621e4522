// A short session of the desktop game on its real windows, played with X
// input by a test: Go!, a few dozen ticks with the bat pushed right and left,
// P and Continue..., a few more ticks, then the game window's close box.
// For the tests that take one down with quorrel-record and play it again.
#pragma once

#include <string>

#include "testkit/x/x_session.h"

namespace testkit {

// Plays the session on `program` (started on `x`), waiting for the lines
// it takes down in `expected_file` (OUT.expected) to go on; returns the
// program's exit status, or -1 with `failure` set when a step did not come.
int PlayShortDesktopSession(XSession& x, Child& program, const std::string& expected_file, std::string& failure);

}  // namespace testkit
