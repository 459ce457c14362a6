// Fitting files into groups of a given size: first fit, largest first.
#pragma once
#include <cstdint>
#include <vector>

namespace zvx {

struct GroupPlan {
  std::vector<std::size_t> oversized;             // each larger than a group, alone
  std::vector<std::vector<std::size_t>> groups;  // in the order they are filled
};

// `sizes` are the space each item takes, in the order the items are offered
// (largest first). Items larger than a group come first, each on its own; then
// one group at a time takes, in order, every remaining item that still fits
// into the space it has left. Positions in the groups are indices into
// `sizes`, ascending within each group. Takes O(n log n) however many groups
// there are.
GroupPlan plan_groups(const std::vector<std::uint64_t>& sizes, std::uint64_t group_size);

}  // namespace zvx
