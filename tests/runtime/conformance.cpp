#include "tests/runtime/conformance.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "game/program.h"
#include "script/script_reader.h"
#include "script/dump_line.h"
#include "script/state_commands.h"
#include "testkit/dump_field.h"
#include "testkit/script_lines.h"
#include "tests/closing_phases.h"
#include "tests/name_box_cases.h"
#include "tests/runtime/probes.h"
#include "tests/runtime/step_queue.h"

namespace conformance {

namespace {

using namespace closing;

DriverFactory& Factory() {
  static DriverFactory make;
  return make;
}

std::string Field(const std::string& dump, const std::string& key) { return testkit::DumpField(dump, key); }

TypingWay WayOf(name_box::Way w) {
  switch (w) {
    case name_box::Way::Typed: return TypingWay::Typed;
    case name_box::Way::Pasted: return TypingWay::Pasted;
    case name_box::Way::Committed: return TypingWay::Committed;
  }
  return TypingWay::Typed;
}

// One run of the game on the adapter's runtime, taken through a phase of the
// closing table by its script, with input as the window system gives it.
class GameRun {
 public:
  GameRun() : driver_(Factory()()), d(*driver_), p(d.Game()), steps(d, [this] { p.frmGame.Unload(); }), state(p) {
    const auto tick = p.frmGame.tmrGameSpeed.Tick;
    p.frmGame.tmrGameSpeed.Tick = [this, tick] {
      ++ticks;
      if (before_tick) before_tick();
      tick();
    };
  }

  std::string Dump() { return DumpLine(p); }

  forms::Form* FormNamed(std::string_view name) {
    for (forms::Form* f : p.Rt.AllForms())
      if (f->Design.Name == name) return f;
    return nullptr;
  }
  forms::Control* ControlNamed(std::string_view name) {
    for (forms::Form* f : p.Rt.AllForms())
      if (forms::Control* c = f->FindControl(std::string(name))) return c;
    return nullptr;
  }
  // The windows on screen, by form name.
  std::string Visible() {
    std::string names;
    for (forms::Form* f : p.Rt.AllForms())
      if (d.Shown(*f)) names += f->Design.Name + " ";
    return names;
  }

  // A closing of the table ("close frmMenu", "click CmdQuit"); false when
  // there was no window to send it to.
  bool Closing(const std::string& action) {
    const auto words = testkit::ScriptWords(action);
    if (words[0] == "close") {
      forms::Form* f = FormNamed(words[1]);
      EXPECT_NE(f, nullptr) << action;
      return f != nullptr && d.CloseBox(*f);
    }
    forms::Control* c = ControlNamed(words[1]);
    EXPECT_NE(c, nullptr) << action;
    return c != nullptr && d.Click(*c);
  }
  void ClosingPastTheWindowSystem(const std::string& action) {
    const auto words = testkit::ScriptWords(action);
    if (words[0] == "close")
      d.ClosePastTheWindowSystem(*FormNamed(words[1]));
    else
      d.ClickPastTheWindowSystem(*ControlNamed(words[1]));
  }

  // --- the phase's script, on real windows ---------------------------------------
  // Lines between two waits for ticks run in one event-loop turn, as they
  // run between two timer events in the headless runtime; a click ends the
  // turn, since the windows change behind it.
  void Reach(const Phase& ph) {
    for (const auto& turn : testkit::ScriptTurns(ph.script)) {
      const std::vector<std::string>& first = turn.front().words;
      if (first[0] == "tick") {
        const int n = first.size() > 1 ? std::stoi(first[1]) : 1;
        auto armed = std::make_shared<bool>(false);
        // Timer events the headless runtime would drop once the timer is off
        // never come here: the wait ends with the timer.
        steps.When(turn.front().text, [this, n, armed] {
          if (!*armed) due += n, *armed = true;
          return ticks >= due || p.frmGame.tmrGameSpeed.Enabled() == vb::False;
        });
        continue;
      }
      steps.When("ready for: " + turn.front().text, [this, first] { return ReadyFor(first); },
                 [this, turn] { RunTurn(turn); });
    }
    steps.When("the phase " + ph.name + " (Open " + ph.open + ", InTick " + ph.in_tick + ")", [this, &ph] {
      const std::string dump = Dump();
      if (Field(dump, "Open") != ph.open || Field(dump, "InTick") != ph.in_tick) return false;
      for (const forms::Form* f : p.Rt.OpenModals())
        if (!d.Shown(*f)) return false;
      return d.Shown(*p.Rt.InputForm());
    });
  }

  bool ReadyFor(const std::vector<std::string>& words) {
    if (words[0] == "click" || words[0] == "text") {
      forms::Control* c = ControlNamed(words[1]);
      return c != nullptr && d.Shown(c->Parent) && p.Rt.InputForm() == &c->Parent;
    }
    // Keys and writes to the game: while play runs.
    return d.Shown(p.frmGame) && p.Rt.OpenModals().empty();
  }

  void RunTurn(const std::vector<testkit::ScriptLine>& turn) {
    due = ticks;
    for (const testkit::ScriptLine& line : turn) {
      const std::vector<std::string>& words = line.words;
      if (words[0] == "click") {
        EXPECT_TRUE(d.Click(*ControlNamed(words[1]))) << line.text;
      } else if (words[0] == "key") {
        d.Key(std::stoi(words[1]));
      } else if (words[0] == "text") {
        const std::string& text = line.rest_after[1];
        auto& box = static_cast<forms::TextBox&>(*ControlNamed(words[1]));
        EXPECT_TRUE(d.Type(box, text, TypingWay::Typed)) << line.text;
        EXPECT_EQ(d.BoxShows(box), text);
      } else if (words[0] == "set") {
        // The game's own `set`, on the line as the script reader gives it.
        headless::ViewSource source(line.text);
        headless::ScriptReader reader(source);
        state.Set(*reader.Next());
      } else {
        ADD_FAILURE() << "a line a runtime with windows cannot play: " << line.text;
      }
    }
  }

  // Waits for the next tick: the ball moves 200 twips up or down every tick.
  void NextTick(const std::string& what, std::function<void()> then = {}) {
    auto top = std::make_shared<double>();
    steps.Then("note the ball before: " + what, [this, top] { *top = p.frmGame.Ball.Top; });
    steps.When(what, [this, top] { return p.frmGame.Ball.Top != *top; }, std::move(then));
  }

  // --- after a closing that the window taking input accepts ------------------------
  void ExpectOutcome(const Allowed& a) {
    if (a.outcome == Outcome::Ends) {
      ends = true;
      return;
    }
    // The state right after the closing, caught before any later tick
    // changes it.
    auto matched = std::make_shared<bool>(false);
    auto matches = [this, &a, matched] {
      if (*matched) return true;
      const std::string dump = Dump();
      for (const auto& [key, value] : a.fields)
        if (Field(dump, key) != value) return false;
      after = dump;
      return *matched = true;
    };
    steps.Then("watch the ticks", [this, matches] { before_tick = matches; });
    steps.When("the state the closing leads to", matches, [this] { before_tick = {}; });
    if (a.outcome == Outcome::Menu) {
      steps.Then("Go! in the new menu", [this] { EXPECT_TRUE(Closing("click cmdGo")); });
      steps.When("the menu has closed", [this] { return p.Rt.OpenModals().empty() && p.frmGame.InTick == vb::False; });
    }
    NextTick("the ball moves on", [this] {
      EXPECT_EQ(Visible(), "frmGame ");
      EXPECT_EQ(p.frmGame.tmrGameSpeed.Enabled(), vb::True);
    });
    NextTick("and again");
    steps.Then("close the game window", [this] { EXPECT_TRUE(d.CloseBox(p.frmGame)); });
  }

  // --- the screen -------------------------------------------------------------------
  // Each window on the screen shows what a full repaint of the state draws,
  // and that agrees with the probes of the state.
  void ExpectScreenShowsTheState(const std::string& where) {
    bool any = false;
    for (forms::Form* f : p.Rt.AllForms()) {
      if (!d.Shown(*f)) continue;
      any = true;
      SCOPED_TRACE(where + ", " + f->Design.Name);
      const std::optional<Picture> shown = d.Capture(*f);
      ASSERT_TRUE(shown.has_value());
      d.RepaintAll(*f);
      const std::optional<Picture> repainted = d.Capture(*f);
      ASSERT_TRUE(repainted.has_value());
      // What other windows cover shows them, which may change meanwhile (a
      // window manager's frame turning active).
      const std::vector<forms::IntRect> covered = d.Covered(*f);
      EXPECT_EQ(Difference(*shown, *repainted, covered), "") << "the screen against a full repaint";
      const std::vector<Probe> probes = Probes(*f, d.Background(*f));
      EXPECT_EQ(Disagreements(*shown, probes, covered), std::vector<std::string>{}) << "the screen";
      EXPECT_EQ(Disagreements(*repainted, probes, covered), std::vector<std::string>{}) << "a full repaint";
      // The score bar's text is what the label holds (which, after a game
      // over, stays the last game's until the new game's menu has closed).
      if (f == &p.frmGame) {
        EXPECT_EQ("\"" + p.frmGame.ScoreBar.Caption + "\"", Field(Dump(), "ScoreBar"));
      }
    }
    EXPECT_TRUE(any) << where << ": no window on the screen";
  }

  // Where two pictures differ outside the covered parts: the count and the
  // box of the pixels, and the first of them; empty when they are the same.
  static std::string Difference(const Picture& a, const Picture& b, const std::vector<forms::IntRect>& covered) {
    if (a.width != b.width || a.height != b.height)
      return std::to_string(a.width) + "x" + std::to_string(a.height) + " against " + std::to_string(b.width) +
             "x" + std::to_string(b.height);
    int count = 0, x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
    std::string first;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) {
        if (a.At(x, y) == b.At(x, y) || Inside(covered, x, y)) continue;
        if (count++ == 0) {
          char line[96];
          std::snprintf(line, sizeof line, "; first at %d,%d: 0x%06x against 0x%06x", x, y, a.At(x, y), b.At(x, y));
          first = line;
        }
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
    if (count == 0) return "";
    return std::to_string(count) + " pixels differ, within " + std::to_string(x0) + "," + std::to_string(y0) +
           " to " + std::to_string(x1) + "," + std::to_string(y1) + first;
  }

  static bool Inside(const std::vector<forms::IntRect>& rects, int x, int y) {
    for (const forms::IntRect& r : rects)
      if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
    return false;
  }

  // Runs the program to its end; its exit status.
  int Run() {
    steps.Start();
    return d.Exec([this] { p.Run(); });
  }
  void ExpectEndedCleanly(int status) {
    EXPECT_TRUE(steps.Done()) << "never got to: " << steps.Stuck() << "\nlast state: " << Dump();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(p.Rt.Ending());
    EXPECT_TRUE(p.Rt.OpenModals().empty());
    for (const forms::Form* f : p.Rt.AllForms()) {
      EXPECT_FALSE(f->Loaded()) << f->Design.Name;
      EXPECT_FALSE(d.Shown(*f)) << f->Design.Name;
    }
  }

 private:
  std::unique_ptr<RuntimeDriver> driver_;

 public:
  RuntimeDriver& d;
  Program& p;
  StepQueue steps;
  StateCommands state;
  int ticks = 0;
  int due = 0;
  std::function<void()> before_tick;
  bool ends = false;
  std::string after;  // the state the closing led to
};

// --- every closing in every phase ---------------------------------------------------

class Closing : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(Closing, EndsCleanlyGoesOnOrChangesNothing) {
  const Case c = CaseOf(GetParam());
  const Phase& ph = c.phase;
  const std::string& closing = c.closing;
  const Allowed* allowed = c.allowed;
  SCOPED_TRACE(ph.name + ", " + closing);

  GameRun run;
  run.Reach(ph);
  if (allowed == nullptr) {
    // Refused: nothing moves, nothing opens or closes. The game then goes on
    // by the first closing the phase does accept.
    run.steps.Then(closing + ", refused", [&] {
      const std::string before = run.Dump();
      const std::string visible = run.Visible();
      run.Closing(closing);
      EXPECT_EQ(run.Dump(), before) << "through the window system";
      EXPECT_EQ(run.Visible(), visible) << "through the window system";
      run.ClosingPastTheWindowSystem(closing);
      EXPECT_EQ(run.Dump(), before) << "straight to the widget";
      EXPECT_EQ(run.Visible(), visible) << "straight to the widget";
      EXPECT_TRUE(run.p.frmGame.Loaded());
      EXPECT_FALSE(run.p.Rt.Ending());
    });
    allowed = &ph.allowed.front();
  }
  run.steps.Then(allowed->action, [&] { EXPECT_TRUE(run.Closing(allowed->action)); });
  run.ExpectOutcome(*allowed);
  run.ExpectEndedCleanly(run.Run());
  if (!run.ends) {
    EXPECT_FALSE(run.after.empty()) << "the state after the closing was never seen";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPhaseEveryClosing, Closing,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(Phases().size())),
                                            ::testing::Range(0, static_cast<int>(kClosings.size()))),
                         ClosingCaseName);

// --- the name box -----------------------------------------------------------------------

class NameBox : public ::testing::TestWithParam<int> {};

TEST_P(NameBox, HoldsTwentyCharactersNeverHalfOfOne) {
  const name_box::Case& c = name_box::Cases()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(c.what);
  GameRun run;
  const Phase high_score{"HighScoreWindow", kHighScore + "tick\n", "[\"frmNewHiscore\"]", "-1", {}};
  run.Reach(high_score);
  forms::TextBox& box = run.p.frmNewHiscore.NewHiScore;
  run.steps.Then("put the name in", [&] {
    EXPECT_EQ(run.d.BoxShows(box), "Pim");
    EXPECT_TRUE(run.d.Type(box, c.input, WayOf(c.way)));
    EXPECT_EQ(run.d.BoxShows(box), c.held) << "what the box shows";
    EXPECT_EQ(box.Text, c.held) << "what the form holds";
  });
  run.steps.Then("Okay!", [&] { EXPECT_TRUE(run.Closing("click Command1")); });
  run.steps.When("the new menu", [&] { return run.d.Shown(run.p.frmMenu); }, [&] {
    EXPECT_EQ(run.p.HighScoreName, c.held);
    EXPECT_EQ(run.p.HighScoreName.find("\xEF\xBF\xBD"), std::string::npos);  // no replacement character
    EXPECT_EQ(run.p.HighScoreName.find('?'), std::string::npos);
    EXPECT_TRUE(run.Closing("click CmdQuit"));
  });
  run.ExpectEndedCleanly(run.Run());
}

INSTANTIATE_TEST_SUITE_P(Cases, NameBox, ::testing::Range(0, static_cast<int>(name_box::Cases().size())));

// --- the screen at every phase --------------------------------------------------------

class Screen : public ::testing::TestWithParam<int> {};

TEST_P(Screen, EachWindowShowsWhatAFullRepaintOfTheStateDraws) {
  const Phase& ph = Phases()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(ph.name);
  GameRun run;
  run.Reach(ph);
  run.steps.Then("look at the screen", [&] { run.ExpectScreenShowsTheState(ph.name); });
  // Then on by a closing the phase accepts, one that goes on where there is
  // one, and a look again where play goes on or the menu comes.
  const Allowed* chosen = &ph.allowed.front();
  for (const Allowed& al : ph.allowed)
    if (al.outcome != Outcome::Ends && chosen->outcome == Outcome::Ends) chosen = &al;
  const Allowed& a = *chosen;
  run.steps.Then(a.action, [&] { EXPECT_TRUE(run.Closing(a.action)); });
  if (a.outcome == Outcome::Plays) {
    run.NextTick("a tick after " + a.action, [&] { run.ExpectScreenShowsTheState("a tick after " + a.action); });
    run.steps.Then("close the game window", [&] { EXPECT_TRUE(run.d.CloseBox(run.p.frmGame)); });
  } else if (a.outcome == Outcome::Menu) {
    run.steps.When("the new menu", [&] { return run.d.Shown(run.p.frmMenu) && run.p.Rt.InputForm() == &run.p.frmMenu; },
                   [&] {
                     run.ExpectScreenShowsTheState("the menu after " + a.action);
                     EXPECT_TRUE(run.Closing("click CmdQuit"));
                   });
  }
  run.ExpectEndedCleanly(run.Run());
}

std::string PhaseName(const ::testing::TestParamInfo<int>& info) {
  return Phases()[static_cast<std::size_t>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(EveryPhase, Screen, ::testing::Range(0, static_cast<int>(Phases().size())), PhaseName);

}  // namespace

void SetDriverFactory(DriverFactory make) { Factory() = std::move(make); }

}  // namespace conformance
