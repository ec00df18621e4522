// The conformance suite of the runtimes with windows (tests/runtime/) on the
// Win32 runtime, each case on a fresh run of its own driver, under Wine.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include "tests/runtime/conformance.h"
#include "tests/windows/win32_driver.h"

namespace {

const bool kDriverSet = [] {
  conformance::SetDriverFactory([] { return std::make_unique<win32test::Win32Driver>(); });
  return true;
}();

// The suite's pictures and probes are in logical pixels, which are device
// pixels at 96 dpi only: the suite runs at that DPI.
TEST(Win32Conformance, RunsAtTheDpiWhereALogicalPixelIsADevicePixel) {
  ASSERT_TRUE(kDriverSet);
  EXPECT_EQ(GetDpiForSystem(), 96u);
}

}  // namespace
