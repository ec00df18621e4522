// The conformance suite (tests/runtime/conformance.h) on the Qt runtime on the
// offscreen platform: every case on a fresh QtRuntime and Program.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "platform/qt/look.h"
#include "tests/qt/qt_driver.h"
#include "tests/runtime/conformance.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QApplication::setFont(qtrt::ToQFont(forms::Font{}));
  conformance::SetDriverFactory([] { return std::make_unique<QtDriver>(); });
  return RUN_ALL_TESTS();
}
