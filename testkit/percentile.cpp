/*
 * Sorts its own copy of the figures and picks one of them by rank, without interpolating.
 */
#include "testkit/percentile.h"

#include <algorithm>
#include <cstddef>

namespace testkit {

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

}  // namespace testkit
