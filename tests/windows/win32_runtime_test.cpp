// The Win32 runtime held to the tables every runtime is held to: each phase
// of the closing table reached on the real windows (button clicks, keys and
// the name box as the window messages bring them, and the timer's own ticks),
// and there each close box and each button of the game tried the same way;
// and the name box's character rule with typed, pasted and committed input.
// Runs under Wine with an X server for the windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/headless/script_reader.h"
#include "platform/win32/form_window.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_runtime.h"
#include "script/dump_line.h"
#include "script/state_commands.h"
#include "testkit/dump_field.h"
#include "testkit/script_lines.h"
#include "tests/closing_phases.h"
#include "tests/name_box_cases.h"

namespace {

using namespace closing;

// Steps a test takes while the program runs its own loops: each waits until
// its condition holds, then acts in a message of its own, so that an act may
// open a modal window and the later steps still run from the nested loop.
class Driver {
 public:
  static constexpr DWORD kStepTimeoutMs = 20'000;
  static constexpr UINT kPollMs = USER_TIMER_MINIMUM;

  explicit Driver(std::function<void()> on_stuck) : on_stuck_(std::move(on_stuck)) {
    static const bool registered = [] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = &Driver::Proc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"QuorrelTestDriver";
      return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    hwnd_ = CreateWindowW(L"QuorrelTestDriver", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~Driver() { DestroyWindow(hwnd_); }

  Driver& When(std::string what, std::function<bool()> ready, std::function<void()> act = {}) {
    steps_.push_back({std::move(what), std::move(ready), std::move(act)});
    return *this;
  }
  Driver& Then(std::string what, std::function<void()> act) {
    return When(std::move(what), [] { return true; }, std::move(act));
  }
  void Start() {
    waited_ = GetTickCount64();
    SetTimer(hwnd_, 1, kPollMs, nullptr);
  }
  bool Done() const { return steps_.empty() && stuck_.empty(); }
  const std::string& Stuck() const { return stuck_; }

 private:
  struct Step {
    std::string what;
    std::function<bool()> ready;
    std::function<void()> act;
  };
  static constexpr UINT kActMessage = WM_APP + 7;

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<Driver*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self != nullptr && msg == WM_TIMER) {
      self->Poll();
      return 0;
    }
    if (self != nullptr && msg == kActMessage) {
      std::function<void()> act = std::move(self->act_);
      self->busy_ = false;  // the next step may run while this one waits in a modal loop
      act();
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }

  void Poll() {
    while (!steps_.empty() && !busy_) {
      if (!steps_.front().ready()) {
        if (GetTickCount64() - waited_ > kStepTimeoutMs) {
          stuck_ = steps_.front().what;
          steps_.clear();
          KillTimer(hwnd_, 1);
          on_stuck_();
        }
        return;
      }
      Step step = std::move(steps_.front());
      steps_.pop_front();
      waited_ = GetTickCount64();
      if (step.act) {
        busy_ = true;
        act_ = std::move(step.act);
        PostMessageW(hwnd_, kActMessage, 0, 0);
      }
    }
    if (steps_.empty()) KillTimer(hwnd_, 1);
  }

  HWND hwnd_;
  std::deque<Step> steps_;
  std::function<void()> act_;
  std::string stuck_;
  bool busy_ = false;
  ULONGLONG waited_ = 0;
  std::function<void()> on_stuck_;
};

// One run of the game on the Win32 runtime, with input given as the window
// messages bring it, each delivered at once.
class GameRun {
 public:
  GameRun() {
    rt.SetFatalHandler([](const std::string& message) {
      std::fprintf(stderr, "fatal error of the game: %s\n", message.c_str());
      std::fflush(stderr);
      std::_Exit(3);
    });
    const auto tick = p.frmGame.tmrGameSpeed.Tick;
    p.frmGame.tmrGameSpeed.Tick = [this, tick] {
      ++ticks;
      if (before_tick) before_tick();
      tick();
    };
  }

  std::string Dump() { return DumpLine(p); }
  static std::string Field(const std::string& dump, const std::string& key) { return testkit::DumpField(dump, key); }
  forms::Form* FormNamed(std::string_view name) {
    for (forms::Form* f : rt.AllForms())
      if (f->Design.Name == name) return f;
    return nullptr;
  }
  forms::Form* FormOfControl(std::string_view name) {
    for (forms::Form* f : rt.AllForms())
      if (f->FindControl(std::string(name)) != nullptr) return f;
    return nullptr;
  }
  HWND Window(const forms::Form& f) {
    win32rt::FormWindow* w = rt.WindowOf(f);
    return w == nullptr ? nullptr : w->Hwnd();
  }
  bool Shown(const forms::Form& f) {
    win32rt::FormWindow* w = rt.WindowOf(f);
    return w != nullptr && w->Visible();
  }
  HWND Control(const std::string& name) {
    forms::Form* f = FormOfControl(name);
    win32rt::FormWindow* w = f == nullptr ? nullptr : rt.WindowOf(*f);
    return w == nullptr ? nullptr : w->ControlWindow(name);
  }
  std::string Visible() {
    std::string names;
    for (forms::Form* f : rt.AllForms())
      if (Shown(*f)) names += f->Design.Name + " ";
    return names;
  }

  // --- input as the window messages bring it ---------------------------------------
  void Key(int vk) {
    SendMessageW(Window(p.frmGame), WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
    SendMessageW(Window(p.frmGame), WM_KEYUP, static_cast<WPARAM>(vk), 0xC0000001);
  }
  // A click on a button, as its window takes it; false when it has no window.
  bool Click(const std::string& name) {
    HWND b = Control(name);
    if (b == nullptr) return false;
    SendMessageW(b, BM_CLICK, 0, 0);
    return true;
  }
  // The close box: the system's close command to the window.
  bool CloseBox(forms::Form& f) {
    HWND w = Window(f);
    if (w == nullptr) return false;
    SendMessageW(w, WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
  }
  bool Closing(const std::string& action) {
    const auto words = testkit::ScriptWords(action);
    if (words[0] == "close") {
      forms::Form* f = FormNamed(words[1]);
      EXPECT_NE(f, nullptr) << action;
      return f != nullptr && CloseBox(*f);
    }
    return Click(words[1]);
  }
  // The same closing past the system's own checks: a close message straight
  // to the window, a click notification straight to its parent, as a late or
  // stray message would come. The runtime must refuse it.
  void ClosingPastTheSystem(const std::string& action) {
    const auto words = testkit::ScriptWords(action);
    if (words[0] == "close") {
      if (HWND w = Window(*FormNamed(words[1]))) SendMessageW(w, WM_CLOSE, 0, 0);
      return;
    }
    if (HWND b = Control(words[1]))
      SendMessageW(GetParent(b), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(b), BN_CLICKED), reinterpret_cast<LPARAM>(b));
  }
  // Typing into the name box as the keyboard does: select all, then one
  // character message for each UTF-16 unit.
  void TypeInto(const std::string& name, const std::string& text) {
    HWND edit = Control(name);
    ASSERT_NE(edit, nullptr) << name;
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    for (const wchar_t unit : win32rt::Wide(text)) SendMessageW(edit, WM_CHAR, unit, 1);
  }
  // A paste or an input method's commit: the whole text at once.
  void ReplaceIn(const std::string& name, const std::string& text) {
    HWND edit = Control(name);
    ASSERT_NE(edit, nullptr) << name;
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(win32rt::Wide(text).c_str()));
  }
  std::string EditText(const std::string& name) {
    HWND edit = Control(name);
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
    return win32rt::Utf8(text);
  }

  // --- the phase's script, on the real windows -------------------------------------
  // Lines between two waits for ticks run in one message, as they run between
  // two timer events in the headless runtime; a click ends the turn.
  void Reach(const Phase& ph) {
    std::vector<std::vector<testkit::ScriptLine>> turns;
    bool open_turn = false;
    for (const testkit::ScriptLine& line : testkit::ReadScriptLines(ph.script)) {
      if (line.words[0] == "tick") {
        open_turn = false;
        turns.push_back({line});
        continue;
      }
      if (!open_turn) turns.emplace_back();
      turns.back().push_back(line);
      open_turn = line.words[0] != "click";
    }
    for (const auto& turn : turns) {
      const std::vector<std::string>& first = turn.front().words;
      if (first[0] == "tick") {
        const int n = first.size() > 1 ? std::stoi(first[1]) : 1;
        auto armed = std::make_shared<bool>(false);
        drive.When(turn.front().text, [this, n, armed] {
          if (!*armed) due += n, *armed = true;
          return ticks >= due || p.frmGame.tmrGameSpeed.Enabled() == vb::False;
        });
        continue;
      }
      drive.When("ready for: " + turn.front().text, [this, first] { return ReadyFor(first); },
                 [this, turn] { RunTurn(turn); });
    }
    drive.When("the phase " + ph.name, [this, &ph] {
      const std::string dump = Dump();
      if (Field(dump, "Open") != ph.open || Field(dump, "InTick") != ph.in_tick) return false;
      for (const forms::Form* f : rt.OpenModals())
        if (!Shown(*f)) return false;
      return Shown(*rt.InputForm());
    });
  }

  bool ReadyFor(const std::vector<std::string>& words) {
    if (words[0] == "click" || words[0] == "text") {
      forms::Form* f = FormOfControl(words[1]);
      return f != nullptr && Shown(*f) && rt.InputForm() == f;
    }
    return Shown(p.frmGame) && rt.OpenModals().empty();
  }

  void RunTurn(const std::vector<testkit::ScriptLine>& turn) {
    due = ticks;
    for (const testkit::ScriptLine& line : turn) {
      const std::vector<std::string>& words = line.words;
      if (words[0] == "click") {
        EXPECT_TRUE(Click(words[1])) << line.text;
      } else if (words[0] == "key") {
        Key(std::stoi(words[1]));
      } else if (words[0] == "text") {
        TypeInto(words[1], line.rest_after[1]);
        EXPECT_EQ(EditText(words[1]), line.rest_after[1]);
      } else if (words[0] == "set") {
        headless::ViewSource source(line.text);
        headless::ScriptReader reader(source);
        state.Set(*reader.Next());
      } else {
        ADD_FAILURE() << "a line the Win32 run cannot play: " << line.text;
      }
    }
  }

  void NextTick(const std::string& what, std::function<void()> then = {}) {
    auto top = std::make_shared<double>();
    drive.Then("note the ball before: " + what, [this, top] { *top = p.frmGame.Ball.Top; });
    drive.When(what, [this, top] { return p.frmGame.Ball.Top != *top; }, std::move(then));
  }

  // --- after a closing that the window taking input accepts ------------------------
  void ExpectOutcome(const Allowed& a) {
    if (a.outcome == Outcome::Ends) {
      ends = true;
      return;
    }
    auto matched = std::make_shared<bool>(false);
    auto matches = [this, &a, matched] {
      if (*matched) return true;
      const std::string dump = Dump();
      for (const auto& [key, value] : a.fields)
        if (Field(dump, key) != value) return false;
      after = dump;
      return *matched = true;
    };
    drive.Then("watch the ticks", [this, matches] { before_tick = matches; });
    drive.When("the state the closing leads to", matches, [this] { before_tick = {}; });
    if (a.outcome == Outcome::Menu) {
      drive.Then("Go! in the new menu", [this] { EXPECT_TRUE(Click("cmdGo")); });
      drive.When("the menu has closed", [this] { return rt.OpenModals().empty() && p.frmGame.InTick == vb::False; });
    }
    NextTick("the ball moves on", [this] {
      EXPECT_EQ(Visible(), "frmGame ");
      EXPECT_EQ(p.frmGame.tmrGameSpeed.Enabled(), vb::True);
    });
    NextTick("and again");
    drive.Then("close the game window", [this] { EXPECT_TRUE(CloseBox(p.frmGame)); });
  }

  // Runs the program to its end; its exit status.
  int Run() {
    drive.Start();
    return rt.Exec([&] { p.Run(); });
  }
  void ExpectEndedCleanly(int status) {
    EXPECT_TRUE(drive.Done()) << "never got to: " << drive.Stuck() << "\nlast state: " << Dump();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(rt.Ending());
    EXPECT_TRUE(rt.OpenModals().empty());
    for (const forms::Form* f : rt.AllForms()) {
      EXPECT_FALSE(f->Loaded()) << f->Design.Name;
      EXPECT_FALSE(Shown(*f)) << f->Design.Name;
    }
  }

  win32rt::Win32Runtime rt;
  Program p{rt};
  Driver drive{[this] { p.frmGame.Unload(); }};
  StateCommands state{p};
  int ticks = 0;
  int due = 0;
  std::function<void()> before_tick;
  bool ends = false;
  std::string after;
};

class Win32Closing : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(Win32Closing, EndsCleanlyGoesOnOrChangesNothing) {
  const Case c = CaseOf(GetParam());
  const Phase& ph = c.phase;
  const std::string& closing = c.closing;
  const Allowed* allowed = c.allowed;
  SCOPED_TRACE(ph.name + ", " + closing);

  GameRun run;
  run.Reach(ph);
  if (allowed == nullptr) {
    run.drive.Then(closing + ", refused", [&] {
      const std::string before = run.Dump();
      const std::string visible = run.Visible();
      run.Closing(closing);
      EXPECT_EQ(run.Dump(), before) << "through the system";
      EXPECT_EQ(run.Visible(), visible) << "through the system";
      run.ClosingPastTheSystem(closing);
      EXPECT_EQ(run.Dump(), before) << "straight to the window";
      EXPECT_EQ(run.Visible(), visible) << "straight to the window";
      EXPECT_TRUE(run.p.frmGame.Loaded());
      EXPECT_FALSE(run.rt.Ending());
    });
    allowed = &ph.allowed.front();
  }
  run.drive.Then(allowed->action, [&] { EXPECT_TRUE(run.Closing(allowed->action)); });
  run.ExpectOutcome(*allowed);
  run.ExpectEndedCleanly(run.Run());
  if (!run.ends) {
    EXPECT_FALSE(run.after.empty()) << "the state after the closing was never seen";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPhaseEveryClosing, Win32Closing,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(Phases().size())),
                                            ::testing::Range(0, static_cast<int>(kClosings.size()))),
                         ClosingCaseName);

// The name box: what the player puts in, and what the box and then the high
// score's holder hold.
class Win32NameBox : public ::testing::TestWithParam<int> {};

TEST_P(Win32NameBox, HoldsTwentyCharactersNeverHalfOfOne) {
  const name_box::Case& c = name_box::Cases()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(c.what);
  GameRun run;
  Phase high_score{"HighScoreWindow", kHighScore + "tick\n", "[\"frmNewHiscore\"]", "-1", {}};
  run.Reach(high_score);
  run.drive.Then("put the name in", [&] {
    EXPECT_EQ(run.EditText("NewHiScore"), "Pim");
    if (c.way == name_box::Way::Typed)
      run.TypeInto("NewHiScore", c.input);
    else
      run.ReplaceIn("NewHiScore", c.input);
    EXPECT_EQ(run.EditText("NewHiScore"), c.held) << "what the box shows";
    EXPECT_EQ(run.p.frmNewHiscore.NewHiScore.Text, c.held) << "what the form holds";
  });
  run.drive.Then("Okay!", [&] { EXPECT_TRUE(run.Click("Command1")); });
  run.drive.When("the new menu", [&] { return run.Shown(run.p.frmMenu); }, [&] {
    EXPECT_EQ(run.p.HighScoreName, c.held);
    EXPECT_TRUE(run.Click("CmdQuit"));
  });
  run.ExpectEndedCleanly(run.Run());
}

INSTANTIATE_TEST_SUITE_P(Cases, Win32NameBox, ::testing::Range(0, static_cast<int>(name_box::Cases().size())));

}  // namespace
