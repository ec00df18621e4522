// What a test program of real windows does when no X server with its window
// manager can be started (not installed, or no room to run them): its tests
// are skipped with the reason, and in CI (CI=true) they fail instead.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

inline constexpr int kSkippedStatus = 77;  // the tests' SKIP_RETURN_CODE

// Says why, and gives the program's exit status.
inline int NoXServer(const std::exception& e) {
  const char* ci = std::getenv("CI");
  if (ci != nullptr && std::strcmp(ci, "true") == 0) {
    std::printf("no X server can be started here (%s), and CI=true: failing\n", e.what());
    return 1;
  }
  std::printf("skipped: no X server can be started here (%s)\n", e.what());
  return kSkippedStatus;
}
