#include "risk_stats.h"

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
