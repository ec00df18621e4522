// `set` and `dump` of the scenario scripts: the game's variables and the
// properties a script may write, and the one-line JSON picture of the state.
#pragma once

#include "game/program.h"
#include "script/script_driver.h"
#include "script/script_reader.h"

class StateCommands : public script::StateHost {
 public:
  explicit StateCommands(Program& p) : P(p) {}
  void Set(const headless::Line& line) override;
  void Dump(std::ostream& out) override;

 private:
  Program& P;
};
