/*
 * Tests run_chunked, which sends each item of a span through a body that parses it and then
 * through a handler that gets the item and its outcome. The first test records, for every item,
 * how many items had already been handled when its body ran. That shows items are parsed in chunks
 * of 256 and handled in input order, with one worker or with eight. The second test shows that the
 * first handler error ends the run and comes back as its result.
 */
#include "sec/extract/chunked_runner.h"

#include <gtest/gtest.h>
#include <oneapi/tbb/global_control.h>

#include <atomic>
#include <chrono>
#include <map>
#include <span>
#include <stdexcept>
#include <thread>
#include <vector>

namespace sec::extract {
namespace {

// The chunk in which each item was parsed, told by how many items had been
// handled when its body ran.
TEST(RunChunkedTest, ParsesInChunksOf256AndHandlesInInputOrder) {
  std::vector<int> items(600);
  for (int i = 0; i < 600; ++i) items[i] = i;
  for (size_t workers : {1, 8}) {
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, workers);
    util::WorkerPoolScope pool;
    std::atomic<size_t> handled_count{0};
    std::vector<size_t> chunk_of(600);
    std::vector<int> handled;
    auto body = [&](const int& item) -> DocumentOutcome<int> {
      // A chunk is parsed in full before any of its items is handled, so all its items read the
      // same count: 0, 256 or 512, the index where the chunk starts.
      chunk_of[item] = handled_count.load();
      // Later items of a chunk finish first.
      std::this_thread::sleep_for(std::chrono::microseconds((600 - item) % 7 * 50));
      if (item % 5 == 0) return Skipped{};
      if (item % 7 == 0) return Failed{};
      if (item == 301) throw std::runtime_error("parser fault");
      return item * 2;
    };
    FormStats stats;
    auto write = [&](const int& item, int parsed) -> SecResult<void> {
      EXPECT_EQ(parsed, item * 2);
      handled.push_back(item);
      ++stats.rows_written;
      return {};
    };
    auto handle_all = [&](const int& item, DocumentOutcome<int> outcome) -> SecResult<void> {
      ++handled_count;
      if (auto* parsed = std::get_if<int>(&outcome)) return write(item, *parsed);
      if (std::holds_alternative<Failed>(outcome)) ++stats.parse_errors;
      return {};
    };
    ASSERT_TRUE(run_chunked(std::span<const int>(items), body, handle_all));

    std::map<size_t, size_t> chunk_sizes;
    for (size_t start : chunk_of) ++chunk_sizes[start];
    // 600 items make two full chunks of 256 and a last chunk of 600 - 512 = 88.
    EXPECT_EQ(chunk_sizes, (std::map<size_t, size_t>{{0, 256}, {256, 256}, {512, 88}}));
    std::vector<int> expected;
    uint64_t failed = 0;
    for (int i = 0; i < 600; ++i) {
      if (i % 5 == 0) continue;
      // Skipped items are never written and are not counted, Failed ones are counted as parse
      // errors, and the written items must keep their input order even though later items finish
      // parsing first.
      if (i % 7 == 0 || i == 301) {
        ++failed;
        continue;
      }
      expected.push_back(i);
    }
    EXPECT_EQ(handled, expected) << workers << " workers";
    EXPECT_EQ(stats.parse_errors, failed);
  }
}

TEST(RunChunkedTest, AHandlingErrorStopsTheRun) {
  util::WorkerPoolScope pool;
  std::vector<int> items(600, 0);
  std::atomic<int> parsed{0};
  size_t handled = 0;
  auto body = [&](const int&) -> DocumentOutcome<int> {
    ++parsed;
    return 1;
  };
  auto handle = [&](const int&, DocumentOutcome<int>) -> SecResult<void> {
    if (++handled == 10) return std::unexpected(SecError::Malformed("write info row: full"));
    return {};
  };
  SecResult<void> result = run_chunked(std::span<const int>(items), body, handle);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(message(result.error()), "malformed entry: write info row: full");
  EXPECT_EQ(handled, 10);
  // The tenth handled item is in the first chunk, and the test expects no later chunk to have been
  // parsed: 256 bodies ran and exactly 10 handler calls were made.
  EXPECT_EQ(parsed.load(), 256);
}

}  // namespace
}  // namespace sec::extract
