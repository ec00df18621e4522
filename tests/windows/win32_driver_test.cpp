// The conformance driver's own promise on the Win32 runtime under Wine: the
// read-back of a window paints nothing, so that a window left unrepainted is
// seen as it is; a capture does the paints the runtime asked for first; and
// RepaintAll paints the window afresh from the forms.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>

#include "tests/runtime/step_queue.h"
#include "tests/windows/win32_driver.h"

namespace {

TEST(Win32Driver, ReadsBackWhatTheWindowHoldsAndRepaintsAfresh) {
  win32test::Win32Driver d;
  Program& p = d.Game();
  conformance::StepQueue steps(d, [&] { p.frmGame.Unload(); });
  steps.When("the menu", [&] { return d.Shown(p.frmMenu) && d.Runtime().InputForm() == &p.frmMenu; },
             [&] { EXPECT_TRUE(d.Click(p.frmMenu.cmdGo)); });
  steps.When("play", [&] { return d.Shown(p.frmGame) && d.Runtime().OpenModals().empty(); },
             [&] { d.Key(forms::key::P); });
  steps.When("the pause window", [&] { return d.Shown(p.frmGamePaused) && d.Runtime().InputForm() == &p.frmGamePaused; },
             [&] {
    const std::optional<conformance::Picture> shown = d.Capture(p.frmGame);
    ASSERT_TRUE(shown.has_value());
    const float left = p.frmGame.Ball.Left;
    // The ball moved with no event: nothing asks for a paint.
    p.frmGame.Ball.Left = left + 900;
    EXPECT_EQ(d.Capture(p.frmGame), shown) << "the capture painted the window afresh";
    // Its window invalidated: the read-back alone paints nothing, the capture
    // does the paint asked for.
    InvalidateRect(d.Window(p.frmGame), nullptr, FALSE);
    EXPECT_EQ(d.ReadBack(p.frmGame), shown) << "the read-back painted the window";
    const std::optional<conformance::Picture> moved = d.Capture(p.frmGame);
    ASSERT_TRUE(moved.has_value());
    EXPECT_NE(*moved, *shown) << "the capture left the paint asked for undone";
    p.frmGame.Ball.Left = left;
    EXPECT_EQ(d.Capture(p.frmGame), moved);
    d.RepaintAll(p.frmGame);
    EXPECT_EQ(d.ReadBack(p.frmGame), shown) << "the repaint with the ball back";
    EXPECT_TRUE(d.Click(p.frmGamePaused.Close));
  });
  steps.When("play again", [&] { return d.Runtime().OpenModals().empty(); },
             [&] { EXPECT_TRUE(d.CloseBox(p.frmGame)); });
  steps.Start();
  EXPECT_EQ(d.Exec([&] { p.Run(); }), 0);
  EXPECT_TRUE(steps.Done()) << "never got to: " << steps.Stuck();
}

}  // namespace
