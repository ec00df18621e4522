// A benchmark's figures over blocks of measurement (each block a fresh run
// of the program): each figure as its median over every sample of every
// block, with the lowest and highest of the blocks' own medians beside it.
#pragma once

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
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

// "median [low-high]", or "-" for no figure.
inline std::string Cell(const Figure& f, int decimals) {
  if (f.median < 0) return "-";
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.*f [%.*f-%.*f]", decimals, f.median, decimals, f.low, decimals, f.high);
  return buf;
}

}  // namespace frames
