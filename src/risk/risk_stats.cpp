#include "risk_stats.h"

#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/normal.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace fmx {

double riskUniform(TRiskGenerator& generator) {
    return static_cast<double>(generator() >> 11) * 0x1.0p-53;
}

double triangularQuantile(double u, double low, double mode, double high) {
    const double width = high - low;
    if (!(width > 0)) return low;
    if (u * width < mode - low) return low + std::sqrt(u * width * (mode - low));
    return high - std::sqrt((1 - u) * width * (high - mode));
}

double riskQuantile(TRiskDistribution distribution, double u, double low, double likely, double high) {
    const double width = high - low;
    if (!(width > 0)) return low;
    switch (distribution) {
    case rdsUniform:
        return low + u * width;
    case rdsPert: {
        if (u <= 0) return low;
        if (u >= 1) return high;
        const boost::math::beta_distribution<double> beta(1 + 4 * (likely - low) / width,
                                                          1 + 4 * (high - likely) / width);
        return low + boost::math::quantile(beta, u) * width;
    }
    case rdsTriangular:
        break;
    }
    return triangularQuantile(u, low, likely, high);
}

double normalCdf(double z) {
    return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

double normalQuantile(double u) {
    if (u <= 0) return -std::numeric_limits<double>::infinity();
    if (u >= 1) return std::numeric_limits<double>::infinity();
    return boost::math::quantile(boost::math::normal_distribution<double>(), u);
}

bool correlationFactor(const std::vector<std::vector<double>>& c, std::vector<std::vector<double>>& l) {
    const size_t n = c.size();
    for (size_t i = 0; i < n; ++i) {
        if (c[i].size() != n || c[i][i] != 1) return false;
        for (size_t j = 0; j < n; ++j)
            if (!(c[i][j] >= -1 && c[i][j] <= 1) || c[i][j] != c[j][i]) return false;
    }
    // Cholesky; a pivot of (nearly) 0 is allowed where the matrix is singular but consistent (two
    // drivers correlated 1), the column then adds nothing.
    constexpr double kTolerance = 1e-10;
    l.assign(n, std::vector<double>(n, 0.0));
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j <= i; ++j) {
            double sum = c[i][j];
            for (size_t k = 0; k < j; ++k)
                sum -= l[i][k] * l[j][k];
            if (i == j) {
                if (sum < -kTolerance) return false;
                l[i][i] = std::sqrt(std::max(sum, 0.0));
            } else if (l[j][j] > kTolerance) {
                l[i][j] = sum / l[j][j];
            } else if (std::fabs(sum) > kTolerance) {
                return false;
            }
        }
    }
    return true;
}

double percentileOfSorted(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return std::numeric_limits<double>::quiet_NaN();
    const double h = static_cast<double>(sorted.size() - 1) * p;
    const auto i = static_cast<size_t>(std::floor(h));
    const double fraction = h - static_cast<double>(i);
    if (fraction == 0 || i + 1 >= sorted.size() || sorted[i] == sorted[i + 1]) return sorted[i];
    return sorted[i] + fraction * (sorted[i + 1] - sorted[i]);
}

double shareAboveZero(const std::vector<double>& values) {
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    size_t n = 0;
    for (double v : values)
        if (v > 0) ++n;
    return static_cast<double>(n) / static_cast<double>(values.size());
}

double meanOf(const std::vector<double>& values) {
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    double sum = 0;
    for (double v : values)
        sum += v;
    return sum / static_cast<double>(values.size());
}

} // namespace fmx
