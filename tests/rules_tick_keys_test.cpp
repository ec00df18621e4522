// The game tick (bat move, damping, halving against a wall, the ball's step,
// the re-entrancy guard) and the keyboard (the arrow keys and the P key).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/rules_game.h"

namespace rules {
namespace {

// The ball still and far from everything, so that only the bat moves.
void StillBall(RulesGame& game) {
  game.SetVelocity(0, 0);
  game.g.Ball.Left = kServeBallLeft;
  game.g.Ball.Top = 3000;
}

// --- damping while the bat moves freely ----------------------------

struct DampingRow {
  const char* name;
  int start;          // BatDX before the first tick
  double start_left;  // Bat.Left before the first tick, with room for the whole glide
  std::vector<int> following;  // BatDX after each tick
};

class Damping : public ::testing::TestWithParam<DampingRow> {};

TEST_P(Damping, EachTickMovesTheBatByBatDXThenTakesFourFifths) {
  const DampingRow& row = GetParam();
  RulesGame game;
  StillBall(game);
  game.g.Bat.Left = row.start_left;
  game.p.BatDX = row.start;
  double left = row.start_left;
  int v = row.start;
  for (std::size_t k = 0; k < row.following.size(); ++k) {
    SCOPED_TRACE("tick " + std::to_string(k + 1));
    game.Tick();
    left += v;
    EXPECT_EQ(game.BatLeft(), left);
    EXPECT_EQ(game.BatDX(), row.following[k]);
    v = game.BatDX();
  }
}

INSTANTIATE_TEST_SUITE_P(
    BatTick, Damping,
    ::testing::Values(
        DampingRow{"from_50", 50, 100, {40, 32, 26, 21, 17, 14, 11, 9, 7, 6, 5, 4, 3, 2, 2, 2, 2}},
        DampingRow{"from_549",
                   549,
                   10,
                   {439, 351, 281, 225, 180, 144, 115, 92, 74, 59, 47, 38, 30, 24, 19, 15, 12, 10, 8, 6, 5, 4, 3, 2,
                    2, 2}},
        DampingRow{"from_minus_50", -50, 5000, {-40, -32, -26, -21, -17, -14, -11, -9, -7, -6, -5, -4, -3, -2, -2, -2}},
        DampingRow{"from_minus_549",
                   -549,
                   5400,
                   {-439, -351, -281, -225, -180, -144, -115, -92, -74, -59, -47, -38, -30, -24, -19, -15, -12, -10,
                    -8, -6, -5, -4, -3, -2, -2}},
        DampingRow{"from_3", 3, 2000, {2, 2, 2}},
        DampingRow{"from_2", 2, 2000, {2, 2, 2}},
        DampingRow{"from_1", 1, 2000, {1, 1, 1}},
        DampingRow{"from_minus_1", -1, 2000, {-1, -1, -1}},
        DampingRow{"resting_bat_stays", 0, 2000, {0, 0, 0}}),
    [](const auto& info) { return TestName(info.param.name); });

// --- halving when the step is refused --------------------------------

struct HalvingRow {
  int v, halved;
};

TEST(BatTick, ABlockedBatStaysAndHalvesBatDXWithTiesToEven) {
  const HalvingRow rows[] = {{-7, -4}, {-5, -2}, {-3, -2}, {-2, -1}, {-1, 0}, {0, 0},
                             {1, 0},   {2, 1},   {3, 2},   {5, 2},   {7, 4}};
  for (const HalvingRow& row : rows) {
    SCOPED_TRACE("BatDX " + std::to_string(row.v));
    RulesGame game;
    StillBall(game);
    // Against the wall it is pushed towards: the left edge on 0, or the right
    // edge on frmGame.Width; a step of 0 is refused there too.
    const double left = row.v <= 0 ? 0 : kFormWidth - kBatWidth;
    game.g.Bat.Left = left;
    game.p.BatDX = row.v;
    game.Tick();
    EXPECT_EQ(game.BatLeft(), left);
    EXPECT_EQ(game.BatDX(), row.halved);
  }
}

// --- approach to a wall, and exact-wall refusals ------------------------

struct Step {
  double gap;  // twips between the bat and the wall it moves to
  int speed;   // BatDX, positive towards that wall
};

// Worked through: (30, -50) -> (30, -25), (5, -20), ... (1, 0).
const std::vector<Step> kApproach = {{30, 25}, {5, 20}, {5, 10}, {5, 5}, {5, 2},
                                     {3, 2},   {1, 2},  {1, 1},  {1, 0}, {1, 0}};

TEST(BatTick, ApproachToTheLeftWallComesToRestOneTwipAway) {
  RulesGame game;
  StillBall(game);
  game.g.Bat.Left = 30;
  game.p.BatDX = -50;
  for (std::size_t k = 0; k < kApproach.size(); ++k) {
    SCOPED_TRACE("tick " + std::to_string(k + 1));
    game.Tick();
    EXPECT_EQ(game.BatLeft(), kApproach[k].gap);
    EXPECT_EQ(game.BatDX(), -kApproach[k].speed);
  }
}

TEST(BatTick, ApproachToTheRightWallComesToRestOneTwipShort) {
  RulesGame game;
  StillBall(game);
  const double rest = kFormWidth - kBatWidth;  // Bat.Left with the right edge on the wall
  game.g.Bat.Left = rest - 30;
  game.p.BatDX = 50;
  for (std::size_t k = 0; k < kApproach.size(); ++k) {
    SCOPED_TRACE("tick " + std::to_string(k + 1));
    game.Tick();
    EXPECT_EQ(game.BatLeft(), rest - kApproach[k].gap);
    EXPECT_EQ(game.BatDX(), kApproach[k].speed);
  }
}

struct WallStepRow {
  const char* name;
  double left;
  int v;
  double left_after;
  int v_after;
};

TEST(BatTick, AStepOntoAWallIsRefusedAndOneShortOfItIsTaken) {
  const double right = kFormWidth - kBatWidth;  // 5422.5
  const WallStepRow rows[] = {
      {"left edge would land on 0", 5, -5, 5, -2},           // -2.5 -> -2
      {"left edge would land on 1", 5, -4, 1, -3},           // 0.8 * -4 = -3.2
      {"left edge would pass 0", 5, -6, 5, -3},
      {"right edge would land on the wall", right - 5, 5, right - 5, 2},  // 2.5 -> 2
      {"right edge would land 1 short", right - 5, 4, right - 1, 3},
      {"right edge would pass the wall", right - 5, 6, right - 5, 3},
      // Both tests are made whatever the sign: a bat placed beyond a wall is
      // refused a small step away from it that leaves it beyond.
      {"bat beyond the left wall moving right", -10, 5, -10, 2},
      {"bat beyond the right wall moving left", right + 10, -5, right + 10, -2},
  };
  for (const WallStepRow& row : rows) {
    SCOPED_TRACE(row.name);
    RulesGame game;
    StillBall(game);
    game.g.Bat.Left = row.left;
    game.p.BatDX = row.v;
    game.Tick();
    EXPECT_EQ(game.BatLeft(), row.left_after);
    EXPECT_EQ(game.BatDX(), row.v_after);
  }
}

// --- the ball's step and the re-entrancy guard ---------------------------

TEST(BatTick, TheBallMovesItsWholeStepEveryTick) {
  RulesGame game;
  game.g.Ball.Left = 1000;
  game.g.Ball.Top = 2500;
  game.SetVelocity(-30, 77);
  game.Tick();
  EXPECT_EQ(game.BallLeft(), 970);
  EXPECT_EQ(game.BallTop(), 2577);
  game.Tick();
  EXPECT_EQ(game.BallLeft(), 940);
  EXPECT_EQ(game.BallTop(), 2654);
}

TEST(BatTick, ATimerEventDuringATickChangesNothing) {
  RulesGame game;
  game.g.Ball.Left = 1000;
  game.g.Ball.Top = 2500;
  game.SetVelocity(-30, 200);
  game.p.BatDX = 50;
  game.g.InTick = vb::True;
  game.Tick(3);
  EXPECT_EQ(game.BallLeft(), 1000);
  EXPECT_EQ(game.BallTop(), 2500);
  EXPECT_EQ(game.BatLeft(), kServeBatLeft);
  EXPECT_EQ(game.BatDX(), 50);
  EXPECT_EQ(game.g.InTick, vb::True);
  // Once the running tick has finished, the next event is a tick again.
  game.g.InTick = vb::False;
  game.Tick();
  EXPECT_EQ(game.BallTop(), 2700);
  EXPECT_EQ(game.BatLeft(), kServeBatLeft + 50);
  EXPECT_EQ(game.g.InTick, vb::False);
}

// --- the arrow keys --------------------------------------------------------

struct ArrowRow {
  int before, after;  // BatDX around one press of the right arrow
};

class Arrows : public ::testing::TestWithParam<ArrowRow> {};

TEST_P(Arrows, RightArrowHalvesAnOpposingSpeedThenPushesBelow500) {
  RulesGame game;
  game.p.BatDX = GetParam().before;
  game.Key(forms::key::Right);
  EXPECT_EQ(game.BatDX(), GetParam().after);
}

TEST_P(Arrows, LeftArrowIsTheMirrorImage) {
  RulesGame game;
  game.p.BatDX = -GetParam().before;
  game.Key(forms::key::Left);
  EXPECT_EQ(game.BatDX(), -GetParam().after);
}

TEST_P(Arrows, ShiftCtrlAndAltChangeNothing) {
  for (int shift : {1, 2, 4, 7}) {
    SCOPED_TRACE("shift " + std::to_string(shift));
    RulesGame game;
    game.p.BatDX = GetParam().before;
    game.Key(forms::key::Right, shift);
    EXPECT_EQ(game.BatDX(), GetParam().after);
    game.p.BatDX = -GetParam().before;
    game.Key(forms::key::Left, shift);
    EXPECT_EQ(game.BatDX(), -GetParam().after);
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, Arrows,
                         ::testing::Values(ArrowRow{-549, -224},  // -274.5 -> -274, ties to even
                                           ArrowRow{-100, 0}, ArrowRow{-51, 24},  // -25.5 -> -26
                                           ArrowRow{-3, 48},                      // -1.5 -> -2
                                           ArrowRow{-1, 50},                      // -0.5 -> 0
                                           ArrowRow{0, 50}, ArrowRow{450, 500}, ArrowRow{499, 549},
                                           ArrowRow{500, 500}, ArrowRow{549, 549}),
                         [](const auto& info) {
                           const int v = info.param.before;
                           return (v < 0 ? "from_minus_" : "from_") + std::to_string(v < 0 ? -v : v);
                         });

TEST(Keys, EveryPressIsOneStep) {
  RulesGame game;
  game.Key(forms::key::Right);
  game.Key(forms::key::Right);
  EXPECT_EQ(game.BatDX(), 100);
  // Reversing at full speed takes more than one press.
  game.p.BatDX = -549;
  game.Key(forms::key::Right);
  EXPECT_EQ(game.BatDX(), -224);
  game.Key(forms::key::Right);
  EXPECT_EQ(game.BatDX(), -62);  // -112, then plus 50
  game.p.BatDX = 549;
  game.Key(forms::key::Left);
  EXPECT_EQ(game.BatDX(), 224);
  game.Key(forms::key::Left);
  EXPECT_EQ(game.BatDX(), 62);
}

TEST(Keys, OtherKeysAreIgnored) {
  // Up, down, space, Home, 'A', F1 (112, the code of a lower-case 'p' elsewhere),
  // and codes that equal the arrows' or P's only outside 16 bits or by sign.
  using namespace forms::key;
  for (int code : {Up, Down, 32, 36, 65, 112, 0, -Right, -Left, -P, Right + 256, P + 256, 32767, -32768}) {
    SCOPED_TRACE("key " + std::to_string(code));
    RulesGame game;
    game.p.BatDX = -123;
    game.Key(code);
    game.Key(code, 1);
    EXPECT_EQ(game.BatDX(), -123);
    EXPECT_EQ(game.g.tmrGameSpeed.Enabled(), vb::True);
    EXPECT_TRUE(game.rt.opened.empty());
  }
}

TEST(Keys, APressBetweenTwoTicksTakesEffectAtTheNextTick) {
  RulesGame game;
  StillBall(game);
  game.Key(forms::key::Right);
  EXPECT_EQ(game.BatLeft(), kServeBatLeft);  // the key only sets BatDX
  EXPECT_EQ(game.BatDX(), 50);
  double left = kServeBatLeft;
  for (int move : {50, 40, 32, 26, 21}) {
    SCOPED_TRACE("move " + std::to_string(move));
    game.Tick();
    left += move;
    EXPECT_EQ(game.BatLeft(), left);
  }
  // A second press in the glide adds to what the damping left.
  EXPECT_EQ(game.BatDX(), 17);
  game.Key(forms::key::Right);
  game.Tick();
  EXPECT_EQ(game.BatLeft(), left + 67);
  EXPECT_EQ(game.BatDX(), 54);  // 53.6
}

// --- the P key -------------------------------------------------------------

enum class CloseBy { Continue, CloseBox };

class Pause : public ::testing::TestWithParam<CloseBy> {};

TEST_P(Pause, PStopsTheTimerAroundThePauseWindowAndKeepsEveryVelocity) {
  RulesGame game;
  game.g.Ball.Left = 1000;
  game.g.Ball.Top = 2500;
  game.SetVelocity(-30, 200);
  game.p.BatDX = 50;
  int seen = 0;
  game.OnOpen([&](forms::Form& f) {
    ++seen;
    ASSERT_EQ(&f, &game.p.frmGamePaused);
    EXPECT_EQ(f.CurrentCaption(), "Game paused...");
    EXPECT_EQ(game.g.tmrGameSpeed.Enabled(), vb::False);
    // No tick runs and the game window takes no key while the window is open.
    game.Tick(5);
    game.Key(forms::key::Left);
    game.Key(forms::key::P);
    EXPECT_EQ(game.BallLeft(), 1000);
    EXPECT_EQ(game.BallTop(), 2500);
    EXPECT_EQ(game.BatLeft(), kServeBatLeft);
    EXPECT_EQ(game.BatDX(), 50);
    if (GetParam() == CloseBy::Continue)
      game.rt.DeliverClick(game.p.frmGamePaused.Close);
    else
      game.rt.DeliverClose(f);
    EXPECT_FALSE(f.Loaded());
  });
  game.Key(forms::key::P);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(game.rt.opened, std::vector<std::string>{"frmGamePaused"});
  EXPECT_EQ(game.g.tmrGameSpeed.Enabled(), vb::True);
  EXPECT_EQ(game.BatDX(), 50);
  EXPECT_EQ(game.BallDX(), -30);
  EXPECT_EQ(game.BallDY(), 200);
  // Play resumes where it stopped: the bat glides on at the speed it had.
  game.Tick();
  EXPECT_EQ(game.BatLeft(), kServeBatLeft + 50);
  EXPECT_EQ(game.BatDX(), 40);
  EXPECT_EQ(game.BallLeft(), 970);
  EXPECT_EQ(game.BallTop(), 2700);
}

INSTANTIATE_TEST_SUITE_P(Keys, Pause, ::testing::Values(CloseBy::Continue, CloseBy::CloseBox),
                         [](const auto& info) {
                           return std::string(info.param == CloseBy::Continue ? "Continue" : "CloseBox");
                         });

TEST(Keys, PPausesWhateverTheShiftStateAndAlwaysRestartsTheTimer) {
  for (int shift : {0, 1, 2, 4, 7}) {
    SCOPED_TRACE("shift " + std::to_string(shift));
    RulesGame game;
    bool stopped = false;
    game.OnOpen([&](forms::Form&) { stopped = game.g.tmrGameSpeed.Enabled() == vb::False; });
    game.Key(forms::key::P, shift);
    EXPECT_EQ(game.rt.opened, std::vector<std::string>{"frmGamePaused"});
    EXPECT_TRUE(stopped);
    EXPECT_EQ(game.g.tmrGameSpeed.Enabled(), vb::True);
  }
  // Even a timer that was off before the key runs after the pause window.
  RulesGame game;
  game.g.tmrGameSpeed.Enabled(vb::False);
  game.Key(forms::key::P);
  EXPECT_EQ(game.g.tmrGameSpeed.Enabled(), vb::True);
}

}  // namespace
}  // namespace rules
