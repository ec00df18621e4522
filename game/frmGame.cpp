#include "game/frmGame.h"

#include <algorithm>

#include "game/PimModule.h"
#include "game/fonts.h"
#include "game/program.h"

using vb::Int16;

namespace {

constexpr int kStartLives = 3;
constexpr int kServeTopTwips = 1800;
constexpr int kServeSpeedDown = 200;       // twips per tick
constexpr int kServeSpread = 60;           // sideways speed is RandomInt(60) - 30
constexpr int kBatAboveBottomTwips = 675;  // Bat.Top = Height - 675 at a new game
constexpr int kBrickPoints = 5;
constexpr int kLevelBonusFactor = 20;      // bonus = 20 x the new level

// FillStyle as a brick's damage: unhurt, hit once, hit twice.
constexpr int kUnhurt = forms::Shape::kDiagonalCross;
constexpr int kHitOnce = forms::Shape::kDownwardDiagonal;
constexpr int kHitTwice = forms::Shape::kTransparent;

struct BrickPlace {
  double Left, Top, Width;
};
constexpr BrickPlace kBrickTable[frmGameForm::kBrickCount] = {
    {0, 1200, 1215},    {1200, 1200, 1215}, {2400, 1200, 1215}, {3600, 1200, 1215},
    {4800, 1200, 1215}, {6000, 1200, 1215}, {600, 960, 1215},   {1800, 960, 1215},
    {3000, 960, 1215},  {4200, 960, 1215},  {5400, 960, 1215},  {600, 1440, 1215},
    {1800, 1440, 1215}, {3000, 1440, 1215}, {4200, 1440, 1215}, {5400, 1440, 1215},
    {0, 960, 615},      {0, 1440, 615},     {6600, 1440, 615},  {6600, 960, 615},
};
constexpr double kBrickHeight = 255;

// Stacking, front to back: Bricks(19) .. Bricks(16), Bat, Shape1, Ball,
// Bricks(15) .. Bricks(0), ScoreBar.
constexpr int kZBat = 4, kZShape1 = 5, kZBall = 6, kZScoreBar = 23;
constexpr int BrickZOrder(int i) { return i >= 16 ? 19 - i : 7 + (15 - i); }

// Adds -1 or +1 per axis to HitX/HitY for each corner of the ball strictly
// inside the brick, checked top-left, top-right, bottom-left, bottom-right;
// -1 when any corner is inside. (A function of this file alone, so that the
// compiler keeps it inside CheckBricks' loop.)
Int16 CountCornersIn(const forms::Shape& Ball, const forms::Shape& brick, Int16& HitX, Int16& HitY) {
  Int16 BrickHit = vb::False;
  // Is the ball's corner (x, y) strictly inside this brick?
  auto inside = [&brick](double x, double y) {
    return x > brick.Left && brick.Left + brick.Width > x && y > brick.Top &&
           brick.Top + brick.Height > y;
  };
  if (inside(Ball.Left, Ball.Top)) {  // top-left
    HitX = HitX - 1, HitY = HitY - 1, BrickHit = vb::True;
  }
  if (inside(Ball.Left + Ball.Width, Ball.Top)) {  // top-right
    HitX = HitX + 1, HitY = HitY - 1, BrickHit = vb::True;
  }
  if (inside(Ball.Left, Ball.Top + Ball.Height)) {  // bottom-left
    HitX = HitX - 1, HitY = HitY + 1, BrickHit = vb::True;
  }
  if (inside(Ball.Left + Ball.Width, Ball.Top + Ball.Height)) {  // bottom-right
    HitX = HitX + 1, HitY = HitY + 1, BrickHit = vb::True;
  }
  return BrickHit;
}

forms::Shape MakeBrick(frmGameForm& form, int i) {
  const BrickPlace& b = kBrickTable[i];
  return forms::Shape(form, "Bricks(" + std::to_string(i) + ")", forms::Shape::Figure::Rectangle,
                      {b.Left, b.Top, b.Width, kBrickHeight}, kUnhurt);
}

}  // namespace

frmGameForm::frmGameForm(Program& p)
    : Form(p.Rt, {.Name = "frmGame",
                  .Caption = "Quorrel",
                  .ClientWidth = 7140,
                  .ClientHeight = 5250,
                  .StartUp = forms::FormDesign::Position::CenterScreen,
                  .HasIcon = true,
                  .TransparentCursor = true,
                  .PersistentDrawing = true}),
      ScoreBar(*this, "ScoreBar", {0, 0, 7215, 495}, "Score: ", forms::Label::Align::Left, fonts::kSystemBold,
               forms::kRed, /*opaque=*/true, forms::kWhite),
      Shape1(*this, "Shape1", forms::Shape::Figure::Rectangle, {0, 0, 7215, 495}, forms::Shape::kTransparent),
      Ball(*this, "Ball", forms::Shape::Figure::Oval, {3480, 1800, 255, 255}, forms::Shape::kSolid, forms::kWhite),
      Bat(*this, "Bat", forms::Shape::Figure::Oval, {2520, 5040, 1575, 375}, forms::Shape::kSolid, forms::kBlack),
      Bricks([this](int i) { return MakeBrick(*this, i); }),
      tmrGameSpeed(*this, "tmrGameSpeed", 100, vb::True),
      P(p) {
  ScoreBar.ZOrder = kZScoreBar;
  Shape1.ZOrder = kZShape1;
  Ball.ZOrder = kZBall;
  Bat.ZOrder = kZBat;
  for (int i = 0; i < kBrickCount; ++i) Bricks(i).ZOrder = BrickZOrder(i);
  tmrGameSpeed.Tick = [this] { tmrGameSpeed_Timer(); };
}

// --- start-up and new games --------------------------------------------------

void frmGameForm::Form_Load() {
  P.LastBrick = frmGameForm::kBrickCount - 1;
  P.HighScore = 150;
  P.HighScoreName = "Pim Q";
  NewGame();
}

void frmGameForm::NewGame() {
  P.BricksLeft = P.LastBrick;
  P.Score = 0;
  Bat.Width = Width() / 4;
  Serve(PimModule::RandomInt(Rt, kServeSpread) - kServeSpread / 2);
  P.GameSpeed = kStartIntervalMs;
  tmrGameSpeed.Interval(P.GameSpeed.value());
  P.Lives = kStartLives;
  P.Level = 1;
  Bat.Top = Height() - kBatAboveBottomTwips;
  StandAllBricks();
  P.QuitGame = vb::False;
  P.frmMenu.Show();
  UpdateScoreBar();
  if (P.QuitGame == vb::True) Unload();
}

// Ball in the middle falling at 200 twips per tick with sideways speed dx, the
// bat centred and still. Used by NewGame, LoseLife and NextLevel alike.
void frmGameForm::Serve(Int16 dx) {
  P.BallDX = dx;
  P.BallDY = kServeSpeedDown;
  Ball.Left = Width() / 2 - Ball.Width / 2;
  Ball.Top = kServeTopTwips;
  P.BatDX = 0;
  Bat.Left = Width() / 2 - Bat.Width / 2;
}

// Bricks 0 to BricksLeft (the bound read once) stand unhurt again.
void frmGameForm::StandAllBricks() {
  const Int16 last = P.BricksLeft;
  for (Int16 i = 0; i <= last; i = i + 1) {
    Bricks(i).Visible = vb::True;
    Bricks(i).FillStyle = kUnhurt;
  }
}

// --- the tick ------------------------------------------------------------------

void frmGameForm::tmrGameSpeed_Timer() {
  if (InTick == vb::True) return;
  InTick = vb::True;

  // The bat moves by its whole velocity or not at all, then slows down.
  const double L = Bat.Left, W = Bat.Width, FW = Width();
  const Int16 v = P.BatDX;
  if (W + L + v < FW && L + v > 0) {
    Bat.Left = L + v;
    P.BatDX = v / 10 * 8;
  } else {
    P.BatDX = v / 2;
  }

  Ball.Left = Ball.Left + P.BallDX;
  Ball.Top = Ball.Top + P.BallDY;

  CheckBricks();
  CheckWallsAndBat();

  // The window may have been unloaded meanwhile (quit from the menu of a new
  // game): this flag is all the tick touches on its way out.
  InTick = vb::False;
}

// --- keyboard --------------------------------------------------------------------

void frmGameForm::Form_KeyDown(Int16 KeyCode, Int16 /*Shift*/) {
  if (KeyCode == forms::key::Right) {
    if (P.BatDX < 0) P.BatDX = P.BatDX / 2;
    if (P.BatDX < kBatTopSpeed) P.BatDX = P.BatDX + kBatImpulse;
  } else if (KeyCode == forms::key::Left) {
    if (P.BatDX > 0) P.BatDX = P.BatDX / 2;
    if (P.BatDX > -kBatTopSpeed) P.BatDX = P.BatDX - kBatImpulse;
  } else if (KeyCode == forms::key::P) {
    tmrGameSpeed.Enabled(vb::False);
    P.frmGamePaused.Show();
    tmrGameSpeed.Enabled(vb::True);
  }
}

// --- collisions ------------------------------------------------------------------

// Every standing brick, in index order: the ball's corners inside it are
// counted into HitX/HitY and hit it. Clearing the last brick starts the next
// level at once. Then the ball bounces off the sides that were touched.
void frmGameForm::CheckBricks() {
  Int16 HitX = 0, HitY = 0;
  const Int16 last = P.LastBrick;

  for (Int16 i = 0; i <= last; i = i + 1) {
    forms::Shape& brick = Bricks(i);
    if (brick.Visible != vb::True) continue;
    if (CountCornersIn(Ball, brick, HitX, HitY) == vb::True && HitBrick(brick)) return;
  }
  BounceOffBricks(HitX, HitY);
}

// One hit: the first two change the brick's pattern, the third removes it
// and scores. True when that was the level's last brick and the next level
// has begun.
bool frmGameForm::HitBrick(forms::Shape& brick) {
  switch (brick.FillStyle.value()) {
    case kUnhurt:
      brick.FillStyle = kHitOnce;
      break;
    case kHitOnce:
      brick.FillStyle = kHitTwice;
      break;
    case kHitTwice:
      brick.Visible = vb::False;
      P.BricksLeft = P.BricksLeft - 1;
      P.Score = vb::AddSaturating(P.Score, kBrickPoints);
      UpdateScoreBar();
      if (P.BricksLeft == -1) {
        NextLevel();
        return true;
      }
      break;
    default:
      break;
  }
  return false;
}

// Reverse an axis only when the ball is moving into the side that touched.
void frmGameForm::BounceOffBricks(Int16 HitX, Int16 HitY) {
  if (HitX == 0 && HitY == 0) return;
  if ((HitY < 0 && P.BallDY < 0) || (HitY > 0 && P.BallDY > 0)) {
    P.BallDY = -P.BallDY;
    Ball.Top = Ball.Top + P.BallDY;
  }
  if ((HitX < 0 && P.BallDX < 0) || (HitX > 0 && P.BallDX > 0)) {
    P.BallDX = -P.BallDX;
    Ball.Left = Ball.Left + P.BallDX;
  }
}

void frmGameForm::CheckWallsAndBat() {
  if (Ball.Left < 0) {
    Ball.Left = 0;
    P.BallDX = -P.BallDX;
  }
  if (Ball.Width + Ball.Left > Width()) {
    Ball.Left = Width() - Ball.Width;
    P.BallDX = -P.BallDX;
  }
  if (Ball.Top < ScoreBar.Height) {
    Ball.Top = ScoreBar.Height;
    P.BallDY = -P.BallDY;
  }

  if (!(Ball.Height + Ball.Top > Bat.Top)) return;  // not yet down at the bat

  if (Ball.Width + Ball.Left > Bat.Left && Bat.Width + Bat.Left > Ball.Left) {
    // Over the bat: sit the ball on it and send it back up, a fifth of the
    // distance between the centres away from the bat's centre, plus half the
    // bat's velocity.
    Ball.Top = Bat.Top - Ball.Width;
    P.BallDY = -P.BallDY;
    const Int16 e = vb::CInt((Bat.Width / 2 + Bat.Left) - (Ball.Width / 2 + Ball.Left));
    const Int16 f = vb::CInt(-e / 5);
    P.BallDX = P.BatDX / 2 + f;
    return;
  }

  if (Bat.Height + Bat.Top < Ball.Height + Ball.Top) LoseLife();
}

// --- lives, levels, game over ------------------------------------------------------

void frmGameForm::LoseLife() {
  P.Lives = P.Lives - 1;
  Serve(PimModule::RandomInt(Rt, kServeSpread) - kServeSpread / 2);
  UpdateScoreBar();
  if (P.Lives == 0) GameOver();
}

void frmGameForm::NextLevel() {
  Serve(0);
  P.BricksLeft = P.LastBrick;
  StandAllBricks();
  P.Level = P.Level + 1;
  P.Score = vb::AddSaturating(P.Score, kLevelBonusFactor * P.Level.value());  // worked out wide
  UpdateScoreBar();
  // The bat stays at its height: raising it each level would take it out of
  // the window within a few levels.
  if (tmrGameSpeed.Interval() > kIntervalFloorMs)
    tmrGameSpeed.Interval(std::max(tmrGameSpeed.Interval() - kIntervalStepMs, kIntervalFloorMs));
  tmrGameSpeed.Enabled(vb::False);
  const std::string kept = P.frmGamePaused.Caption();
  P.frmGamePaused.Caption("Prepare for level " + vb::CStr(P.Level));
  P.frmGamePaused.Show();
  P.frmGamePaused.Caption(kept);
  tmrGameSpeed.Enabled(vb::True);
}

void frmGameForm::GameOver() {
  if (P.Score > P.HighScore) {
    P.HighScore = P.Score;
    P.frmNewHiscore.Show();
  }
  NewGame();
}

void frmGameForm::UpdateScoreBar() { ScoreBar.Caption = ScoreBarText(); }

std::string frmGameForm::ScoreBarText() const {
  const char* lives_word = P.Lives == 1 ? " life, " : " Lives, ";
  return "Level " + vb::CStr(P.Level) + ", " + vb::CStr(P.Lives) + lives_word + "Score: " + vb::CStr(P.Score);
}
