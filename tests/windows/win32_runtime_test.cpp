// The Win32 runtime held to the tables every runtime is held to: each phase
// of the closing table reached on the real windows (button clicks, keys and
// the name box as the window messages bring them, and the timer's own ticks),
// and there each close box and each button of the game tried the same way;
// and the name box's character rule with typed, pasted and committed input.
// Then what the game's windows do beside the tables: the tool tips of painted
// and of system controls under the pointer, the sizes at the system's DPI and
// after a change of it, a fatal error's message box and exit status, and
// quorrel.exe answering --version and --help where it was started from.
// Runs under Wine with an X server for the windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/geometry.h"
#include "platform/win32/form_window.h"
#include "platform/win32/look.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_runtime.h"
#include "quorrel_version.h"
#include "script/dump_line.h"
#include "script/script_reader.h"
#include "script/state_commands.h"
#include "testkit/bomb_form.h"
#include "testkit/dump_field.h"
#include "testkit/script_lines.h"
#include "tests/closing_phases.h"
#include "tests/hatched_shape.h"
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
    for (const auto& turn : testkit::ScriptTurns(ph.script)) {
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

// The pixels of a window's client area as the window holds them now, row by
// row, 32 bits each.
std::vector<std::uint32_t> ClientPixels(HWND window, SIZE& size) {
  RECT client;
  GetClientRect(window, &client);
  size = {client.right, client.bottom};
  BITMAPINFO info{};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), size.cx, -size.cy, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = GetDC(window);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP picture = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ old = SelectObject(mem, picture);
  BitBlt(mem, 0, 0, size.cx, size.cy, dc, 0, 0, SRCCOPY);
  GdiFlush();
  const auto* first = static_cast<const std::uint32_t*>(bits);
  std::vector<std::uint32_t> pixels(first, first + static_cast<std::size_t>(size.cx) * size.cy);
  SelectObject(mem, old);
  DeleteObject(picture);
  DeleteDC(mem);
  ReleaseDC(window, dc);
  return pixels;
}

// A window opened from inside a tick (the menu after the last ball, the level
// announcement after the last brick) holds the tick up until it closes: by
// the time it takes input, the game window shows what the tick changed (the
// score bar, the bricks of the new level), as a full repaint of it paints it.
// Compared beside the window that is open over it.
struct ModalFromTick {
  std::string phase;
  std::vector<std::string> closings;  // then, to the end
  friend void PrintTo(const ModalFromTick& c, std::ostream* os) { *os << c.phase; }
};

class Win32ModalFromTick : public ::testing::TestWithParam<ModalFromTick> {};

TEST_P(Win32ModalFromTick, LeavesTheGameWindowPaintedAsTheTickLeftIt) {
  const ModalFromTick& c = GetParam();
  const auto phase = std::find_if(Phases().begin(), Phases().end(), [&](const Phase& ph) { return ph.name == c.phase; });
  ASSERT_NE(phase, Phases().end()) << c.phase;
  SCOPED_TRACE(c.phase);
  GameRun run;
  run.Reach(*phase);
  run.drive.Then("the game window against a full repaint of it", [&] {
    HWND game = run.Window(run.p.frmGame);
    RECT cover;
    GetWindowRect(run.Window(*run.rt.InputForm()), &cover);
    constexpr int kFrameSlack = 24;  // what a window manager draws around it
    InflateRect(&cover, kFrameSlack, kFrameSlack);
    MapWindowPoints(HWND_DESKTOP, game, reinterpret_cast<POINT*>(&cover), 2);
    SIZE size{};
    const std::vector<std::uint32_t> held = ClientPixels(game, size);
    InvalidateRect(game, nullptr, FALSE);
    UpdateWindow(game);
    const std::vector<std::uint32_t> repainted = ClientPixels(game, size);
    int differ = 0, compared = 0;
    POINT first_differ{-1, -1};
    for (LONG y = 0; y < size.cy; ++y)
      for (LONG x = 0; x < size.cx; ++x) {
        if (PtInRect(&cover, POINT{x, y})) continue;
        ++compared;
        const std::size_t i = static_cast<std::size_t>(y) * size.cx + x;
        if (held[i] == repainted[i]) continue;
        if (differ++ == 0) first_differ = {x, y};
      }
    EXPECT_GT(compared, size.cx * size.cy / 2) << "the window over the game window covers most of it";
    EXPECT_EQ(differ, 0) << "pixels the game window holds unlike its full repaint, the first at (" << first_differ.x
                         << ", " << first_differ.y << "); the score bar reads " << run.p.frmGame.ScoreBar.Caption;
  });
  for (const std::string& closing : c.closings) {
    const std::string form = testkit::ScriptWords(closing)[1];
    run.drive.When("ready for: " + closing,
                   [&run, form] { return run.Shown(*run.FormNamed(form)) && run.rt.InputForm() == run.FormNamed(form); },
                   [&run, closing] { EXPECT_TRUE(run.Closing(closing)); });
  }
  run.ExpectEndedCleanly(run.Run());
}

INSTANTIATE_TEST_SUITE_P(Phases, Win32ModalFromTick,
                         ::testing::Values(ModalFromTick{"GameOverMenu", {"close frmMenu"}},
                                           ModalFromTick{"LevelAnnouncement", {"close frmGamePaused", "close frmGame"}}),
                         [](const ::testing::TestParamInfo<ModalFromTick>& info) { return info.param.phase; });

std::wstring TextOf(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The visible top-level windows of this thread of the given class.
std::vector<HWND> ShownWindowsOfClass(const wchar_t* kind) {
  struct Search {
    const wchar_t* kind;
    std::vector<HWND> found;
  } search{kind, {}};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM lp) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(lp);
        wchar_t name[64] = {};
        GetClassNameW(hwnd, name, 64);
        if (IsWindowVisible(hwnd) && CompareStringOrdinal(name, -1, s.kind, -1, TRUE) == CSTR_EQUAL)
          s.found.push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The text of the tool tip on the screen now, empty when none shows.
std::string ShownToolTip() {
  for (HWND tip : ShownWindowsOfClass(TOOLTIPS_CLASSW))
    if (std::wstring text = TextOf(tip); !text.empty()) return win32rt::Utf8(text);
  return {};
}

// The pointer moved by the system (under Wine, the X pointer warped) to the
// middle of a control, given in twips, of a form's window.
void PointAt(HWND window, const forms::Control& c) {
  const forms::IntRect box = forms::WidgetBox(c);
  const UINT dpi = GetDpiForWindow(window);
  POINT at{MulDiv(box.x + box.w / 2, static_cast<int>(dpi), 96), MulDiv(box.y + box.h / 2, static_cast<int>(dpi), 96)};
  ClientToScreen(window, &at);
  SetCursorPos(at.x, at.y);
}

// The pointer rests on a painted label, then on a button, then on the label
// again: each time the tip that shows is that control's own.
TEST(Win32ToolTips, ThePointerOverAControlShowsItsTip) {
  GameRun run;
  auto& menu = run.p.frmMenu;
  struct Stop {
    const forms::Control* control;
    std::string tip;
  };
  const std::vector<Stop> stops = {{&menu.lblHiscore, menu.lblHiscore.ToolTipText},
                                   {&menu.cmdGo, menu.cmdGo.ToolTipText},
                                   {&menu.lblHiscore, menu.lblHiscore.ToolTipText}};
  for (const Stop& stop : stops) {
    ASSERT_FALSE(stop.tip.empty()) << stop.control->Name;
    run.drive.When("the menu takes input", [&] { return run.Shown(menu) && run.rt.InputForm() == &menu; },
                   [&] { PointAt(run.Window(menu), *stop.control); });
    run.drive.When("the tip of " + stop.control->Name + ": " + stop.tip, [&] { return ShownToolTip() == stop.tip; });
  }
  run.drive.Then("Quit!", [&] { EXPECT_TRUE(run.Click("CmdQuit")); });
  run.ExpectEndedCleanly(run.Run());
}

// A form's shapes painted by PaintControls at `dpi` into a picture of
// `width` x `height` logical pixels, first filled with `back`.
class Painted {
 public:
  Painted(const forms::Form& f, UINT dpi, int width, int height, COLORREF back)
      : dc_(CreateCompatibleDC(nullptr)),
        picture_(win32rt::CreatePicture(static_cast<int>(width * win32rt::Scale(dpi)),
                                        static_cast<int>(height * win32rt::Scale(dpi)))),
        old_(SelectObject(dc_, picture_)) {
    const RECT all{0, 0, static_cast<LONG>(width * win32rt::Scale(dpi)), static_cast<LONG>(height * win32rt::Scale(dpi))};
    SetDCBrushColor(dc_, back);
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    win32rt::FontCache fonts;
    win32rt::PaintControls(dc_, f, dpi, all, fonts);
  }
  ~Painted() {
    SelectObject(dc_, old_);
    DeleteObject(picture_);
    DeleteDC(dc_);
  }
  Painted(const Painted&) = delete;
  Painted& operator=(const Painted&) = delete;
  bool Made() const { return picture_ != nullptr; }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

 private:
  HDC dc_;
  HBITMAP picture_;
  HGDIOBJ old_;
};

// One shape of every hatch style, painted at 96, 144 and 192 dpi into a
// bitmap of another colour, which stays between the lines.
TEST(Win32Painting, EveryHatchIsItsPatternAtEveryDpi) {
  forms::NullRuntime rt;
  hatched::Form f(rt);
  constexpr COLORREF kBack = RGB(0, 255, 0);
  const COLORREF fill = win32rt::ToColorRef(hatched::kFill);
  for (int style = forms::Shape::kHorizontalLine; style <= forms::Shape::kDiagonalCross; ++style)
    for (const UINT dpi : {96u, 144u, 192u}) {
      f.Box.FillStyle = style;
      const double ratio = win32rt::Scale(dpi);
      const Painted picture(f, dpi, hatched::kWidth, hatched::kHeight, kBack);
      ASSERT_TRUE(picture.Made());
      int wrong = 0;
      std::string first;
      for (int y = hatched::First(hatched::kTop, ratio); y < hatched::End(hatched::kBottom, ratio); ++y)
        for (int x = hatched::First(hatched::kLeft, ratio); x < hatched::End(hatched::kRight, ratio); ++x) {
          if (picture.At(x, y) == (hatched::OnLine(style, x, y, ratio) ? fill : kBack)) continue;
          if (wrong++ == 0) first = std::to_string(x) + "," + std::to_string(y);
        }
      EXPECT_EQ(wrong, 0) << "FillStyle " << style << " at " << dpi << " dpi, first at device pixel " << first;
    }
}

// An oval at whole and half pixels, at 96, 144 and 192 dpi, filled or
// hatched: its outline a ring with no gap (along every ray from its middle, a
// pixel a good part of the outline's colour), with antialiased shades at its
// edges, a solid fill whole in the middle, and nothing painted outside its
// box. White on green with a black outline: a pixel's green is what the
// outline leaves of it.
TEST(Win32Painting, AnOvalsOutlineIsWholeAndSmooth) {
  struct Oval : forms::Form {
    Oval(forms::Runtime& rt, forms::Box box, int style)
        : forms::Form(rt, {.Name = "oval", .Caption = "Oval", .ClientWidth = 1500, .ClientHeight = 900}),
          Shape(*this, "Shape", forms::Shape::Figure::Oval, box, style, forms::kWhite) {}
    forms::Shape Shape;
  };
  constexpr COLORREF kBack = RGB(0, 255, 0);
  constexpr int kWidth = 100, kHeight = 60;
  forms::NullRuntime rt;
  // The ball's size and the bat's, at a whole pixel and half a pixel over.
  for (const forms::Box box : {forms::Box{150, 150, 255, 255}, forms::Box{157.5, 142.5, 255, 255},
                               forms::Box{150, 300, 1155, 375}, forms::Box{142.5, 307.5, 1155, 375}})
    for (const UINT dpi : {96u, 144u, 192u})
      for (const int style : {forms::Shape::kSolid, forms::Shape::kDiagonalCross}) {
        Oval f(rt, box, style);
        const double ratio = win32rt::Scale(dpi);
        const int w = static_cast<int>(kWidth * ratio), h = static_cast<int>(kHeight * ratio);
        const Painted picture(f, dpi, kWidth, kHeight, kBack);
        ASSERT_TRUE(picture.Made());
        const forms::PixelRect b = forms::PixelBox(f.Shape);
        const double left = b.x * ratio, top = b.y * ratio, right = (b.x + b.w) * ratio, bottom = (b.y + b.h) * ratio;
        const std::string at = "box " + std::to_string(box.Left) + "," + std::to_string(box.Top) + " at " +
                               std::to_string(dpi) + " dpi, FillStyle " + std::to_string(style);
        int outside = 0, shaded = 0, gaps = 0;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const COLORREF c = picture.At(x, y);
            if (x + 1 <= left || x >= right || y + 1 <= top || y >= bottom) outside += c != kBack;
            shaded += GetGValue(c) > 40 && GetGValue(c) < 215;
          }
        const double cx = (left + right) / 2, cy = (top + bottom) / 2;
        for (int degree = 0; degree < 360; ++degree) {
          const double t = degree * 3.14159265358979 / 180;
          int darkest = 255;
          for (double in = 0; in <= 1.5 * ratio; in += 0.25) {
            const double x = cx + ((right - left) / 2 - in) * std::cos(t);
            const double y = cy + ((bottom - top) / 2 - in) * std::sin(t);
            darkest = std::min<int>(darkest, GetGValue(picture.At(static_cast<int>(x), static_cast<int>(y))));
          }
          gaps += darkest >= 192;  // less than a quarter of the outline's colour anywhere across the ring
        }
        EXPECT_EQ(outside, 0) << "pixels painted outside the box, " << at;
        EXPECT_EQ(gaps, 0) << "degrees where the outline has a gap, " << at;
        EXPECT_GE(shaded, 8) << "antialiased pixels, " << at;
        if (style == forms::Shape::kSolid) {
          EXPECT_EQ(picture.At(static_cast<int>(cx), static_cast<int>(cy)), RGB(255, 255, 255)) << "the fill, " << at;
        }
      }
}

// Device pixels of a length in twips at a DPI, as the system rounds.
LONG AtDpi(double twips, UINT dpi) {
  return MulDiv(static_cast<int>(std::lround(forms::TwipsToPixels(twips))), static_cast<int>(dpi), 96);
}

// The client area in device pixels, and a control's box in client pixels.
SIZE ClientOf(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return {r.right, r.bottom};
}
RECT BoxIn(HWND parent, HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void ExpectSizedForDpi(GameRun& run, UINT dpi) {
  auto& menu = run.p.frmMenu;
  HWND window = run.Window(menu);
  EXPECT_EQ(run.rt.WindowOf(menu)->Dpi(), dpi);
  const SIZE client = ClientOf(window);
  EXPECT_EQ(client.cx, AtDpi(menu.Design.ClientWidth, dpi)) << "at " << dpi << " dpi";
  EXPECT_EQ(client.cy, AtDpi(menu.Design.ClientHeight, dpi)) << "at " << dpi << " dpi";
  const RECT go = BoxIn(window, run.Control("cmdGo"));
  const forms::Control& b = menu.cmdGo;
  EXPECT_EQ(go.left, AtDpi(b.Left, dpi));
  EXPECT_EQ(go.top, AtDpi(b.Top, dpi));
  EXPECT_EQ(go.right, AtDpi(b.Left + b.Width, dpi));
  EXPECT_EQ(go.bottom, AtDpi(b.Top + b.Height, dpi));
}

// The system's DPI is the one the test is told (QUORREL_TEST_DPI, 96 when not
// told; a Wine prefix sets it with LogPixels), and the menu and its button
// are their twips at it; a change of DPI (as the system sends it when the
// window goes to another monitor) gives them their twips at the new one, at
// the place the system suggests.
TEST(Win32Dpi, WindowsAreTheirTwipsAtTheSystemDpiAndFollowAChange) {
  const char* told = std::getenv("QUORREL_TEST_DPI");
  const UINT dpi = told != nullptr ? static_cast<UINT>(std::atoi(told)) : 96;
  ASSERT_EQ(GetDpiForSystem(), dpi) << "the system's DPI";
  const UINT next = dpi + 48;
  GameRun run;
  auto& menu = run.p.frmMenu;
  RECT suggested{};
  run.drive.When("the menu takes input", [&] { return run.Shown(menu) && run.rt.InputForm() == &menu; }, [&] {
    HWND window = run.Window(menu);
    EXPECT_EQ(GetDpiForWindow(window), dpi) << "the system's DPI for the window";
    ExpectSizedForDpi(run, dpi);
    RECT was;
    GetWindowRect(window, &was);
    suggested = RECT{was.left + 10, was.top + 20, was.left + 10 + (was.right - was.left) * static_cast<LONG>(next) /
                                                       static_cast<LONG>(dpi),
                   was.top + 20 + (was.bottom - was.top) * static_cast<LONG>(next) / static_cast<LONG>(dpi)};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(next, next), reinterpret_cast<LPARAM>(&suggested));
  });
  run.drive.Then("sized again", [&] {
    ExpectSizedForDpi(run, next);
    EXPECT_EQ(run.rt.WindowOf(menu)->Placed().left, suggested.left);
    EXPECT_EQ(run.rt.WindowOf(menu)->Placed().top, suggested.top);
    EXPECT_TRUE(run.Click("CmdQuit"));
  });
  run.ExpectEndedCleanly(run.Run());
}

}  // namespace

namespace {

// The runtime with its own fatal handler: the button is clicked, and the
// message box that comes is read (its title, text and buttons), told on
// standard error and answered with its OK button, all from a timer of the
// thread, which the box's own loop serves.
void ClickBombThenAnswerTheErrorBox() {
  static win32rt::Win32Runtime* rt;
  static testkit::BombForm* bomb;
  static bool fired;
  win32rt::Win32Runtime runtime({L"Bomb test", nullptr});
  testkit::BombForm b(runtime);
  rt = &runtime, bomb = &b, fired = false;
  SetTimer(nullptr, 0, USER_TIMER_MINIMUM, [](HWND, UINT, UINT_PTR, DWORD) {
    for (HWND box : ShownWindowsOfClass(L"#32770")) {
      HWND ok = GetDlgItem(box, IDOK);
      const std::wstring text = TextOf(GetDlgItem(box, 0xFFFF));
      std::fprintf(stderr, "box: %s: %s [%s]\n", win32rt::Utf8(TextOf(box)).c_str(), win32rt::Utf8(text).c_str(),
                   ok != nullptr && GetDlgItem(box, IDCANCEL) == nullptr ? "OK" : "other buttons");
      std::fflush(stderr);
      if (ok != nullptr) SendMessageW(ok, BM_CLICK, 0, 0);
      return;
    }
    win32rt::FormWindow* w = rt->WindowOf(*bomb);
    if (!fired && w != nullptr && w->Visible()) {
      fired = true;
      SendMessageW(w->ControlWindow("Fire"), BM_CLICK, 0, 0);
    }
  });
  std::exit(runtime.Exec([&] { runtime.Run(b); }) + 100);  // not reached: the error ends the process
}

TEST(Win32FatalErrorDeathTest, ShowsTheMessageThenEndsWithStatusOne) {
  EXPECT_EXIT(ClickBombThenAnswerTheErrorBox(),
              ::testing::ExitedWithCode(win32rt::Win32Runtime::kFatalExitStatus),
              "box: Bomb test: Overflow \\[OK\\]");
}

}  // namespace

namespace {

// quorrel.exe answering --version and --help: where its text goes, as the
// process that starts it gives it an output, a console, or neither.
std::wstring GameExe() {
  std::wstring path = win32rt::Wide(QUORREL_EXE);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

struct Started {
  DWORD status;
  std::string text;
};

// Starts `command_line` with `flags`; with `pipe`, its standard handles are a
// pipe whose text comes back, else all three are none.
Started Start(const std::wstring& command_line, DWORD flags, bool pipe) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (pipe && !CreatePipe(&read, &write, &inherit, 0)) return {~0u, "no pipe"};
  if (read != nullptr) SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = si.hStdError = write;
  std::wstring line = command_line;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, pipe, flags, nullptr, nullptr, &si, &pi))
    return {~0u, "cannot start: " + win32rt::Utf8(command_line)};
  if (write != nullptr) CloseHandle(write);
  std::string text;
  if (read != nullptr) {
    char buffer[512];
    DWORD got = 0;
    while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    CloseHandle(read);
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(pi.hProcess, &status);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return {status, text};
}

// The lines of this process's console that hold text, each ended by \r\n.
std::string ConsoleText() {
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (out == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(out, &info)) return "no console buffer";
  std::string text;
  for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
    std::wstring line(static_cast<std::size_t>(info.dwSize.X), L' ');
    DWORD got = 0;
    ReadConsoleOutputCharacterW(out, line.data(), static_cast<DWORD>(line.size()), COORD{0, row}, &got);
    line.resize(got);
    line.erase(line.find_last_not_of(L' ') + 1);
    if (!line.empty()) text += win32rt::Utf8(line) + "\r\n";
  }
  CloseHandle(out);
  return text;
}

// In a console of its own, whose input and output are its standard handles
// as a console program's are, starts `command_line` and tells on standard
// error its exit status and what the console then shows.
void StartInAConsole(const std::wstring& command_line, DWORD flags) {
  FreeConsole();
  if (!AllocConsole()) {
    std::fprintf(stderr, "no console\n");
    std::_Exit(2);
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  auto open = [&](const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                       0, nullptr);
  };
  SetStdHandle(STD_INPUT_HANDLE, open(L"CONIN$"));
  SetStdHandle(STD_OUTPUT_HANDLE, open(L"CONOUT$"));
  SetStdHandle(STD_ERROR_HANDLE, open(L"CONOUT$"));
  const Started s = Start(command_line, flags, false);
  std::fprintf(stderr, "status %lu, console:\n%s", static_cast<unsigned long>(s.status), ConsoleText().c_str());
  std::fflush(stderr);
  std::_Exit(0);
}

const std::string kVersionLine = std::string("quorrel ") + QUORREL_VERSION + "\r\n";

TEST(QuorrelExe, AnswersOnTheOutputItIsGiven) {
  for (const char* option : {"--version", "--help"}) {
    const Started s = Start(L"\"" + GameExe() + L"\" " + win32rt::Wide(option), 0, true);
    EXPECT_EQ(s.status, 0u) << option;
    if (option == std::string("--version"))
      EXPECT_EQ(s.text, kVersionLine);
    else
      EXPECT_EQ(s.text.rfind("Usage: quorrel [--help | --version]\r\n", 0), 0u) << s.text;
  }
}

// A GUI program started from a console without output handles of its own
// (DETACHED_PROCESS: not even sharing the console) prints on the console it
// was started from; started by the console's shell, the same.
TEST(QuorrelExeDeathTest, AnswersOnTheConsoleItWasStartedFrom) {
  const std::wstring game = L"\"" + GameExe() + L"\"";
  EXPECT_EXIT(StartInAConsole(game + L" --version", DETACHED_PROCESS), ::testing::ExitedWithCode(0),
              "status 0, console:\r?\nquorrel \\d+\\.\\d+\\.\\d+\r\n$");
  EXPECT_EXIT(StartInAConsole(game + L" --help", DETACHED_PROCESS), ::testing::ExitedWithCode(0),
              "status 0, console:\r?\nUsage: quorrel \\[--help \\| --version\\]\r\n");
  EXPECT_EXIT(StartInAConsole(L"cmd.exe /c " + game + L" --version", 0), ::testing::ExitedWithCode(0),
              "status 0, console:\r?\nquorrel \\d+\\.\\d+\\.\\d+\r\n$");
}

// With no output and no console to print on, the answer is status 1.
TEST(QuorrelExeDeathTest, WithNowhereToPrintEndsWithStatusOne) {
  EXPECT_EXIT(
      {
        FreeConsole();
        const Started s = Start(L"\"" + GameExe() + L"\" --version", DETACHED_PROCESS, false);
        std::fprintf(stderr, "status %lu\n", static_cast<unsigned long>(s.status));
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "status 1\n");
}

// An argument it does not know (a file dropped on it), with nowhere to
// print: its usage comes in a message box, and once that is answered the
// game ends with status 2 without having shown a window of its own.
void StartWithAnUnknownArgumentAndAnswerTheBox() {
  FreeConsole();
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  std::wstring line = L"\"" + GameExe() + L"\" Zo\u00EB.txt";
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &si, &pi)) {
    std::fprintf(stderr, "cannot start the game\n");
    std::_Exit(1);
  }
  struct Search {
    DWORD process;
    HWND box = nullptr;
    int others = 0;
  } search{pi.dwProcessId};
  for (int waited = 0; search.box == nullptr && waited < 20'000; waited += 20) {
    Sleep(20);
    search.others = 0;
    EnumWindows(
        [](HWND hwnd, LPARAM lp) -> BOOL {
          auto& s = *reinterpret_cast<Search*>(lp);
          DWORD owner = 0;
          GetWindowThreadProcessId(hwnd, &owner);
          if (owner != s.process || !IsWindowVisible(hwnd)) return TRUE;
          wchar_t name[64] = {};
          GetClassNameW(hwnd, name, 64);
          if (CompareStringOrdinal(name, -1, L"#32770", -1, TRUE) == CSTR_EQUAL)
            s.box = hwnd;
          else
            ++s.others;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
  }
  if (search.box == nullptr) {
    std::fprintf(stderr, "no message box\n");
    TerminateProcess(pi.hProcess, 9);
    std::_Exit(1);
  }
  // The box's first two lines: the argument refused, and the usage's first.
  std::string text = win32rt::Utf8(TextOf(GetDlgItem(search.box, 0xFFFF)));
  const std::size_t first = text.find("\r\n");
  const std::size_t second = first == std::string::npos ? first : text.find("\r\n", first + 2);
  if (second != std::string::npos) text = text.substr(0, first) + " | " + text.substr(first + 2, second - first - 2);
  std::fprintf(stderr, "box: %s: %s; other windows: %d\n", win32rt::Utf8(TextOf(search.box)).c_str(), text.c_str(),
               search.others);
  SendMessageW(GetDlgItem(search.box, IDOK), BM_CLICK, 0, 0);
  WaitForSingleObject(pi.hProcess, 20'000);
  DWORD status = 0;
  GetExitCodeProcess(pi.hProcess, &status);
  std::fprintf(stderr, "status %lu\n", static_cast<unsigned long>(status));
  std::fflush(stderr);
  std::_Exit(0);
}

TEST(QuorrelExeDeathTest, AnswersAnUnknownArgumentInAMessageBoxWhereNothingCanBePrinted) {
  EXPECT_EXIT(StartWithAnUnknownArgumentAndAnswerTheBox(), ::testing::ExitedWithCode(0),
              "box: Quorrel: quorrel: unknown argument Zo\xC3\xAB\\.txt \\| Usage: quorrel \\[--help \\| --version\\]; "
              "other windows: 0\nstatus 2\n");
}

}  // namespace
