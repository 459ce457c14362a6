/*
 * Divides items into groups of at most group_size in total and returns their positions, not their
 * sizes. Items too large for any group are set aside first; then each group takes, in input order,
 * every remaining item that still fits. A tree of minimums finds the next such item without a scan
 * of those already placed.
 */
#include "fill.h"

#include <algorithm>
#include <limits>

namespace zvx {

namespace {

// The smallest size among the items not yet placed, over ranges of
// positions, to find the first item at or after a position that fits.
class RemainingItems {
 public:
  // Leaves are padded to a power of two; node i has children 2i and 2i + 1, so the minimums are
  // built from the end.
  explicit RemainingItems(const std::vector<std::uint64_t>& sizes) {
    while (leaves_ < sizes.size()) leaves_ *= 2;
    smallest_.assign(2 * leaves_, none);
    for (std::size_t i = 0; i < sizes.size(); ++i) smallest_[leaves_ + i] = sizes[i];
    for (std::size_t i = leaves_; i-- > 1;) smallest_[i] = std::min(smallest_[2 * i], smallest_[2 * i + 1]);
  }

  void remove(std::size_t position) {
    std::size_t i = leaves_ + position;
    smallest_[i] = none;
    for (i /= 2; i >= 1; i /= 2) smallest_[i] = std::min(smallest_[2 * i], smallest_[2 * i + 1]);
  }

  // The first position >= from whose item is at most `space`, or npos.
  std::size_t first_fitting(std::size_t from, std::uint64_t space) const { return search(1, 0, leaves_, from, space); }

  static constexpr std::size_t npos = std::numeric_limits<std::size_t>::max();

 private:
  // Marks placed items and padding; search passes over it while space is smaller.
  static constexpr std::uint64_t none = std::numeric_limits<std::uint64_t>::max();

  std::size_t search(std::size_t node, std::size_t begin, std::size_t end, std::size_t from, std::uint64_t space) const {
    if (end <= from || smallest_[node] > space) return npos;
    if (end - begin == 1) return begin;
    const std::size_t middle = (begin + end) / 2;
    const std::size_t left = search(2 * node, begin, middle, from, space);
    return left != npos ? left : search(2 * node + 1, middle, end, from, space);
  }

  std::size_t leaves_ = 1;
  std::vector<std::uint64_t> smallest_;
};

}  // namespace

GroupPlan plan_groups(const std::vector<std::uint64_t>& sizes, std::uint64_t group_size) {
  GroupPlan plan;
  RemainingItems remaining(sizes);
  std::size_t left = sizes.size();
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    if (sizes[i] <= group_size) continue;
    // Every item left now fits an empty group, so each round below places at least one and the
    // loop ends.
    plan.oversized.push_back(i);
    remaining.remove(i);
    --left;
  }
  while (left > 0) {
    std::vector<std::size_t>& group = plan.groups.emplace_back();
    std::uint64_t space = group_size;
    // With sizes 5, 4, 7, 2 and group_size 7 the groups are {0, 3}, {1} and {2}.
    for (std::size_t at = remaining.first_fitting(0, space); at != RemainingItems::npos;
         at = remaining.first_fitting(at + 1, space)) {
      group.push_back(at);
      space -= sizes[at];
      remaining.remove(at);
      --left;
    }
  }
  return plan;
}

}  // namespace zvx
