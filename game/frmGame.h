// The game window: the playfield, the game tick, the keyboard, the collisions,
// lives, levels, game over and the score bar.
#pragma once

#include "platform/forms.h"

struct Program;

class frmGameForm : public forms::Form {
 public:
  explicit frmGameForm(Program& p);

  static constexpr int kBrickCount = 20;
  // The game tick's interval at the start of a game; each level ticks this
  // much faster, down to the floor (one screen refresh).
  static constexpr int kStartIntervalMs = 60, kIntervalStepMs = 2, kIntervalFloorMs = 16;
  // What an arrow key adds to the bat's speed, in twips per tick, and the
  // speed at or beyond which it adds nothing more.
  static constexpr int kBatImpulse = 50, kBatTopSpeed = 500;

  // Controls, in the order of their declaration; ZOrder gives the stacking.
  forms::Label ScoreBar;
  forms::Shape Shape1;
  forms::Shape Ball;
  forms::Shape Bat;
  forms::ControlArray<forms::Shape, kBrickCount> Bricks;
  forms::Timer tmrGameSpeed;

  // -1 while a tick is in progress, including the time spent in the modal
  // windows it opens; 0 between ticks.
  vb::Int16 InTick;

  void Form_Load() override;
  void Form_KeyDown(vb::Int16 KeyCode, vb::Int16 Shift) override;
  void tmrGameSpeed_Timer();
  // What the score bar shows for the current level, lives and score.
  std::string ScoreBarText() const;

 private:
  void NewGame();
  void Serve(vb::Int16 dx);
  void StandAllBricks();
  void CheckBricks();
  bool HitBrick(forms::Shape& brick);
  void BounceOffBricks(vb::Int16 HitX, vb::Int16 HitY);
  void CheckWallsAndBat();
  void LoseLife();
  void NextLevel();
  void GameOver();
  void UpdateScoreBar();

  Program& P;
};
