// The ball against the bricks (the corner rule, damage, scoring, the bounce)
// and the cleared level (bonus, interval, announcement),
// with this implementation's choices: the score stops at 32767 and the tick
// interval at 16 ms.
//
// Bricks, Left .. Right:
//   row 960:  16 0..615, 6 600..1815, 7 1800..3015, 8 3000..4215, 9 4200..5415, 10 5400..6615, 19 6600..7215
//   row 1200: 0 0..1215, 1 1200..2415, 2 2400..3615, 3 3600..4815, 4 4800..6015, 5 6000..7215
//   row 1440: 17 0..615, 11 600..1815, 12 1800..3015, 13 3000..4215, 14 4200..5415, 15 5400..6615, 18 6600..7215
// each 255 high, so rows overlap by 15 twips and so do neighbours in a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/rules_game.h"

namespace rules {
namespace {

constexpr int kUnhurt = forms::Shape::kDiagonalCross, kHitOnce = forms::Shape::kDownwardDiagonal,
              kHitTwice = forms::Shape::kTransparent;

bool Has(const std::vector<int>& v, int i) { return std::find(v.begin(), v.end(), i) != v.end(); }

// Every brick standing but `hidden`, and hit once exactly when in `damaged`.
void ExpectBricks(RulesGame& game, const std::vector<int>& hidden, const std::vector<int>& damaged) {
  for (int i = 0; i < frmGameForm::kBrickCount; ++i) {
    SCOPED_TRACE("Bricks(" + std::to_string(i) + ")");
    EXPECT_EQ(game.g.Bricks(i).Visible, Has(hidden, i) ? vb::False : vb::True);
    EXPECT_EQ(game.g.Bricks(i).FillStyle, Has(damaged, i) ? kHitOnce : kUnhurt);
  }
}

// --- the corner rule and the bounce ----------------------------------------------

struct CornerRow {
  const char* name;
  double left, top;  // the ball at CheckBricks time
  std::vector<int> hidden;
  int dx, dy;
  std::vector<int> damaged;
  bool reverse_x, reverse_y;
};

class Corners : public ::testing::TestWithParam<CornerRow> {};

TEST_P(Corners, CornersInsideBricksDamageThemAndVoteForTheBounce) {
  const CornerRow& row = GetParam();
  RulesGame game;
  game.HideBricks(row.hidden);
  game.SetVelocity(row.dx, row.dy);
  game.BallAtCheck(row.left, row.top);
  game.Tick();
  ExpectBricks(game, row.hidden, row.damaged);
  // A reversed axis puts the ball back, on that axis, where the tick found it.
  EXPECT_EQ(game.BallDX(), row.reverse_x ? -row.dx : row.dx);
  EXPECT_EQ(game.BallDY(), row.reverse_y ? -row.dy : row.dy);
  EXPECT_EQ(game.BallLeft(), row.reverse_x ? row.left - row.dx : row.left);
  EXPECT_EQ(game.BallTop(), row.reverse_y ? row.top - row.dy : row.top);
  EXPECT_EQ(game.p.Score, 0);
  EXPECT_EQ(game.p.BricksLeft, 19);
}

INSTANTIATE_TEST_SUITE_P(
    BrickHits, Corners,
    ::testing::Values(
        // The top-left corner in the strip shared by 11 and
        // 12, the top-right in 12 alone: HitX -1, HitY -3.
        CornerRow{"strip of 11 and 12 moving up-left", 1805, 1600, {}, -30, -200, {11, 12}, true, true},
        CornerRow{"strip of 11 and 12 moving up-right", 1805, 1600, {}, 30, -200, {11, 12}, false, true},
        CornerRow{"strip of 11 and 12 moving down-left", 1805, 1600, {}, -30, 200, {11, 12}, true, false},
        CornerRow{"strip of 11 and 12 moving down-right", 1805, 1600, {}, 30, 200, {11, 12}, false, false},
        // Both top corners in one wide brick: HitX 0, HitY -2.
        CornerRow{"both top corners in 13 moving up-left", 3300, 1600, {}, -30, -200, {13}, false, true},
        CornerRow{"both top corners in 13 moving up-right", 3300, 1600, {}, 30, -200, {13}, false, true},
        // Only the top-left corner in a brick (12 gone): HitX -1, HitY -1.
        CornerRow{"top-left alone in 11 moving up-left", 1700, 1600, {12}, -30, -200, {11}, true, true},
        CornerRow{"top-left alone in 11 moving up-right", 1700, 1600, {12}, 30, -200, {11}, false, true},
        CornerRow{"top-left alone in 11 with BallDX 0", 1700, 1600, {12}, 0, -200, {11}, false, true},
        CornerRow{"top-left alone in 11 with BallDY 0", 1700, 1600, {12}, -30, 0, {11}, true, false},
        // From above: both bottom corners in 8, or the bottom-right alone (7 gone).
        CornerRow{"both bottom corners in 8 falling", 3300, 805, {}, 30, 200, {8}, false, true},
        CornerRow{"bottom-right alone in 8 falling right", 2900, 805, {7}, 30, 200, {8}, true, true},
        CornerRow{"bottom-right alone in 8 rising left", 2900, 805, {7}, -30, -200, {8}, false, false},
        // Top corners in the strip of rows 960 and 1200, bottom corners in 13:
        // HitX 0, HitY -2, three bricks damaged once each.
        CornerRow{"three rows at once moving up", 3300, 1205, {}, -30, -200, {2, 8, 13}, false, true},
        // Top corners in 5, bottom corners in 18, the right ones beyond the
        // visible client area: the votes cancel, the bricks are still damaged.
        CornerRow{"votes cancelling at the right end", 6950, 1300, {}, 30, -200, {5, 18}, false, false}),
    [](const auto& info) { return TestName(info.param.name); });

struct EdgeRow {
  const char* name;
  double left, top;  // the ball, standing still
  std::vector<int> hidden;
  std::vector<int> damaged;
};

TEST(BrickHits, ACornerExactlyOnABricksEdgeIsOutside) {
  const EdgeRow rows[] = {
      {"top on the bottom edge of 13", 3300, 1695, {}, {}},
      {"top half a twip above the bottom edge of 13", 3300, 1694.5, {}, {13}},
      {"bottom on the top edge of 8", 3300, 705, {}, {}},
      {"bottom half a twip below the top edge of 8", 3300, 705.5, {}, {8}},
      {"right edge on the left edge of 13", 2745, 1500, {12}, {}},
      {"right edge half a twip into 13", 2745.5, 1500, {12}, {13}},
      {"left edge on the right edge of 11", 1815, 1500, {12}, {}},
      {"left edge half a twip into 11", 1814.5, 1500, {12}, {11}},
  };
  for (const EdgeRow& row : rows) {
    SCOPED_TRACE(row.name);
    RulesGame game;
    game.HideBricks(row.hidden);
    game.SetVelocity(0, 0);
    game.BallAtCheck(row.left, row.top);
    game.Tick();
    ExpectBricks(game, row.hidden, row.damaged);
  }
}

// --- damage, removal, score ---------------------------------------------------------

TEST(BrickHits, ThreeHitsRemoveABrickForFivePointsShownAtOnce) {
  RulesGame game;
  game.SetVelocity(0, 0);  // a ball that stays inside 13 hits it again every pass
  game.BallAtCheck(3300, 1600);
  struct After {
    int fill_style;
    vb::Int16 visible;
    int bricks_left, score;
    const char* bar;
  };
  const After ticks[] = {
      {kHitOnce, vb::True, 19, 0, "Level 1, 3 Lives, Score: 0"},
      {kHitTwice, vb::True, 19, 0, "Level 1, 3 Lives, Score: 0"},
      {kHitTwice, vb::False, 18, 5, "Level 1, 3 Lives, Score: 5"},
      {kHitTwice, vb::False, 18, 5, "Level 1, 3 Lives, Score: 5"},  // a removed brick is passed over
  };
  for (std::size_t k = 0; k < std::size(ticks); ++k) {
    SCOPED_TRACE("tick " + std::to_string(k + 1));
    game.Tick();
    EXPECT_EQ(game.g.Bricks(13).FillStyle, ticks[k].fill_style);
    EXPECT_EQ(game.g.Bricks(13).Visible, ticks[k].visible);
    EXPECT_EQ(game.p.BricksLeft, ticks[k].bricks_left);
    EXPECT_EQ(game.p.Score, ticks[k].score);
    EXPECT_EQ(game.g.ScoreBar.Caption, ticks[k].bar);
  }
}

TEST(BrickHits, ABrickRemovedInAPassStillVotes) {
  RulesGame game;
  game.HideBricks({12});
  game.g.Bricks(11).FillStyle = kHitTwice;
  game.SetVelocity(-30, -200);
  game.BallAtCheck(1700, 1600);  // top-left corner alone in 11
  game.Tick();
  EXPECT_EQ(game.g.Bricks(11).Visible, vb::False);
  EXPECT_EQ(game.p.BricksLeft, 18);
  EXPECT_EQ(game.p.Score, 5);
  EXPECT_EQ(game.BallDX(), 30);
  EXPECT_EQ(game.BallDY(), 200);
  EXPECT_EQ(game.BallLeft(), 1730);
  EXPECT_EQ(game.BallTop(), 1800);
}

TEST(BrickHits, EveryBrickRemovedInOnePassScores) {
  RulesGame game;
  game.g.Bricks(11).FillStyle = kHitTwice;
  game.g.Bricks(12).FillStyle = kHitTwice;
  game.SetVelocity(-30, -200);
  game.BallAtCheck(1805, 1600);
  game.Tick();
  EXPECT_EQ(game.g.Bricks(11).Visible, vb::False);
  EXPECT_EQ(game.g.Bricks(12).Visible, vb::False);
  EXPECT_EQ(game.p.BricksLeft, 17);
  EXPECT_EQ(game.p.Score, 10);
  EXPECT_EQ(game.g.ScoreBar.Caption, "Level 1, 3 Lives, Score: 10");
  EXPECT_EQ(game.BallDX(), 30);
  EXPECT_EQ(game.BallDY(), 200);
}

TEST(BrickHits, AFillStyleTheGameNeverSetsIsNotDamagedButStillVotes) {
  RulesGame game;
  game.g.Bricks(13).FillStyle = 3;
  game.SetVelocity(-30, -200);
  game.BallAtCheck(3300, 1600);
  game.Tick();
  EXPECT_EQ(game.g.Bricks(13).FillStyle, 3);
  EXPECT_EQ(game.g.Bricks(13).Visible, vb::True);
  EXPECT_EQ(game.p.BricksLeft, 19);
  EXPECT_EQ(game.BallDY(), 200);
}

// --- the last brick ------------------------------------------------------------------

// Leaves brick 8 as the last, hit twice, and sets the ball falling onto it with
// both bottom corners inside: HitY +2 with BallDY 200 would call for a bounce.
void FallOntoLastBrick(RulesGame& game) {
  game.OneBrickLeft(8);
  game.SetVelocity(30, 200);
  game.BallAtCheck(3300, 805);
}

struct Announcement {
  int count = 0;
  std::string caption, bar;
  vb::Int16 enabled;
  int interval = 0;
};

void WatchAnnouncement(RulesGame& game, Announcement& seen) {
  game.OnOpen([&game, &seen](forms::Form& f) {
    ++seen.count;
    EXPECT_EQ(&f, &game.p.frmGamePaused);
    seen.caption = f.CurrentCaption();
    seen.bar = game.g.ScoreBar.Caption;
    seen.enabled = game.g.tmrGameSpeed.Enabled();
    seen.interval = game.g.tmrGameSpeed.Interval();
    // The new level is set up before the announcement, and no tick runs.
    ExpectBricks(game, {}, {});
    EXPECT_EQ(game.p.BricksLeft, 19);
    game.Tick(3);
    EXPECT_EQ(game.BallLeft(), kServeBallLeft);
    EXPECT_EQ(game.BallTop(), kServeBallTop);
  });
}

TEST(LevelClear, TheLastBrickStartsTheNextLevelWithNoBounce) {
  RulesGame game;
  FallOntoLastBrick(game);
  game.p.BatDX = 100;
  Announcement seen;
  WatchAnnouncement(game, seen);
  game.Tick();
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.caption, "Prepare for level 2");
  EXPECT_EQ(seen.bar, "Level 2, 3 Lives, Score: 45");
  EXPECT_EQ(seen.enabled, vb::False);
  EXPECT_EQ(seen.interval, 58);
  // The serve of the new level, untouched by the pass that removed the brick.
  EXPECT_EQ(game.BallLeft(), kServeBallLeft);
  EXPECT_EQ(game.BallTop(), kServeBallTop);
  EXPECT_EQ(game.BallDX(), 0);
  EXPECT_EQ(game.BallDY(), 200);
  EXPECT_EQ(game.BatDX(), 0);
  EXPECT_EQ(game.BatLeft(), kServeBatLeft);
  EXPECT_EQ(game.g.Bat.Top, kBatTop);  // this implementation keeps the bat's height
  ExpectBricks(game, {}, {});
  EXPECT_EQ(game.p.BricksLeft, 19);
  EXPECT_EQ(game.p.Level, 2);
  EXPECT_EQ(game.p.Score, 45);
  EXPECT_EQ(game.p.Lives, 3);
  EXPECT_EQ(game.g.tmrGameSpeed.Enabled(), vb::True);
  EXPECT_EQ(game.g.tmrGameSpeed.Interval(), 58);
  EXPECT_EQ(game.p.GameSpeed, 60);
  EXPECT_EQ(game.p.frmGamePaused.CurrentCaption(), "Game paused...");
  EXPECT_EQ(game.g.InTick, vb::False);
  // The ball of the new level falls straight down.
  game.Tick();
  EXPECT_EQ(game.BallLeft(), kServeBallLeft);
  EXPECT_EQ(game.BallTop(), kServeBallTop + 200);
}

struct LevelRow {
  const char* name;
  int level, score, interval;
  int level_after, score_after, interval_after;
};

class LevelCleared : public ::testing::TestWithParam<LevelRow> {};

TEST_P(LevelCleared, BonusOfTwentyTimesTheNewLevelAndATwoMsFasterTickDownTo16) {
  const LevelRow& row = GetParam();
  RulesGame game;
  game.p.Level = row.level;
  game.p.Score = row.score;
  game.g.tmrGameSpeed.Interval(row.interval);
  FallOntoLastBrick(game);
  Announcement seen;
  WatchAnnouncement(game, seen);
  game.Tick();
  const std::string level = std::to_string(row.level_after), score = std::to_string(row.score_after);
  EXPECT_EQ(seen.caption, "Prepare for level " + level);
  EXPECT_EQ(seen.bar, "Level " + level + ", 3 Lives, Score: " + score);
  EXPECT_EQ(game.p.Level, row.level_after);
  EXPECT_EQ(game.p.Score, row.score_after);
  EXPECT_EQ(game.g.tmrGameSpeed.Interval(), row.interval_after);
  EXPECT_EQ(game.g.tmrGameSpeed.Enabled(), vb::True);
}

INSTANTIATE_TEST_SUITE_P(LevelClear, LevelCleared,
                         ::testing::Values(
                             // 5 for the brick, then the bonus.
                             LevelRow{"first level", 1, 0, 60, 2, 5 + 40, 58},
                             LevelRow{"second level", 2, 100, 58, 3, 105 + 60, 56},
                             LevelRow{"interval 18", 22, 0, 18, 23, 5 + 460, 16},
                             LevelRow{"interval 17 stops at 16", 23, 0, 17, 24, 5 + 480, 16},
                             LevelRow{"interval 16 stays 16", 24, 0, 16, 25, 5 + 500, 16}),
                         [](const auto& info) { return TestName(info.param.name); });

// --- the score's ceiling ----------------------------------------------------------------

struct CeilingRow {
  const char* name;
  int level, score;
  bool last_brick;  // the removal clears the level, adding its bonus
  int score_after;
};

class ScoreCeiling : public ::testing::TestWithParam<CeilingRow> {};

TEST_P(ScoreCeiling, TheScoreStopsAt32767WithoutOverflow) {
  const CeilingRow& row = GetParam();
  RulesGame game;
  game.p.Level = row.level;
  game.p.Score = row.score;
  if (row.last_brick) {
    FallOntoLastBrick(game);
  } else {
    game.g.Bricks(13).FillStyle = kHitTwice;
    game.SetVelocity(0, 0);
    game.BallAtCheck(3300, 1600);
  }
  EXPECT_NO_THROW(game.Tick());
  EXPECT_EQ(game.p.Score, row.score_after);
  EXPECT_EQ(game.g.ScoreBar.Caption, "Level " + std::to_string(game.p.Level.value()) +
                                         ", 3 Lives, Score: " + std::to_string(row.score_after));
}

INSTANTIATE_TEST_SUITE_P(BrickHits, ScoreCeiling,
                         ::testing::Values(CeilingRow{"brick below the ceiling", 1, 32760, false, 32765},
                                           CeilingRow{"brick up to the ceiling", 1, 32762, false, 32767},
                                           CeilingRow{"brick past the ceiling", 1, 32765, false, 32767},
                                           CeilingRow{"brick at the ceiling", 1, 32767, false, 32767},
                                           CeilingRow{"bonus below the ceiling", 1, 32700, true, 32745},
                                           CeilingRow{"bonus past the ceiling", 1, 32730, true, 32767},
                                           CeilingRow{"brick and bonus past the ceiling", 1, 32765, true, 32767},
                                           CeilingRow{"bonus for level 53", 52, 32735, true, 32767},
                                           // 20 x 1639 = 32780 is past 16 bits by itself.
                                           CeilingRow{"bonus alone past the ceiling", 1638, 0, true, 32767}),
                         [](const auto& info) { return TestName(info.param.name); });

}  // namespace
}  // namespace rules
