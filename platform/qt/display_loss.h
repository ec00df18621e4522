// The end of the program when its connection to the X server breaks (the
// server is killed or goes away). Qt's X11 platform then warns and calls
// exit(), and the exit handlers trip over the dead connection in Xlib, which
// prints lines of its own and calls exit() again while the first is still
// running. Instead the program ends at the first sign of the break, with one
// line and status 1, and runs no exit handler.
#pragma once

#include <QtGlobal>

class QString;

namespace qtrt {

// Call once, before the QApplication is made. Installs Xlib's I/O error
// handler and a Qt message handler in front of the current one, and ignores
// SIGPIPE, so that a write to the broken connection fails and is reported like
// any other sign of the break instead of killing the process by the signal.
// `program` begins the line.
void EndOnLostDisplay(const char* program);

// Ends the program as above if `message` is Qt's report of the break. For a
// message handler installed later that holds messages back instead of passing
// them on.
void EndIfLostDisplay(QtMsgType type, const QString& message);

// While the application starts: Qt's X11 platform asks the server a series
// of questions as it makes its connection, and when the server goes away
// between two of them it takes a missing reply for granted and crashes
// (Qt 6.4, in QXcbBasicConnection's constructor or in
// QXcbScreen::updateColorSpaceAndEdid). From WatchDisplayWhileStarting until
// EndWatchingDisplay, a crash while the X display `display_name` (nullptr:
// DISPLAY) is gone ends the program as above, with the line and status 1;
// any other crash stays a crash. Does nothing where that display cannot be
// opened, which Qt then reports as ever.
void WatchDisplayWhileStarting(const char* display_name);
void EndWatchingDisplay();

}  // namespace qtrt
