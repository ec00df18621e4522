/*
 * Holds the constant table that links each value's key in the dump and its path in `set` to its
 * place in a Program. DumpLine walks the rows to print them all, and StateCommands walks them to
 * find the one a path names. The rows keep no pointers to state: each has a function that takes a
 * Program and returns pointers into it, so one table serves any number of Programs, and a Target
 * must not outlive the Program it came from.
 */
#include "script/state_table.h"

namespace state {

namespace {

// The order here is the order of the keys in the dump, so moving a row changes the dump line. The
// Target member filled in must be the one its Kind reads, and WindowText needs both shown and
// window. Key and path may differ: `set tmrGameSpeed.Interval` changes the value dumped as
// "Interval". The lambdas must capture nothing, or they would not convert to the plain function
// pointer in Row.
constexpr Row kRows[] = {
    {"BallDX", "BallDX", Kind::Int16, [](Program& p) { return Target{.int16 = &p.BallDX}; }},
    {"BallDY", "BallDY", Kind::Int16, [](Program& p) { return Target{.int16 = &p.BallDY}; }},
    {"BatDX", "BatDX", Kind::Int16, [](Program& p) { return Target{.int16 = &p.BatDX}; }},
    {"Lives", "Lives", Kind::Int16, [](Program& p) { return Target{.int16 = &p.Lives}; }},
    {"Level", "Level", Kind::Int16, [](Program& p) { return Target{.int16 = &p.Level}; }},
    {"GameSpeed", "GameSpeed", Kind::Int16, [](Program& p) { return Target{.int16 = &p.GameSpeed}; }},
    {"Score", "Score", Kind::Int16, [](Program& p) { return Target{.int16 = &p.Score}; }},
    {"HighScore", "HighScore", Kind::Int16, [](Program& p) { return Target{.int16 = &p.HighScore}; }},
    {"LastBrick", "LastBrick", Kind::Int16, [](Program& p) { return Target{.int16 = &p.LastBrick}; }},
    {"BricksLeft", "BricksLeft", Kind::Int16, [](Program& p) { return Target{.int16 = &p.BricksLeft}; }},
    {"HighScoreName", "HighScoreName", Kind::Text, [](Program& p) { return Target{.text = &p.HighScoreName}; }},
    {"QuitGame", "QuitGame", Kind::Int16, [](Program& p) { return Target{.int16 = &p.QuitGame}; }},
    {"InTick", "InTick", Kind::Int16, [](Program& p) { return Target{.int16 = &p.frmGame.InTick}; }},
    {"Ball", "Ball", Kind::Box, [](Program& p) { return Target{.shape = &p.frmGame.Ball}; }},
    {"Bat", "Bat", Kind::Box, [](Program& p) { return Target{.shape = &p.frmGame.Bat}; }},
    {"Bricks", "Bricks", Kind::Bricks, [](Program& p) { return Target{.bricks = &p.frmGame.Bricks}; }},
    {"Interval", "tmrGameSpeed.Interval", Kind::Interval,
     [](Program& p) { return Target{.timer = &p.frmGame.tmrGameSpeed}; }},
    {"Enabled", "tmrGameSpeed.Enabled", Kind::Enabled,
     [](Program& p) { return Target{.timer = &p.frmGame.tmrGameSpeed}; }},
    {"ScoreBar", "", Kind::Caption, [](Program& p) { return Target{.shown = &p.frmGame.ScoreBar.Caption}; }},
    {"Open", "", Kind::Windows, [](Program& p) { return Target{.runtime = &p.Rt}; }},
    {"PausedCaption", "", Kind::Caption,
     [](Program& p) { return Target{.shown = &p.frmGamePaused.CurrentCaption()}; }},
    {"MenuLabel", "", Kind::WindowText,
     [](Program& p) { return Target{.shown = &p.frmMenu.lblHiscore.Caption, .window = &p.frmMenu}; }},
    {"NameBox", "", Kind::WindowText,
     [](Program& p) { return Target{.shown = &p.frmNewHiscore.NewHiScore.Text, .window = &p.frmNewHiscore}; }},
};

}  // namespace

// The array is static, so the span stays valid for the whole run.
std::span<const Row> Rows() { return kRows; }

}  // namespace state
