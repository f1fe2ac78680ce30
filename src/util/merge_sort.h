#ifndef PLOXEN_UTIL_MERGE_SORT_H_
#define PLOXEN_UTIL_MERGE_SORT_H_

// A stable sort that stays safe under an order that is no strict weak
// ordering. std::sort and std::stable_sort have undefined behaviour when
// `less` is not transitive; this merge sort only ever asks `less` which of
// two run heads goes first, so it always ends and returns a permutation of its
// input. Where `less` is a strict weak ordering over all the elements, the
// result is the stable sorted order.

#include <cstddef>
#include <utility>
#include <vector>

namespace util {

// Sorts `items` stably by `less` (a callable taking two const T& and
// returning whether the first goes before the second).
template <typename T, typename Less>
void stable_merge_sort(std::vector<T>& items, Less less) {
  constexpr size_t kInsertionRun = 16;
  const size_t n = items.size();
  if (n < 2) return;

  // Short runs by insertion: an element moves left only past elements that
  // `less` says it precedes, so equal elements keep their order.
  for (size_t start = 0; start < n; start += kInsertionRun) {
    size_t end = start + kInsertionRun < n ? start + kInsertionRun : n;
    for (size_t i = start + 1; i < end; ++i) {
      for (size_t j = i; j > start && less(items[j], items[j - 1]); --j) {
        std::swap(items[j], items[j - 1]);
      }
    }
  }

  // Then merge neighbouring runs of doubling width; on a tie the left run's
  // head goes first.
  std::vector<T> merged;
  merged.reserve(n);
  for (size_t width = kInsertionRun; width < n; width *= 2) {
    merged.clear();
    for (size_t left = 0; left < n; left += 2 * width) {
      size_t mid = left + width < n ? left + width : n;
      size_t right = mid + width < n ? mid + width : n;
      size_t i = left;
      size_t j = mid;
      while (i < mid && j < right) {
        if (less(items[j], items[i])) {
          merged.push_back(std::move(items[j++]));
        } else {
          merged.push_back(std::move(items[i++]));
        }
      }
      while (i < mid) merged.push_back(std::move(items[i++]));
      while (j < right) merged.push_back(std::move(items[j++]));
    }
    items.swap(merged);
  }
}

}  // namespace util

#endif  // PLOXEN_UTIL_MERGE_SORT_H_
