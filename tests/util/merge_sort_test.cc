/*
 * Tests stable_merge_sort against std::stable_sort on random keys paired with their input index.
 * It also runs it under a comparator that is not a strict weak order, where only the permutation
 * is checked, and on move-only elements.
 */
#include "util/merge_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace util {
namespace {

TEST(StableMergeSortTest, SortsAndKeepsEqualElementsInOrder) {
  std::mt19937 random(7);
  // The sizes include empty, one, two, and values either side of 16 and 32.
  for (size_t n : {0u, 1u, 2u, 15u, 16u, 17u, 33u, 100u, 1000u}) {
    std::vector<std::pair<int, size_t>> items;
    // Keys 0 to 9 give many ties, and the second field records input order, so any reordering of
    // equal keys fails the comparison.
    for (size_t i = 0; i < n; ++i) items.emplace_back(static_cast<int>(random() % 10), i);
    auto expected = items;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    stable_merge_sort(items, [](const auto& a, const auto& b) { return a.first < b.first; });
    EXPECT_EQ(items, expected) << n;
  }
}

TEST(StableMergeSortTest, EndsWithAPermutationUnderACyclicOrder) {
  // Rock, paper, scissors: every element loses to another one.
  auto beats = [](int a, int b) { return (a + 1) % 3 == b; };
  std::mt19937 random(11);
  for (size_t n : {3u, 17u, 64u, 999u}) {
    std::vector<int> items;
    for (size_t i = 0; i < n; ++i) items.push_back(static_cast<int>(random() % 3));
    auto before = items;
    stable_merge_sort(items, beats);
    // Sorting both copies with std::sort compares them as multisets: no element may be lost or
    // duplicated.
    std::sort(before.begin(), before.end());
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, before) << n;
  }
}

TEST(StableMergeSortTest, MovesOnlyElements) {
  // unique_ptr cannot be copied, so this compiles only if the sort moves elements.
  std::vector<std::unique_ptr<int>> items;
  for (int v : {3, 1, 2}) items.push_back(std::make_unique<int>(v));
  stable_merge_sort(items, [](const auto& a, const auto& b) { return *a < *b; });
  EXPECT_EQ(*items[0], 1);
  EXPECT_EQ(*items[2], 3);
}

}  // namespace
}  // namespace util
