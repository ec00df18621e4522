// The runtime rules every implementation shares: loading, modal display,
// unloading and the end of the program.
#include "platform/forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "logging_runtime.h"
#include "typing_forms.h"

namespace {

using logging::LoggingRuntime;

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

// A form with a control array, a text box and a timer of its own.
struct Board : forms::Form {
  explicit Board(forms::Runtime& rt)
      : Form(rt, {.Name = "board", .Caption = "Board"}),
        Lamps([this](int i) {
          return forms::Shape(*this, "Lamps", forms::Shape::Figure::Oval, {i * 100.0, 0, 90, 90},
                              forms::Shape::kSolid);
        }),
        Name(*this, "Name", {0, 100, 900, 285}, "", 5),
        Clock(*this, "Clock", 60, vb::True) {}
  forms::ControlArray<forms::Shape, 3> Lamps;
  forms::TextBox Name;
  forms::Timer Clock;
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
  LoggingRuntime rt;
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
  LoggingRuntime rt;
  Dialog dlg(rt);
  Main main(rt, dlg);
  rt.actions.push_back([&](forms::Form&) { main.Unload(); });  // from inside the dialog's loop
  rt.Run(main);
  // The Form_Load that waited in Show never goes on: no code runs after the end.
  EXPECT_TRUE(main.after_show.empty());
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
  LoggingRuntime rt;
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
  LoggingRuntime rt;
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
  LoggingRuntime rt;
  Dialog dlg(rt);
  Main main(rt, dlg);
  rt.actions.push_back([&](forms::Form& f) {
    rt.Key(forms::key::Right);  // swallowed by the dialog
    rt.Close(main);             // the main window takes no input under a modal window
    EXPECT_TRUE(main.Loaded());
    f.Unload();
  });
  rt.actions.push_back([&](forms::Form&) {
    rt.Key(forms::key::Right);
    rt.Close(main);
  });
  rt.Run(main);
  EXPECT_EQ(main.keys, 1);
}

// Typing is input like keys and clicks: only the innermost window takes it,
// and nothing does once the program has ended.
TEST(Forms, TypingGoesOnlyIntoABoxOnTheInnermostWindow) {
  LoggingRuntime rt;
  typing::Dialog dlg(rt);
  typing::Owner owner(rt, dlg);
  rt.actions.push_back([&](forms::Form&) {  // the main loop
    rt.Type(dlg.Box, "early");   // its window is not loaded
    rt.Type(owner.Box, "owner");
    rt.Click(owner, "Open");
  });
  rt.actions.push_back([&](forms::Form&) {  // the dialog's loop
    rt.Type(owner.Box, "under");  // the owner is not the innermost now
    rt.Type(dlg.Box, "dialog");
    rt.Click(dlg, "Done");
  });
  rt.actions.push_back([&](forms::Form&) {
    rt.Type(owner.Box, "again");
    rt.Close(owner);
  });
  rt.Run(owner);
  EXPECT_EQ(owner.Box.Text, "again");
  EXPECT_EQ(dlg.Box.Text, "dialo");  // the box's five characters: typing still goes through TextBox::Type
  rt.Type(owner.Box, "ended");
  EXPECT_EQ(owner.Box.Text, "again");
}

TEST(Forms, ShowingAFormThatIsAlreadyShownModallyIsAFatalError) {
  LoggingRuntime rt;
  Dialog dlg(rt);
  Main main(rt, dlg);
  rt.actions.push_back([&](forms::Form& f) { f.Show(); });
  EXPECT_THROW(rt.Run(main), vb::Error);
}


namespace {

// A form with one button and one timer whose handlers the test sets.
struct Panel : forms::Form {
  Panel(forms::Runtime& rt, const std::string& name)
      : Form(rt, {.Name = name, .Caption = name}),
        button(*this, "cmdOk", {0, 0, 100, 100}, "Ok", {}),
        caption(*this, "lblInfo", {0, 0, 100, 100}, "", forms::Label::Align::Left, {}, forms::kBlack, false),
        timer(*this, "tmr", 10, vb::True) {}
  forms::CommandButton button;
  forms::Label caption;
  forms::Timer timer;
};

}  // namespace

// The program ends while two ticks wait in modal windows, as when a tick's
// game over opens a dialog, a second tick inside it opens the menu, and the
// menu quits: neither tick resumes after its Show, each event's delivery
// returns normally, and every loop returns.
TEST(Forms, AnEndInsideNestedModalWindowsResumesNoCallerOfShow) {
  LoggingRuntime rt;
  Panel main(rt, "main"), dlg(rt, "dlg"), inner(rt, "inner");
  std::vector<std::string> ran;
  int depth = 0;
  main.timer.Tick = [&] {
    const int me = ++depth;
    ran.push_back("tick " + std::to_string(me));
    (me == 1 ? dlg : inner).Show();
    ran.push_back("tick " + std::to_string(me) + " after Show");
  };
  inner.button.Click = [&] {
    inner.Unload();
    main.Unload();
    ran.push_back("the handler that ended the program finishes");
  };
  rt.actions.push_back([&](forms::Form&) {  // the main loop
    rt.Tick(main.timer);
    ran.push_back("the first tick's delivery returned");
  });
  rt.actions.push_back([&](forms::Form&) {  // dlg's loop
    rt.Tick(main.timer);
    ran.push_back("the second tick's delivery returned");
  });
  rt.actions.push_back([&](forms::Form&) { rt.Click(inner, "cmdOk"); });  // inner's loop
  EXPECT_NO_THROW(rt.Run(main));
  EXPECT_EQ(ran, (std::vector<std::string>{"tick 1", "tick 2", "the handler that ended the program finishes",
                                           "the second tick's delivery returned",
                                           "the first tick's delivery returned"}));
  EXPECT_TRUE(rt.actions.empty());
  EXPECT_TRUE(rt.Ending());
  EXPECT_TRUE(rt.OpenModals().empty());
  EXPECT_FALSE(dlg.Loaded());
  EXPECT_EQ(std::count(rt.log.begin(), rt.log.end(), "return inner"), 1);
  EXPECT_EQ(std::count(rt.log.begin(), rt.log.end(), "return dlg"), 1);
}

// A Show whose form's Form_Load ends the program does not return to its
// caller either.
TEST(Forms, AnEndInsideTheFormLoadOfAShownFormResumesNoCaller) {
  struct Ender : forms::Form {
    Ender(forms::Runtime& rt, forms::Form& victim) : Form(rt, {.Name = "ender", .Caption = "ender"}), victim(victim) {}
    forms::Form& victim;
    void Form_Load() override { victim.Unload(); }
  };
  struct Start : forms::Form {
    explicit Start(forms::Runtime& rt) : Form(rt, {.Name = "start", .Caption = "start"}) {}
    forms::Form* next = nullptr;
    bool resumed = false;
    void Form_Load() override {
      next->Show();
      resumed = true;
    }
  };
  LoggingRuntime rt;
  Start start(rt);
  Ender ender(rt, start);
  start.next = &ender;
  EXPECT_NO_THROW(rt.Run(start));
  EXPECT_FALSE(start.resumed);
  EXPECT_TRUE(rt.Ending());
  EXPECT_EQ(std::count(rt.log.begin(), rt.log.end(), "show ender"), 0);
}

TEST(Forms, ATimerFiresOnlyWhileItsFormIsLoadedItIsEnabledAndItsIntervalIsPositive) {
  struct Case {
    bool loaded;
    vb::Int16 enabled;
    std::int32_t interval;
    bool fires;
  } cases[] = {
      {true, vb::True, 1, true},      {true, vb::True, 60, true},   {true, vb::True, 2147483647, true},
      {true, vb::True, 0, false},     {true, vb::True, -1, false},  {true, vb::True, -2147483647 - 1, false},
      {true, vb::False, 60, false},   {false, vb::True, 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "loaded " << c.loaded << ", Enabled " << c.enabled.value() << ", Interval "
                                      << c.interval);
    LoggingRuntime rt;
    Panel p(rt, "p");
    int ticks = 0;
    p.timer.Tick = [&] { ++ticks; };
    if (c.loaded) p.Caption();  // loads it
    p.timer.Interval(c.interval);
    p.timer.Enabled(c.enabled);
    EXPECT_EQ(rt.TimerFires(p.timer), c.fires);
    rt.Tick(p.timer);
    EXPECT_EQ(ticks, c.fires ? 1 : 0);
  }
  // Nothing fires once the program has ended.
  LoggingRuntime rt;
  Panel p(rt, "p");
  rt.actions.push_back([&](forms::Form&) { rt.Close(p); });
  rt.Run(p);
  p.Caption();
  EXPECT_FALSE(rt.TimerFires(p.timer));
}

TEST(Forms, LoopsReturnWhenTheirFormIsUnloadedOrTheProgramHasEnded) {
  LoggingRuntime rt;
  Panel main(rt, "main"), dlg(rt, "dlg");
  main.Caption();
  EXPECT_TRUE(rt.LoopShouldReturn(&dlg));  // never loaded
  dlg.Caption();
  EXPECT_FALSE(rt.LoopShouldReturn(&dlg));
  EXPECT_FALSE(rt.LoopShouldReturn(nullptr));
  dlg.Unload();
  EXPECT_TRUE(rt.LoopShouldReturn(&dlg));
  EXPECT_FALSE(rt.LoopShouldReturn(nullptr));

  LoggingRuntime ended;
  Panel start(ended, "start"), other(ended, "other");
  ended.actions.push_back([&](forms::Form&) {
    other.Caption();
    EXPECT_FALSE(ended.LoopShouldReturn(&other));
    ended.Close(start);
  });
  ended.Run(start);
  EXPECT_TRUE(ended.LoopShouldReturn(nullptr));
  EXPECT_TRUE(ended.LoopShouldReturn(&start));
  other.Caption();  // nothing loads after the end
  EXPECT_TRUE(ended.LoopShouldReturn(&other));
}

TEST(Forms, FindButtonFindsOnlyCommandButtonsOfItsOwnForm) {
  LoggingRuntime rt;
  Panel a(rt, "a"), b(rt, "b");
  EXPECT_EQ(a.FindButton("cmdOk"), &a.button);
  EXPECT_EQ(b.FindButton("cmdOk"), &b.button);
  EXPECT_EQ(a.FindButton("lblInfo"), nullptr);  // a control, but not a button
  EXPECT_NE(a.FindControl("lblInfo"), nullptr);
  EXPECT_EQ(a.FindButton("cmdok"), nullptr);  // names are case-sensitive
  EXPECT_EQ(a.FindButton(""), nullptr);
}

TEST(Forms, ControlArrayIndexOutsideIsAFatalError) {
  forms::NullRuntime rt;
  Board board(rt);
  EXPECT_NO_THROW(board.Lamps(0));
  EXPECT_NO_THROW(board.Lamps(2));
  EXPECT_THROW(board.Lamps(3), vb::Error);
  EXPECT_THROW(board.Lamps(-1), vb::Error);
}

TEST(Forms, TextBoxKeepsItsMaximumOfCharactersNotBytes) {
  forms::NullRuntime rt;
  Board board(rt);
  struct Case {
    std::string typed, kept;
  };
  const Case cases[] = {
      {"abcdefgh", "abcde"},
      {"abcde", "abcde"},
      {"", ""},
      {" Ann  ", " Ann "},
      {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA9\xC3\xA8", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA9"},
      {"a\xF0\x9F\x99\x82" "bcde", "a\xF0\x9F\x99\x82" "bcd"},
  };
  for (const Case& c : cases) {
    board.Name.Type(c.typed);
    EXPECT_EQ(board.Name.Text, c.kept) << c.typed;
    EXPECT_EQ(forms::TextBox::FirstCharacters(c.typed, board.Name.MaxLength), c.kept) << c.typed;
  }
}

TEST(Forms, TimerWritesReachTheRuntimeAtOnce) {
  LoggingRuntime rt;
  Board board(rt);
  forms::Timer& t = board.Clock;
  const int before = rt.timer_changes;
  t.Interval(58);
  t.Enabled(vb::False);
  EXPECT_EQ(rt.timer_changes, before + 2);
  t.Enabled(1);  // any non-zero value means on
  EXPECT_EQ(t.Enabled(), vb::True);
}
