// The Qt tests run on the offscreen platform, in one QApplication.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/qt/look.h"

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // QApplication keeps references to argc and argv, so they are static to outlive SetUp.
    static int argc = 1;
    static char name[] = "quorrel_qt_tests";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    QApplication::setFont(qtrt::ToQFont(forms::Font{}));
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  // The 0 keeps a platform already set in the environment; QApplication reads the variable when
  // SetUp constructs it.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  // A death test's child re-executes the binary instead of carrying on from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ::testing::AddGlobalTestEnvironment(new QtEnvironment);
  return RUN_ALL_TESTS();
}
