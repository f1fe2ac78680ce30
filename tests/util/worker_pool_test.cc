#include "util/worker_pool.h"

#include <gtest/gtest.h>
#include <oneapi/tbb/global_control.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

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

// The tasks run while the calling thread goes on; every one has run when
// wait() returns. Held to one worker, they all run on the calling thread.
TEST(BackgroundRunTest, RunsEveryTaskByTheTimeItIsWaitedFor) {
  WorkerPoolScope pool;
  for (size_t workers : {1, 4}) {
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, workers);
    std::vector<int> done(200, 0);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::function<void(size_t)> task = [&](size_t i) {
      done[i] += 1;
      std::lock_guard<std::mutex> lock(mutex);
      threads.insert(std::this_thread::get_id());
    };
    {
      BackgroundRun run(done.size(), task);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      run.wait();
      EXPECT_EQ(done, std::vector<int>(done.size(), 1)) << workers;
    }
    if (workers == 1) {
      EXPECT_EQ(threads, std::set{std::this_thread::get_id()});
    }
  }
}

}  // namespace
}  // namespace util
