/*
 * Turns the clock's second into a scaled, rounded random integer.
 */
#include "game/PimModule.h"

namespace PimModule {

vb::Int16 RandomInt(forms::Runtime& rt, vb::Int16 n) {
  constexpr double kSeedFactor = 22.0 / 7.0;
  const int s = rt.Second();
  rt.Rnd.Randomize(kSeedFactor * s);
  const float r = rt.Rnd.Next();
  // Rounding, not truncation, lets n itself come up.
  return vb::CInt(r * n);
}

}  // namespace PimModule
