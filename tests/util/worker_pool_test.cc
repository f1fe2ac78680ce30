#include "util/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/threads.h"

namespace util {
namespace {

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
  EXPECT_TRUE(testing_support::BecomesSingleThreaded());
}

}  // namespace
}  // namespace util
