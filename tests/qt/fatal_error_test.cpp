// A fatal error of the program on the Qt runtime: a message box with its
// text, then the end of the process.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "platform/qt/form_window.h"
#include "platform/qt/qt_runtime.h"
#include "testkit/bomb_form.h"

namespace {

void ClickBombThenAnswerTheErrorBox() {
  qtrt::QtRuntime rt;
  testkit::BombForm bomb(rt);
  QTimer poll;
  poll.setInterval(1);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      std::fprintf(stderr, "box: %s [%s]\n", qPrintable(box->text()),
                   box->icon() == QMessageBox::Critical ? "critical" : "other");
      box->button(QMessageBox::Ok)->click();
    } else if (rt.WindowOf(bomb) != nullptr && rt.WindowOf(bomb)->isVisible()) {
      static bool fired = false;
      if (!fired) {
        fired = true;
        QTimer::singleShot(0, [&] { QTest::mouseClick(rt.WindowOf(bomb)->ControlWidget("Fire"), Qt::LeftButton); });
      }
    }
  });
  poll.start();
  std::exit(rt.Exec([&] { rt.Run(bomb); }) + 100);  // not reached: the error ends the process
}

TEST(FatalErrorDeathTest, ShowsTheMessageThenEndsWithStatusOne) {
  EXPECT_EXIT(ClickBombThenAnswerTheErrorBox(), ::testing::ExitedWithCode(qtrt::QtRuntime::kFatalExitStatus),
              "box: Overflow \\[critical\\]");
}

}  // namespace
