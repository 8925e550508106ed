/*
 * Replaces the values of each list by their ranks and correlates those, so only the order of the
 * values matters and not the distance between them.
 */
#include "levels/tools/rank_correlation.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace km {

std::vector<double> AverageRanks(const std::vector<double>& values) {
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts positions instead of values, so each rank can be written back to where its value
    // stands.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return values[x] < values[y]; });
    std::vector<double> ranks(values.size());
    std::size_t i = 0;
    while (i < order.size()) {
        std::size_t j = i;
        while (j + 1 < order.size() && values[order[j + 1]] == values[order[i]]) {
            ++j;
        }
        // i and j bound a run of equal values, counted from 0. For 10, 20, 20, 30 the run is 1 to
        // 2, giving 1.5 + 1 = 2.5 and the ranks 1, 2.5, 2.5, 4.
        const double rank = (static_cast<double>(i) + static_cast<double>(j)) / 2.0 + 1.0;
        for (std::size_t k = i; k <= j; ++k) {
            ranks[order[k]] = rank;
        }
        i = j + 1;
    }
    return ranks;
}

std::optional<double> SpearmanRankCorrelation(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size() || a.size() < 2) {
        return std::nullopt;
    }
    const std::vector<double> ra = AverageRanks(a);
    const std::vector<double> rb = AverageRanks(b);
    const double n = static_cast<double>(a.size());
    const double meanA = std::accumulate(ra.begin(), ra.end(), 0.0) / n;
    const double meanB = std::accumulate(rb.begin(), rb.end(), 0.0) / n;
    double cov = 0.0, varA = 0.0, varB = 0.0;
    for (std::size_t i = 0; i < ra.size(); ++i) {
        cov += (ra[i] - meanA) * (rb[i] - meanB);
        varA += (ra[i] - meanA) * (ra[i] - meanA);
        varB += (rb[i] - meanB) * (rb[i] - meanB);
    }
    // A list of equal values has no variance, and the division below would be by zero.
    if (varA <= 0.0 || varB <= 0.0) {
        return std::nullopt;
    }
    return cov / std::sqrt(varA * varB);
}

} // namespace km
