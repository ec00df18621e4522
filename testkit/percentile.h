// Order statistics of measured figures.
#pragma once

#include <vector>

namespace testkit {

// The value at fraction p (0 = least, 0.5 = median, 1 = greatest) of the
// figures, the nearest rank rounding half up; v must not be empty.
double Percentile(std::vector<double> v, double p);

}  // namespace testkit
