// The conformance suite of the runtimes with windows: cases written once on
// RuntimeDriver, each played on a fresh run that the adapter's factory makes.
//
//   Closing  every closing in every phase of the closing table
//            (tests/closing_phases.h), reached with real input: the window
//            taking input does what the table says, every other closing
//            changes nothing (through the window system and past it); the
//            program then goes on, or ends with status 0 and every window
//            gone.
//   NameBox  the name box's cases (tests/name_box_cases.h), typed, pasted
//            and committed.
//   Screen   at every phase of the table, each window on the screen shows
//            what a full repaint of the state draws, and that agrees with
//            the probes of the state (probes.h).
//
// An adapter's test program links the suite and sets its factory before the
// tests run:
//
//   conformance::SetDriverFactory([] { return std::make_unique<MyDriver>(); });
#pragma once

#include "tests/runtime/runtime_driver.h"

namespace conformance {

void SetDriverFactory(DriverFactory make);

}  // namespace conformance
