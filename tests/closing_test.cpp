// Closing at every moment: for each phase the game can be in, every close box
// and every button of the game is tried. The window that takes input must do
// what its handlers say (end the program cleanly, or let the game go on in the
// right state); every other window must refuse, with a message for the line.
// Run in the sanitizer build, an end of the program from deep inside a tick
// must also leave no leak and touch nothing freed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "closing_phases.h"
#include "testkit/script_session.h"

namespace {

using namespace closing;

long LinesIn(const std::string& s) { return static_cast<long>(std::count(s.begin(), s.end(), '\n')); }

TEST(ClosingPhases, EachPhaseIsReachedAsDescribed) {
  for (const Phase& ph : Phases()) {
    ScriptSession s(ph.script + "dump\n");
    ASSERT_EQ(s.status, 0) << ph.name << ": " << s.err.str();
    ASSERT_FALSE(s.Lines().empty()) << ph.name;
    const std::string dump = s.Lines().back();
    EXPECT_EQ(testkit::DumpField(dump, "Open"), ph.open) << ph.name;
    EXPECT_EQ(testkit::DumpField(dump, "InTick"), ph.in_tick) << ph.name;
  }
}

class Closing : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(Closing, EndsCleanlyGoesOnOrIsRefused) {
  const auto [ph, closing, allowed] = CaseOf(GetParam());
  SCOPED_TRACE(ph.name + ", " + closing);

  // After the closing: a picture of the state, two more ticks and another.
  // Once the program has ended the rest, bad line included, is ignored.
  ScriptSession s(ph.script + closing + "\ndump\ntick 2\ndump\nno such command\n");
  const std::vector<std::string> lines = s.Lines();

  if (allowed == nullptr) {
    EXPECT_EQ(s.status, 2);
    EXPECT_EQ(s.err.str().rfind("line " + std::to_string(LinesIn(ph.script) + 1) + ": ", 0), 0u) << s.err.str();
    EXPECT_TRUE(s.runner->program().frmGame.Loaded());
    return;
  }

  if (allowed->outcome == Outcome::Ends) {
    EXPECT_EQ(s.status, 0) << s.err.str();
    EXPECT_EQ(s.err.str(), "");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "ended");
    EXPECT_EQ(lines.size(), 1u) << "something ran after the program ended";
    Program& p = s.P();
    EXPECT_TRUE(p.Rt.Ending());
    EXPECT_TRUE(p.Rt.OpenModals().empty());
    for (const forms::Form* f : p.Rt.AllForms()) EXPECT_FALSE(f->Loaded()) << f->Design.Name;
    return;
  }

  // The game goes on: the bad line at the end is the first one refused.
  EXPECT_EQ(s.status, 2) << s.err.str();
  EXPECT_EQ(s.err.str().rfind("line " + std::to_string(LinesIn(ph.script) + 5) + ": ", 0), 0u) << s.err.str();
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& [key, value] : allowed->fields) EXPECT_EQ(testkit::DumpField(lines[0], key), value) << key;
  if (allowed->outcome == Outcome::Plays) {
    EXPECT_NE(testkit::DumpField(lines[1], "Ball"), testkit::DumpField(lines[0], "Ball"))
        << "the ball does not move after the closing";
    EXPECT_EQ(testkit::DumpField(lines[1], "Open"), "[]");
  } else {
    EXPECT_EQ(lines[1], lines[0]) << "something moved behind the menu";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPhaseEveryClosing, Closing,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(Phases().size())),
                                            ::testing::Range(0, static_cast<int>(kClosings.size()))),
                         ClosingCaseName);

}  // namespace
