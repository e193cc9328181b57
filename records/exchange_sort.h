// The exchange sort whose tie order the tournament's tables promise: for i from the first entry
// to the second-last, for j after it, exchange entries i and j when j's Total is greater. Pass i
// leaves entry i final and later passes never touch it, so the first k places need only the first
// k passes, each one linear: the swaps of a pass happen only where a new greatest Total appears.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace records {

// Runs the first `passes` passes of the exchange sort over entries (any random-access sequence
// of values with a Total field); with passes >= entries.size() - 1 the whole sort is done.
template <class Entries>
void exchange_sort_by_total(Entries& entries, std::size_t passes) {
  const std::size_t n = entries.size();
  const std::size_t last_pass = n == 0 ? 0 : std::min(passes, n - 1);
  for (std::size_t i = 0; i < last_pass; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      if (entries[j].Total > entries[i].Total) {
        using std::swap;
        swap(entries[i], entries[j]);
      }
    }
  }
}

// The same passes over totals alone, with ids moved alongside: for a month's standings, whose
// totals lie packed in one array.
template <class Id>
void exchange_sort_totals(std::vector<int32_t>& totals, std::vector<Id>& ids, std::size_t passes) {
  const std::size_t n = totals.size();
  const std::size_t last_pass = n == 0 ? 0 : std::min(passes, n - 1);
  for (std::size_t i = 0; i < last_pass; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      if (totals[j] > totals[i]) {
        std::swap(totals[i], totals[j]);
        std::swap(ids[i], ids[j]);
      }
    }
  }
}

}  // namespace records
