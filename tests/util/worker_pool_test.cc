#include "util/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace util {
namespace {

namespace fs = std::filesystem;

size_t thread_count() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// Polls the process's thread count until it is one. A joined thread may still
// be listed for a moment while the kernel reaps it, which a loaded machine
// stretches; a worker still running never leaves.
bool becomes_single_threaded() {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    if (thread_count() == 1) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The test process runs on its main thread alone once the pool has ended,
// whatever earlier tests of the process started.
TEST(WorkerPoolScopeTest, TheWorkersHaveEndedWhenTheScopeEnds) {
  {
    WorkerPoolScope pool;
    std::atomic<int> sum{0};
    run_in_parallel(64, [&](size_t i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      sum += static_cast<int>(i);
    });
    EXPECT_EQ(sum.load(), 64 * 63 / 2);
  }
  EXPECT_TRUE(becomes_single_threaded());
}

}  // namespace
}  // namespace util
