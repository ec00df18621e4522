// Closing at every moment, on the Qt runtime: each phase of the closing table
// is reached with real input on the real windows (button clicks, keys and
// typing as the window system delivers them, and the timer's own ticks), and
// there each close box and each button of the game is tried in the same way.
// The window that takes input must do what the table says and the program
// must then go on (play runs, or Go! in the menu starts it) or end with status
// 0 and every window gone; every other closing must change nothing at all.
// In the sanitizer build an end from deep inside a tick must also leave no
// leak and touch nothing freed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <qpa/qwindowsysteminterface.h>
#include <string>
#include <tuple>
#include <vector>

#include "script/dump_line.h"
#include "script/state_commands.h"
#include "session.h"
#include "testkit/dump_field.h"
#include "testkit/script_lines.h"
#include "tests/closing_phases.h"

namespace {

using namespace closing;
using Sync = QWindowSystemInterface::SynchronousDelivery;

// The window-system key of a virtual-key code the table's scripts press.
Qt::Key QtKey(int code) {
  switch (code) {
    case forms::key::Left: return Qt::Key_Left;
    case forms::key::Right: return Qt::Key_Right;
    case forms::key::P: return Qt::Key_P;
    default: ADD_FAILURE() << "no key for code " << code; return Qt::Key_unknown;
  }
}

// One run of the game on the Qt runtime, taken through a phase of the table.
class GameRun {
 public:
  GameRun() {
    s.rt.SetFatalHandler([](const std::string& message) {
      std::fprintf(stderr, "fatal error of the game: %s\n", message.c_str());
      std::fflush(stderr);
      std::_Exit(3);
    });
    const auto tick = s.p.frmGame.tmrGameSpeed.Tick;
    s.p.frmGame.tmrGameSpeed.Tick = [this, tick] {
      ++ticks;
      if (before_tick) before_tick();
      tick();
    };
  }

  std::string Dump() { return DumpLine(s.p); }
  static std::string Field(const std::string& dump, const std::string& key) { return testkit::DumpField(dump, key); }

  forms::Form* FormNamed(std::string_view name) {
    for (forms::Form* f : s.p.Rt.AllForms())
      if (f->Design.Name == name) return f;
    return nullptr;
  }
  forms::Form* FormOfControl(std::string_view name) {
    for (forms::Form* f : s.p.Rt.AllForms())
      if (f->FindControl(std::string(name)) != nullptr) return f;
    return nullptr;
  }
  // The windows on screen, by form name.
  std::string Visible() {
    std::string names;
    for (forms::Form* f : s.p.Rt.AllForms())
      if (s.Shown(*f)) names += f->Design.Name + " ";
    return names;
  }

  // --- input as the window system gives it, delivered at once ---------------
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QWindow* w = s.Win(s.p.frmGame)->windowHandle();
    QWindowSystemInterface::handleKeyEvent<Sync>(w, QEvent::KeyPress, key, mods, text);
    QWindowSystemInterface::handleKeyEvent<Sync>(w, QEvent::KeyRelease, key, mods, text);
  }
  void TypeInto(forms::Form& f, const std::string& text) {
    QWindow* w = s.Win(f)->windowHandle();
    auto type = [w](int key, Qt::KeyboardModifiers mods, const QString& t) {
      QWindowSystemInterface::handleKeyEvent<Sync>(w, QEvent::KeyPress, key, mods, t);
      QWindowSystemInterface::handleKeyEvent<Sync>(w, QEvent::KeyRelease, key, mods, t);
    };
    type(Qt::Key_A, Qt::ControlModifier, {});  // select what is there, so typing replaces it
    for (const char c : text) {
      const QChar ch(c);
      const int key = ch.isLetter() ? Qt::Key_A + (ch.toUpper().unicode() - 'A') : ch.unicode();
      type(key, ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(ch));
    }
  }
  // A left click at the middle of a button; false when its window was never created.
  bool ClickButton(const std::string& name) {
    forms::Form* f = FormOfControl(name);
    EXPECT_NE(f, nullptr) << name;
    qtrt::FormWindow* w = f == nullptr ? nullptr : s.Win(*f);
    if (w == nullptr || w->windowHandle() == nullptr) return false;
    QWidget* b = w->ControlWidget(name);
    EXPECT_NE(b, nullptr) << name;
    if (b == nullptr) return false;
    const QPointF at = b->mapTo(w, b->rect().center());
    const QPointF global = w->mapToGlobal(at);
    QWindow* win = w->windowHandle();
    QWindowSystemInterface::handleMouseEvent<Sync>(win, at, global, Qt::LeftButton, Qt::LeftButton,
                                                   QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<Sync>(win, at, global, Qt::NoButton, Qt::LeftButton,
                                                   QEvent::MouseButtonRelease);
    return true;
  }
  // The window manager's close request, as the close box sends it.
  bool CloseBox(forms::Form& f) {
    qtrt::FormWindow* w = s.Win(f);
    if (w == nullptr || w->windowHandle() == nullptr) return false;
    QWindowSystemInterface::handleCloseEvent<Sync>(w->windowHandle());
    return true;
  }
  // A closing of the table ("close frmMenu", "click CmdQuit"); false when
  // there was no window to send it to.
  bool Closing(const std::string& action) {
    const auto words = testkit::ScriptWords(action);
    if (words[0] == "close") {
      forms::Form* f = FormNamed(words[1]);
      EXPECT_NE(f, nullptr) << action;
      return f != nullptr && CloseBox(*f);
    }
    return ClickButton(words[1]);
  }

  // The same closing straight to the widgets, past the window system's own
  // filters (a hidden window takes no clicks, a blocked one no close
  // request): what a late or stray event would do. The runtime must refuse it.
  void ClosingPastTheWindowSystem(const std::string& action) {
    const auto words = testkit::ScriptWords(action);
    if (words[0] == "close") {
      if (qtrt::FormWindow* w = s.Win(*FormNamed(words[1]))) w->close();
      return;
    }
    forms::Form* f = FormOfControl(words[1]);
    if (qtrt::FormWindow* w = s.Win(*f))
      if (auto* b = qobject_cast<QAbstractButton*>(w->ControlWidget(words[1]))) b->click();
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
        s.drive.When(turn.front().text, [this, n, armed] {
          if (!*armed) due += n, *armed = true;
          return ticks >= due || s.p.frmGame.tmrGameSpeed.Enabled() == vb::False;
        });
        continue;
      }
      s.drive.When("ready for: " + turn.front().text, [this, first] { return ReadyFor(first); },
                   [this, turn] { RunTurn(turn); });
    }
    s.drive.When("the phase " + ph.name + " (Open " + ph.open + ", InTick " + ph.in_tick + ")", [this, &ph] {
      const std::string dump = Dump();
      if (Field(dump, "Open") != ph.open || Field(dump, "InTick") != ph.in_tick) return false;
      for (const forms::Form* f : s.p.Rt.OpenModals())
        if (!s.Shown(*f)) return false;
      return s.Shown(*s.p.Rt.InputForm());
    });
  }

  bool ReadyFor(const std::vector<std::string>& words) {
    if (words[0] == "click" || words[0] == "text") {
      forms::Form* f = FormOfControl(words[1]);
      return f != nullptr && s.Shown(*f) && s.p.Rt.InputForm() == f;
    }
    // Keys and writes to the game: while play runs.
    return s.Shown(s.p.frmGame) && s.p.Rt.OpenModals().empty();
  }

  void RunTurn(const std::vector<testkit::ScriptLine>& turn) {
    due = ticks;
    for (const testkit::ScriptLine& line : turn) {
      const std::vector<std::string>& words = line.words;
      if (words[0] == "click") {
        EXPECT_TRUE(ClickButton(words[1])) << line.text;
      } else if (words[0] == "key") {
        Key(QtKey(std::stoi(words[1])));
      } else if (words[0] == "text") {
        const std::string& text = line.rest_after[1];
        TypeInto(*FormOfControl(words[1]), text);
        auto* edit = qobject_cast<QLineEdit*>(s.Widget(*FormOfControl(words[1]), words[1].c_str()));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text().toStdString(), text);
      } else if (words[0] == "set") {
        // The game's own `set`, on the line as the script reader gives it.
        headless::ViewSource source(line.text);
        headless::ScriptReader reader(source);
        state.Set(*reader.Next());
      } else {
        ADD_FAILURE() << "a line the Qt run cannot play: " << line.text;
      }
    }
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
    s.drive.Then("watch the ticks", [this, matches] { before_tick = matches; });
    s.drive.When("the state the closing leads to", matches, [this] { before_tick = {}; });
    if (a.outcome == Outcome::Menu) {
      s.drive.Then("Go! in the new menu", [this] { EXPECT_TRUE(ClickButton("cmdGo")); });
      s.drive.When("the menu has closed", [this] { return s.p.Rt.OpenModals().empty() && s.p.frmGame.InTick == vb::False; });
    }
    s.NextTick("the ball moves on", [this] {
      EXPECT_EQ(Visible(), "frmGame ");
      EXPECT_EQ(s.p.frmGame.tmrGameSpeed.Enabled(), vb::True);
    });
    s.NextTick("and again");
    s.drive.Then("close the game window", [this] { EXPECT_TRUE(CloseBox(s.p.frmGame)); });
  }

  Session s;
  StateCommands state{s.p};
  int ticks = 0;
  int due = 0;
  std::function<void()> before_tick;
  bool ends = false;
  std::string after;  // the state the closing led to
};

class QtClosing : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(QtClosing, EndsCleanlyGoesOnOrChangesNothing) {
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
    run.s.drive.Then(closing + ", refused", [&] {
      const std::string before = run.Dump();
      const std::string visible = run.Visible();
      run.Closing(closing);
      EXPECT_EQ(run.Dump(), before) << "through the window system";
      EXPECT_EQ(run.Visible(), visible) << "through the window system";
      run.ClosingPastTheWindowSystem(closing);
      EXPECT_EQ(run.Dump(), before) << "straight to the widget";
      EXPECT_EQ(run.Visible(), visible) << "straight to the widget";
      EXPECT_TRUE(run.s.p.frmGame.Loaded());
      EXPECT_FALSE(run.s.rt.Ending());
    });
    allowed = &ph.allowed.front();
  }
  run.s.drive.Then(allowed->action, [&] { EXPECT_TRUE(run.Closing(allowed->action)); });
  run.ExpectOutcome(*allowed);

  run.s.drive.Start();
  const int status = run.s.rt.Exec([&] { run.s.p.Run(); });
  EXPECT_TRUE(run.s.drive.Done()) << "never got to: " << run.s.drive.Stuck() << "\nlast state: " << run.Dump();
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(run.s.rt.Ending());
  EXPECT_TRUE(run.s.p.Rt.OpenModals().empty());
  for (const forms::Form* f : run.s.p.Rt.AllForms()) {
    EXPECT_FALSE(f->Loaded()) << f->Design.Name;
    EXPECT_FALSE(run.s.Shown(*f)) << f->Design.Name;
  }
  if (!run.ends) {
    EXPECT_FALSE(run.after.empty()) << "the state after the closing was never seen";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPhaseEveryClosing, QtClosing,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(Phases().size())),
                                            ::testing::Range(0, static_cast<int>(kClosings.size()))),
                         ClosingCaseName);

}  // namespace
