// A benchmark's figures over blocks of measurement (each block a fresh run
// of the program): each figure as its median over every sample of every
// block, with the lowest and highest of the blocks' own medians beside it.
#pragma once

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "testkit/percentile.h"

namespace frames {

// -1 for no figures at all.
inline double Percentile(const std::vector<double>& v, double p) {
  return v.empty() ? -1 : testkit::Percentile(v, p);
}

struct Figure {
  double median = -1, low = -1, high = -1;
};

// `Block` has a member `ok`: the blocks that failed give no samples.
template <class Block>
Figure Over(const std::vector<Block>& blocks, const std::function<std::vector<double>(const Block&)>& samples) {
  std::vector<double> all, medians;
  for (const Block& b : blocks) {
    if (!b.ok) continue;
    const std::vector<double> s = samples(b);
    if (s.empty()) continue;
    all.insert(all.end(), s.begin(), s.end());
    medians.push_back(Percentile(s, 0.5));
  }
  if (all.empty()) return {};
  return {Percentile(all, 0.5), *std::min_element(medians.begin(), medians.end()),
          *std::max_element(medians.begin(), medians.end())};
}

// A row of a table of figures: its name, the decimals its cells show, and
// the samples one block gives.
template <class Block>
struct Row {
  const char* name;
  int decimals;
  std::function<std::vector<double>(const Block&)> samples;
};

// The samples of a figure a block measures once (none when it is below 0).
template <class Block>
std::function<std::vector<double>(const Block&)> One(double Block::*field) {
  return [field](const Block& b) { return b.*field >= 0 ? std::vector<double>{b.*field} : std::vector<double>{}; };
}

// Runs `blocks` blocks of each of `programs` programs in turn, each round
// starting one program further on, so that none always follows the same
// one: run(i) is a block of program i. A block that failed is reported on
// standard error (label(i) names the program) and kept. Returns each
// program's blocks.
template <class Block, class RunBlock, class Label>
std::vector<std::vector<Block>> InTurn(std::size_t programs, int blocks, RunBlock run, Label label) {
  std::vector<std::vector<Block>> results(programs);
  for (int b = 0; b < blocks; ++b)
    for (std::size_t k = 0; k < programs; ++k) {
      const std::size_t i = (static_cast<std::size_t>(b) + k) % programs;
      Block r = run(i);
      if (!r.ok) std::fprintf(stderr, "%s: round %d failed: %s\n", label(i).c_str(), b + 1, r.failure);
      results[i].push_back(std::move(r));
    }
  return results;
}

// "median [low-high]", or "-" for no figure.
inline std::string Cell(const Figure& f, int decimals) {
  if (f.median < 0) return "-";
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.*f [%.*f-%.*f]", decimals, f.median, decimals, f.low, decimals, f.high);
  return buf;
}

// a / b as "1.234x", or "-" where either has no figure.
inline std::string Ratio(double a, double b) {
  return a >= 0 && b > 0 ? std::to_string(a / b).substr(0, 5) + "x" : "-";
}

}  // namespace frames
