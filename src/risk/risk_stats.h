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

// The shape of a driver's distribution between its low and its high end around its most likely
// value: triangular, PERT (the beta distribution with shape parameters 1 + 4 (likely - low) / width
// and 1 + 4 (high - likely) / width, whose mean is (low + 4 likely + high) / 6) or uniform (the
// most likely value plays no part).
enum TRiskDistribution { rdsTriangular, rdsPert, rdsUniform };

// The value of the distribution at the cumulative probability u in [0, 1]. Requires
// low <= likely <= high; low == high gives low.
double riskQuantile(TRiskDistribution distribution, double u, double low, double likely, double high);

// The standard normal distribution function and its inverse (u in (0, 1); 0 and 1 give -inf, +inf).
double normalCdf(double z);
double normalQuantile(double u);

// The lower triangular factor L of a correlation matrix C (L L^T = C), row by row. False when C is
// not a valid correlation matrix (not symmetric, a diagonal other than 1, an entry outside -1..1,
// or correlations that contradict each other: C not positive semi-definite).
bool correlationFactor(const std::vector<std::vector<double>>& c, std::vector<std::vector<double>>& l);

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
