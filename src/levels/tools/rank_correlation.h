// Spearman's rank correlation of two paired lists: the Pearson correlation of their ranks, tied
// values sharing the mean of their ranks. Nothing when there are fewer than two pairs, the lists
// differ in length, or either list has no spread.
#pragma once

#include <optional>
#include <vector>

namespace km {

std::optional<double> SpearmanRankCorrelation(const std::vector<double>& a, const std::vector<double>& b);

// Ranks from 1, ties averaged.
std::vector<double> AverageRanks(const std::vector<double>& values);

} // namespace km
