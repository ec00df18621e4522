// The runtime's random-number generator: re-seeded from a double, drawing
// floats in [0, 1). It is plain code, not a system service, so that every
// runtime (desktop or headless) gives the same sequence for the same seed.
#pragma once

#include <cstdint>
#include <cstring>

namespace forms {

class Random {
 public:
  // Start the sequence that belongs to `seed`. Equal seeds give equal sequences.
  void Randomize(double seed) {
    if (seed == 0) seed = 0;  // -0 and +0 are the same seed
    std::uint64_t bits;
    std::memcpy(&bits, &seed, sizeof bits);
    state_ = bits;
  }

  // The next value of the sequence, 0 <= r < 1, with 24 random bits: every
  // value is a whole multiple of 2^-24, exact in a float.
  float Next() {
    // splitmix64: a full-period 64-bit sequence with a strong output mix.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<float>(z >> 40) * 0x1p-24f;
  }

 private:
  std::uint64_t state_ = 0;
};

}  // namespace forms
