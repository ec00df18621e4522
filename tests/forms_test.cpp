// The runtime rules every implementation shares: loading, modal display,
// unloading and the end of the program.
#include "platform/forms.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "game/program.h"

namespace {

// A runtime that records what it is asked to do and, in each modal loop,
// runs the next of the actions the test queued.
class RecordingRuntime : public forms::Runtime {
 public:
  std::vector<std::string> log;
  std::deque<std::function<void(forms::Form&)>> actions;
  int timer_changes = 0;

  int Second() override { return 0; }

 protected:
  void OnShow(forms::Form& f) override { log.push_back("show " + f.Design.Name); }
  void OnUnload(forms::Form& f) override { log.push_back("unload " + f.Design.Name); }
  void ModalLoop(forms::Form& f) override {
    log.push_back("loop " + f.Design.Name);
    while (f.Loaded() && !Ending()) {
      ASSERT_FALSE(actions.empty()) << "no action left for " << f.Design.Name;
      auto next = std::move(actions.front());
      actions.pop_front();
      next(f);
    }
    log.push_back("return " + f.Design.Name);
  }
  void MainLoop() override {
    log.push_back("main loop");
    while (!Ending()) {
      ASSERT_FALSE(actions.empty()) << "no action left for the main loop";
      auto next = std::move(actions.front());
      actions.pop_front();
      next(*StartupForm());
    }
  }
  void TimerChanged(forms::Timer&) override { ++timer_changes; }

 public:
  void Click(forms::Form& f, const std::string& button) {
    DeliverClick(static_cast<forms::CommandButton&>(*f.FindControl(button)));
  }
  void Close(forms::Form& f) { DeliverClose(f); }
  void Key(int code) { DeliverKeyDown(code, 0); }
  void Tick(forms::Timer& t) { DeliverTimer(t); }
};

// A small window pair: a start-up form that opens a dialog from its load.
struct Dialog : forms::Form {
  explicit Dialog(forms::Runtime& rt) : Form(rt, {.Name = "dlg", .Caption = "Design"}) {}
  int loads = 0, unloads = 0;
  bool refuse_close = false;
  void Form_Load() override { ++loads; }
  void Form_Unload(vb::Int16& Cancel) override {
    ++unloads;
    if (refuse_close) Cancel = vb::True;
  }
};

struct Main : forms::Form {
  Main(forms::Runtime& rt, Dialog& d) : Form(rt, {.Name = "main", .Caption = "Main"}), dialog(d) {}
  Dialog& dialog;
  std::vector<std::string> after_show;
  int keys = 0;
  void Form_Load() override {
    dialog.Show();
    after_show.push_back(Rt.Ending() ? "ended" : "running");
  }
  void Form_KeyDown(vb::Int16, vb::Int16) override { ++keys; }
};

}  // namespace

TEST(Forms, StartupLoadsBeforeShowingAndEndsWhenTheStartupFormUnloads) {
  RecordingRuntime rt;
  Dialog dlg(rt);
  Main main(rt, dlg);
  rt.actions.push_back([](forms::Form& f) { f.Unload(); });      // close the dialog
  rt.actions.push_back([&](forms::Form&) { rt.Close(main); });   // then the main window
  rt.Run(main);
  EXPECT_EQ(rt.log, (std::vector<std::string>{"show dlg", "loop dlg", "unload dlg", "return dlg", "show main",
                                              "main loop", "unload main"}));
  EXPECT_TRUE(rt.Ending());
  EXPECT_FALSE(main.Loaded());
}

TEST(Forms, UnloadingTheStartupFormFromANestedLoopUnloadsEverythingAndEveryLoopReturns) {
  RecordingRuntime rt;
  Dialog dlg(rt);
  Main main(rt, dlg);
  rt.actions.push_back([&](forms::Form&) { main.Unload(); });  // from inside the dialog's loop
  rt.Run(main);
  EXPECT_EQ(main.after_show, std::vector<std::string>{"ended"});
  EXPECT_FALSE(dlg.Loaded());
  EXPECT_EQ(dlg.unloads, 1);
  EXPECT_TRUE(rt.OpenModals().empty());
  // Nothing shows after the end: the main window never appears.
  EXPECT_EQ(std::count(rt.log.begin(), rt.log.end(), "show main"), 0);
  // A later Show returns at once without loading.
  dlg.Show();
  EXPECT_FALSE(dlg.Loaded());
  EXPECT_EQ(dlg.loads, 1);
}

TEST(Forms, CaptionAccessLoadsWithoutShowingAndLoadingRestoresTheDesign) {
  RecordingRuntime rt;
  Dialog dlg(rt);
  EXPECT_EQ(dlg.Caption(), "Design");
  EXPECT_TRUE(dlg.Loaded());
  EXPECT_EQ(dlg.loads, 1);
  dlg.Caption("Changed");
  EXPECT_TRUE(rt.log.empty());  // nothing was shown
  dlg.Unload();
  EXPECT_EQ(dlg.CurrentCaption(), "Changed");  // kept while unloaded...
  EXPECT_EQ(dlg.Caption(), "Design");          // ...and a new load starts afresh
  EXPECT_EQ(dlg.loads, 2);
  dlg.Unload();
  dlg.Unload();  // unloading an unloaded form does nothing
  EXPECT_EQ(dlg.unloads, 2);
}

TEST(Forms, ACancelledUnloadKeepsTheFormOpen) {
  RecordingRuntime rt;
  Dialog dlg(rt);
  Main main(rt, dlg);
  dlg.refuse_close = true;
  rt.actions.push_back([&](forms::Form& f) { rt.Close(f); });  // refused
  rt.actions.push_back([&](forms::Form&) {
    EXPECT_TRUE(dlg.Loaded());
    dlg.refuse_close = false;
    rt.Close(dlg);
  });
  rt.actions.push_back([&](forms::Form&) { rt.Close(main); });
  rt.Run(main);
  EXPECT_EQ(dlg.unloads, 2);
}

TEST(Forms, InputGoesOnlyToTheInnermostWindow) {
  RecordingRuntime rt;
  Dialog dlg(rt);
  Main main(rt, dlg);
  rt.actions.push_back([&](forms::Form& f) {
    rt.Key(39);       // swallowed by the dialog
    rt.Close(main);   // the main window takes no input under a modal window
    EXPECT_TRUE(main.Loaded());
    f.Unload();
  });
  rt.actions.push_back([&](forms::Form&) {
    rt.Key(39);
    rt.Close(main);
  });
  rt.Run(main);
  EXPECT_EQ(main.keys, 1);
}

TEST(Forms, ShowingAFormThatIsAlreadyShownModallyIsAFatalError) {
  RecordingRuntime rt;
  Dialog dlg(rt);
  Main main(rt, dlg);
  rt.actions.push_back([&](forms::Form& f) { f.Show(); });
  EXPECT_THROW(rt.Run(main), vb::Error);
}

TEST(Forms, ControlArrayIndexOutsideIsAFatalError) {
  forms::NullRuntime rt;
  Program p(rt);
  EXPECT_NO_THROW(p.frmGame.Bricks(19));
  EXPECT_THROW(p.frmGame.Bricks(20), vb::Error);
  EXPECT_THROW(p.frmGame.Bricks(-1), vb::Error);
}

TEST(Forms, TextBoxRefusesCharactersBeyondItsMaximum) {
  forms::NullRuntime rt;
  Program p(rt);
  forms::TextBox& box = p.frmNewHiscore.NewHiScore;
  box.Type("abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(box.Text, "abcdefghijklmnopqrst");
  // Characters, not bytes: twenty-one two-byte letters keep twenty.
  std::string umlauts;
  for (int i = 0; i < 21; ++i) umlauts += "\xC3\xA4";
  box.Type(umlauts);
  EXPECT_EQ(box.Text, umlauts.substr(0, 40));
  box.Type("  Ann  ");
  EXPECT_EQ(box.Text, "  Ann  ");
}

TEST(Forms, TimerWritesReachTheRuntimeAtOnce) {
  RecordingRuntime rt;
  Program p(rt);
  forms::Timer& t = p.frmGame.tmrGameSpeed;
  const int before = rt.timer_changes;
  t.Interval(58);
  t.Enabled(vb::False);
  EXPECT_EQ(rt.timer_changes, before + 2);
  t.Enabled(1);  // any non-zero value means on
  EXPECT_EQ(t.Enabled(), vb::True);
}

TEST(Forms, TheGameShowsTheMenuFirstAndTheGameWindowOnlyAfterGo) {
  for (const char* ending : {"CmdQuit", "close box"}) {
    RecordingRuntime rt;
    Program p(rt);
    rt.actions.push_back([&](forms::Form& menu) {
      if (std::string(ending) == "close box") rt.Close(menu);
      else rt.Click(menu, ending);
    });
    p.Run();
    EXPECT_EQ(rt.log.front(), "show frmMenu") << ending;
    EXPECT_EQ(std::count(rt.log.begin(), rt.log.end(), "show frmGame"), 0) << ending;
    EXPECT_TRUE(rt.Ending()) << ending;
  }
  RecordingRuntime rt;
  Program p(rt);
  rt.actions.push_back([&](forms::Form& menu) { rt.Click(menu, "cmdGo"); });
  rt.actions.push_back([&](forms::Form&) { rt.Close(p.frmGame); });
  p.Run();
  EXPECT_EQ(rt.log, (std::vector<std::string>{"show frmMenu", "loop frmMenu", "unload frmMenu", "return frmMenu",
                                              "show frmGame", "main loop", "unload frmGame"}));
}

TEST(Forms, NullRuntimeRunsTheGameToItsEnd) {
  forms::NullRuntime rt;
  Program p(rt);
  p.Run();  // the menu is closed by its close box at once: the program ends
  EXPECT_TRUE(rt.Ending());
  EXPECT_EQ(p.QuitGame, vb::True);
  EXPECT_FALSE(p.frmGame.Loaded());
}
