// The ball against the side walls, the score bar and the bat, and the
// lost ball. Every position below is where the ball stands when the tick's
// collision procedures look at it, after the tick has moved it (BallAtCheck).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/rules_game.h"

namespace rules {
namespace {

// --- walls and the score bar -----------------------------------------------------

struct WallRow {
  const char* name;
  double left, top;  // at check time
  int dx, dy;
  double left_after, top_after;
  int dx_after, dy_after;
};

class Walls : public ::testing::TestWithParam<WallRow> {};

TEST_P(Walls, AWallReflectsOnlyABallStrictlyBeyondIt) {
  const WallRow& row = GetParam();
  RulesGame game;
  game.SetVelocity(row.dx, row.dy);
  game.BallAtCheck(row.left, row.top);
  game.Tick();
  EXPECT_EQ(game.BallLeft(), row.left_after);
  EXPECT_EQ(game.BallTop(), row.top_after);
  EXPECT_EQ(game.BallDX(), row.dx_after);
  EXPECT_EQ(game.BallDY(), row.dy_after);
  EXPECT_EQ(game.p.Lives, 3);
}

constexpr double kRightRest = kFormWidth - kBallSize;  // 6975: right edge on the wall

INSTANTIATE_TEST_SUITE_P(
    WallsAndBat, Walls,
    ::testing::Values(
        WallRow{"past the left wall moving left", -10, 3000, -30, 200, 0, 3000, 30, 200},
        WallRow{"half a twip past the left wall", -0.5, 3000, -30, 200, 0, 3000, 30, 200},
        // The reflection does not look at the sign of the velocity.
        WallRow{"past the left wall moving right", -10, 3000, 30, 200, 0, 3000, -30, 200},
        WallRow{"touching the left wall", 0, 3000, -30, 200, 0, 3000, -30, 200},
        WallRow{"past the right wall moving right", kRightRest + 1, 3000, 30, 200, kRightRest, 3000, -30, 200},
        WallRow{"half a twip past the right wall", kRightRest + 0.5, 3000, 30, 200, kRightRest, 3000, -30, 200},
        WallRow{"past the right wall moving left", kRightRest + 1, 3000, -30, 200, kRightRest, 3000, 30, 200},
        WallRow{"touching the right wall", kRightRest, 3000, 30, 200, kRightRest, 3000, 30, 200},
        WallRow{"above the score bar moving up", 3000, 494, 20, -200, 3000, 495, 20, 200},
        WallRow{"above the score bar moving down", 3000, 494, 20, 200, 3000, 495, 20, -200},
        WallRow{"touching the score bar", 3000, 495, 20, -200, 3000, 495, 20, -200},
        WallRow{"past the left wall and the score bar", -10, 400, -30, -200, 0, 495, 30, 200},
        WallRow{"past the right wall and the score bar", kRightRest + 5, 400, 30, -200, kRightRest, 495, -30, 200},
        WallRow{"standing still past a wall", -10, 3000, 0, 0, 0, 3000, 0, 0}),
    [](const auto& info) { return TestName(info.param.name); });

// --- the bounce off the bat -------------------------------------------------------

struct BounceRow {
  const char* name;
  double offset;  // ball's centre minus the bat's centre, at bounce time
  int bat_dx;     // BatDX at bounce time
  int start;      // BatDX before the tick: round(0.8 * start) == bat_dx
  int ball_dx;    // the new BallDX
};

class Bounce : public ::testing::TestWithParam<BounceRow> {};

TEST_P(Bounce, TheNewBallDXIsAFifthOfTheOffsetPlusHalfTheBatSpeed) {
  const BounceRow& row = GetParam();
  RulesGame game;
  // The tick moves the bat freely by `start` and damps BatDX to `bat_dx`
  // before the ball is played against it.
  game.g.Bat.Left = kServeBatLeft;
  game.p.BatDX = row.start;
  const double bat_left = kServeBatLeft + row.start;
  const double ball_left = bat_left + kBatWidth / 2 + row.offset - kBallSize / 2;
  game.SetVelocity(-77, 200);  // forgotten by the bounce
  game.BallAtCheck(ball_left, kBatTop - kBallSize + 100);
  game.Tick();
  ASSERT_EQ(game.BatLeft(), bat_left);
  ASSERT_EQ(game.BatDX(), row.bat_dx);
  EXPECT_EQ(game.BallDX(), row.ball_dx);
  EXPECT_EQ(game.BallDY(), -200);
  EXPECT_EQ(game.BallTop(), kBatTop - kBallSize);  // sitting on the bat
  EXPECT_EQ(game.BallLeft(), ball_left);
  EXPECT_EQ(game.p.Lives, 3);
}

INSTANTIATE_TEST_SUITE_P(
    WallsAndBat, Bounce,
    ::testing::Values(
        // The worked examples of the bounce.
        BounceRow{"100 right resting bat", 100, 0, 0, 20},
        BounceRow{"100 right bat 50", 100, 50, 62, 45},
        BounceRow{"100 right bat minus 45", 100, -45, -56, -2},  // -2.5, ties to even
        BounceRow{"100.5 right", 100.5, 0, 0, 20},               // e from -100.5 is -100
        BounceRow{"on the centre", 0, 0, 0, 0},
        BounceRow{"2 right", 2, 0, 0, 0},
        BounceRow{"3 right", 3, 0, 0, 1},
        BounceRow{"12 left bat 5", -12, 5, 6, 0},  // 2.5 - 2 = 0.5, ties to even
        BounceRow{"1031 right bat 549", 1031, 549, 686, 480},
        // Their mirror images, and the halfway offsets.
        BounceRow{"100 left resting bat", -100, 0, 0, -20},
        BounceRow{"3 left", -3, 0, 0, -1},
        BounceRow{"2.5 right", 2.5, 0, 0, 0},   // e from -2.5 is -2
        BounceRow{"3.5 right", 3.5, 0, 0, 1},   // e from -3.5 is -4, f from 0.8 is 1
        BounceRow{"1031 left bat minus 549", -1031, -549, -686, -480},
        // Only the sum is rounded: 2.5 + 1 = 3.5 gives 4, where rounding the
        // half of BatDX by itself would give 2 + 1 = 3.
        BounceRow{"3 right bat 5", 3, 5, 6, 4},
        BounceRow{"3 left bat minus 5", -3, -5, -6, -4}),
    [](const auto& info) { return TestName(info.param.name); });

// --- the bat zone, over the bat, the miss ------------------------------------------

enum class Outcome { Nothing, Bounce, Lost };

struct ZoneRow {
  const char* name;
  double left, top;  // at check time; the bat rests at Left 2711.25 .. 4518.75, Top 4920 .. 5295
  Outcome outcome;
};

class BatZone : public ::testing::TestWithParam<ZoneRow> {};

TEST_P(BatZone, EveryComparisonIsStrict) {
  const ZoneRow& row = GetParam();
  RulesGame game;
  game.SetVelocity(0, 200);
  game.BallAtCheck(row.left, row.top);
  game.Tick();
  switch (row.outcome) {
    case Outcome::Nothing:
      EXPECT_EQ(game.BallLeft(), row.left);
      EXPECT_EQ(game.BallTop(), row.top);
      EXPECT_EQ(game.BallDY(), 200);
      EXPECT_EQ(game.p.Lives, 3);
      break;
    case Outcome::Bounce:
      EXPECT_EQ(game.BallLeft(), row.left);
      EXPECT_EQ(game.BallTop(), kBatTop - kBallSize);
      EXPECT_EQ(game.BallDY(), -200);
      EXPECT_EQ(game.p.Lives, 3);
      break;
    case Outcome::Lost:
      EXPECT_EQ(game.p.Lives, 2);
      EXPECT_EQ(game.BallLeft(), kServeBallLeft);
      EXPECT_EQ(game.BallTop(), kServeBallTop);
      EXPECT_EQ(game.BallDY(), 200);
      EXPECT_EQ(game.g.ScoreBar.Caption, "Level 1, 2 Lives, Score: 0");
      break;
  }
  EXPECT_TRUE(game.rt.opened.empty());
}

constexpr double kBatLeft = kServeBatLeft, kBatRight = kServeBatLeft + kBatWidth;  // 2711.25, 4518.75
constexpr double kInZone = kBatTop - kBallSize + 100;     // bottom edge 100 below the bat's top
constexpr double kOnBatBottom = kBatTop + kBatHeight - kBallSize;  // bottom edge on the bat's bottom

INSTANTIATE_TEST_SUITE_P(
    WallsAndBat, BatZone,
    ::testing::Values(
        ZoneRow{"bottom on the bat's top edge", 3000, kBatTop - kBallSize, Outcome::Nothing},
        ZoneRow{"bottom half a twip below the bat's top edge", 3000, kBatTop - kBallSize + 0.5, Outcome::Bounce},
        ZoneRow{"right edge on the bat's left edge", kBatLeft - kBallSize, kInZone, Outcome::Nothing},
        ZoneRow{"right edge a quarter twip over the bat", kBatLeft - kBallSize + 0.25, kInZone, Outcome::Bounce},
        ZoneRow{"left edge on the bat's right edge", kBatRight, kInZone, Outcome::Nothing},
        ZoneRow{"left edge a quarter twip over the bat", kBatRight - 0.25, kInZone, Outcome::Bounce},
        ZoneRow{"beside the bat, bottom on the bat's bottom", kBatLeft - kBallSize, kOnBatBottom, Outcome::Nothing},
        ZoneRow{"beside the bat, bottom half a twip lower", kBatLeft - kBallSize, kOnBatBottom + 0.5, Outcome::Lost},
        ZoneRow{"right of the bat, bottom on the bat's bottom", kBatRight, kOnBatBottom, Outcome::Nothing},
        ZoneRow{"right of the bat, bottom half a twip lower", kBatRight, kOnBatBottom + 0.5, Outcome::Lost},
        ZoneRow{"far below, beside the bat", 100, 6000, Outcome::Lost},
        // Over the bat is over the bat, however far below it the ball is.
        ZoneRow{"far below, over the bat", 3000, 6000, Outcome::Bounce}),
    [](const auto& info) { return TestName(info.param.name); });

TEST(WallsAndBat, TheFarthestBallStillOverTheBatIs1031TwipsFromItsCentre) {
  // 1031.25 is where the edges meet: 1031 bounces, 1031.25 falls on.
  for (const double offset : {1031.0, -1031.0, 1031.25, -1031.25}) {
    SCOPED_TRACE("offset " + std::to_string(offset));
    RulesGame game;
    game.SetVelocity(0, 200);
    game.BallAtCheck(kServeBatLeft + kBatWidth / 2 + offset - kBallSize / 2, kInZone);
    game.Tick();
    EXPECT_EQ(game.BallDY(), offset == 1031.0 || offset == -1031.0 ? -200 : 200);
  }
}

// --- the order of the steps ---------------------------------------------------------

struct WallThenBatRow {
  const char* name;
  double bat_left;
  double left;  // at check time, beyond a side wall
  int dx;
  double left_after;
  int ball_dx;  // from the offset of the corrected position
};

TEST(WallsAndBat, ABallPastASideWallAndOverTheBatBouncesFromItsCorrectedPlace) {
  const WallThenBatRow rows[] = {
      // Bat centre 908.75, ball centre 127.5 once put back at 0: e 781.25 -> 781,
      // f -156.2 -> -156. The uncorrected Left -20 would give -160.
      {"left wall", 5, -20, -30, 0, -156},
      // Mirror image: bat centre 6321.25, ball centre 7102.5: e -781, f 156.
      {"right wall", kFormWidth - kBatWidth - 5, kFormWidth - kBallSize + 25, 30, kFormWidth - kBallSize, 156},
  };
  for (const WallThenBatRow& row : rows) {
    SCOPED_TRACE(row.name);
    RulesGame game;
    game.g.Bat.Left = row.bat_left;
    game.SetVelocity(row.dx, 200);
    game.BallAtCheck(row.left, kInZone);
    game.Tick();
    EXPECT_EQ(game.BatLeft(), row.bat_left);
    EXPECT_EQ(game.BallLeft(), row.left_after);
    EXPECT_EQ(game.BallTop(), kBatTop - kBallSize);
    EXPECT_EQ(game.BallDX(), row.ball_dx);
    EXPECT_EQ(game.BallDY(), -200);
  }
}

TEST(WallsAndBat, TheBounceDoesNotLookAtTheBallsDirection) {
  RulesGame game;
  game.SetVelocity(0, -200);  // moving up, yet over the bat in the zone
  game.BallAtCheck(3000, kInZone);
  game.Tick();
  EXPECT_EQ(game.BallTop(), kBatTop - kBallSize);
  EXPECT_EQ(game.BallDY(), 200);  // sent down
  // e = 3615 - 3127.5 = 487.5 -> 488, f = -97.6 -> -98.
  EXPECT_EQ(game.BallDX(), -98);
  // Next tick it is back in the zone over the bat, and bounces up again.
  game.Tick();
  EXPECT_EQ(game.BallLeft(), 2902);
  EXPECT_EQ(game.BallTop(), kBatTop - kBallSize);
  EXPECT_EQ(game.BallDY(), -200);
  EXPECT_EQ(game.BallDX(), -117);  // e 585.5 -> 586, f -117.2
}

TEST(WallsAndBat, ABatThatSlidesUnderAWaitingBallBouncesIt) {
  RulesGame game;
  game.SetVelocity(0, 10);
  game.BallAtCheck(4600, kInZone);  // in the zone, right of the bat
  game.Tick();
  EXPECT_EQ(game.BallTop(), kInZone);
  EXPECT_EQ(game.BallDY(), 10);
  // The tick moves the bat before it plays the ball against it.
  game.p.BatDX = 300;
  game.Tick();
  EXPECT_EQ(game.BatLeft(), kServeBatLeft + 300);
  EXPECT_EQ(game.BatDX(), 240);
  EXPECT_EQ(game.BallTop(), kBatTop - kBallSize);
  EXPECT_EQ(game.BallDY(), -10);
  // e = 3915 - 4727.5 = -812.5 -> -812, f = 162.4 -> 162, plus 240 / 2.
  EXPECT_EQ(game.BallDX(), 282);
}

// --- the lost ball ---------------------------------------------------------------------

TEST(WallsAndBat, ALostBallCostsOneLifeAndIsServedAtOnce) {
  RulesGame game;
  game.p.BatDX = 30;
  game.SetVelocity(25, 200);
  game.BallAtCheck(100, 5100);
  game.Tick();
  EXPECT_EQ(game.p.Lives, 2);
  EXPECT_EQ(game.BallLeft(), kServeBallLeft);
  EXPECT_EQ(game.BallTop(), kServeBallTop);
  EXPECT_EQ(game.BallDY(), 200);
  EXPECT_GE(game.BallDX(), -30);
  EXPECT_LE(game.BallDX(), 30);
  EXPECT_EQ(game.BatDX(), 0);
  EXPECT_EQ(game.BatLeft(), kServeBatLeft);
  EXPECT_EQ(game.g.ScoreBar.Caption, "Level 1, 2 Lives, Score: 0");
  EXPECT_TRUE(game.rt.opened.empty());
  // The next tick moves the ball on from its serve place.
  const int dx = game.BallDX();
  game.Tick();
  EXPECT_EQ(game.p.Lives, 2);
  EXPECT_EQ(game.BallLeft(), kServeBallLeft + dx);
  EXPECT_EQ(game.BallTop(), kServeBallTop + 200);
}

TEST(WallsAndBat, TheLastLifeIsLostOnceAndANewGameFollows) {
  RulesGame game;
  game.p.Lives = 1;
  std::string bar_in_menu;
  game.OnOpen([&](forms::Form&) { bar_in_menu = game.g.ScoreBar.Caption; });
  game.BallAtCheck(100, 6000);
  game.Tick();
  // One game over: one menu (150 points not beaten, so no name is asked),
  // and the new game's three lives, not two.
  EXPECT_EQ(game.rt.opened, std::vector<std::string>{"frmMenu"});
  EXPECT_EQ(bar_in_menu, "Level 1, 0 Lives, Score: 0");
  EXPECT_EQ(game.p.Lives, 3);
  EXPECT_EQ(game.g.ScoreBar.Caption, "Level 1, 3 Lives, Score: 0");
  EXPECT_EQ(game.BallTop(), kServeBallTop);
  EXPECT_EQ(game.g.tmrGameSpeed.Enabled(), vb::True);
  EXPECT_EQ(game.g.InTick, vb::False);
}

}  // namespace
}  // namespace rules
