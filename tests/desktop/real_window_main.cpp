// The real-window tests start their own X server (Xvfb) and window manager
// (openbox); both run in a package build's chroot as anywhere else. Where
// they cannot be started (not installed, or no room to run them), every test
// that needs them is skipped with the reason; in CI (CI=true) that is a
// failure instead.
#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "testkit/x/x_session.h"
#include "tests/desktop/no_x_server.h"

namespace {

// The suites here that need no X server: the program started with no
// display, and the reading of valgrind's log. Any other filter (the whole
// binary included) needs one.
bool NeedsXServer(const std::string& filter) {
  for (const char* suite : {"NoDisplay.", "MemcheckLog."})
    if (filter.rfind(suite, 0) == 0) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!GTEST_FLAG_GET(list_tests) && NeedsXServer(GTEST_FLAG_GET(filter))) {
    try {
      XSession probe;
    } catch (const std::exception& e) {
      return NoXServer(e);
    }
  }
  return RUN_ALL_TESTS();
}
