// The statistics of the risk analysis: a portable uniform draw, the triangular distribution and
// percentiles of a sample.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace fmx {

// The generator of the Monte Carlo runs. Its output for a seed is fixed by the C++ standard; the
// standard's distributions are not (they differ between library versions), so the draws below are
// computed here.
using TRiskGenerator = std::mt19937_64;

// A uniform number in [0, 1) from the top 53 bits of one output of the generator.
double riskUniform(TRiskGenerator& generator);

// The value of the triangular distribution (low, mode, high) at the cumulative probability u in
// [0, 1] (the inverse of its distribution function). Requires low <= mode <= high; low == high gives
// low.
double triangularQuantile(double u, double low, double mode, double high);

// The p-quantile (p in [0, 1]) of an ascending sample by linear interpolation between order
// statistics: h = (n - 1) p, the value x[floor h] + (h - floor h) (x[floor h + 1] - x[floor h]) (the
// definition R and NumPy use by default). An exact order statistic is returned as it is, so an
// infinite value counts only where it is reached. NaN for an empty sample.
double percentileOfSorted(const std::vector<double>& sorted, double p);

// The share of the values that are greater than zero; NaN for an empty sample.
double shareAboveZero(const std::vector<double>& values);

// The arithmetic mean, summed in order; NaN for an empty sample.
double meanOf(const std::vector<double>& values);

} // namespace fmx
