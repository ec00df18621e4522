// The conformance driver's own promise on the Win32 runtime under Wine: a
// capture reads what the window holds and paints nothing, so that a window
// left unrepainted is seen as it is; RepaintAll paints it afresh from the
// forms.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "game/program.h"
#include "platform/win32/win32_runtime.h"
#include "tests/windows/win32_driver.h"

namespace {

TEST(Win32Driver, CaptureReadsWhatTheWindowHoldsRepaintAllPaintsAfresh) {
  win32rt::Win32Runtime rt;
  Program p{rt};
  win32test::Win32Driver d{rt};
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  std::deque<Step> steps;
  steps.push_back({[&] { return d.Shown(p.frmMenu) && rt.InputForm() == &p.frmMenu; },
                   [&] { EXPECT_TRUE(d.Click(p.frmMenu.cmdGo)); }});
  steps.push_back({[&] { return d.Shown(p.frmGame) && rt.OpenModals().empty(); }, [&] { d.Key(forms::key::P); }});
  steps.push_back({[&] { return d.Shown(p.frmGamePaused) && rt.InputForm() == &p.frmGamePaused; }, [&] {
    const std::optional<conformance::Picture> shown = d.Capture(p.frmGame);
    ASSERT_TRUE(shown.has_value());
    // The ball moved with no event, its window invalidated and not painted.
    const float left = p.frmGame.Ball.Left;
    p.frmGame.Ball.Left = left + 900;
    InvalidateRect(d.Window(p.frmGame), nullptr, FALSE);
    EXPECT_EQ(d.Capture(p.frmGame), shown) << "the capture painted the window";
    d.RepaintAll(p.frmGame);
    const std::optional<conformance::Picture> repainted = d.Capture(p.frmGame);
    ASSERT_TRUE(repainted.has_value());
    EXPECT_NE(*repainted, *shown) << "the repaint drew the ball where it was";
    p.frmGame.Ball.Left = left;
    d.RepaintAll(p.frmGame);
    EXPECT_EQ(d.Capture(p.frmGame), shown) << "the repaint with the ball back";
    EXPECT_TRUE(d.Click(p.frmGamePaused.Close));
  }});
  steps.push_back({[&] { return rt.OpenModals().empty(); }, [&] { EXPECT_TRUE(d.CloseBox(p.frmGame)); }});
  const std::int64_t start = d.NowMs();
  bool busy = false;
  d.StartPolling([&] {
    if (busy || steps.empty()) return;
    if (!steps.front().ready()) {
      if (d.NowMs() - start > 20'000) {
        ADD_FAILURE() << "stuck with " << steps.size() << " steps to go";
        steps.clear();
        d.Post([&] { p.frmGame.Unload(); });
      }
      return;
    }
    busy = true;
    d.Post([&, act = std::move(steps.front().act)] {
      busy = false;
      act();
    });
    steps.pop_front();
  });
  EXPECT_EQ(rt.Exec([&] { p.Run(); }), 0);
  d.StopPolling();
  EXPECT_TRUE(steps.empty());
}

}  // namespace
