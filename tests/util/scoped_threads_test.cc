/*
 * Exercises ScopedThreads through its start, join and destructor. Every started thread has
 * finished once join returns or the object leaves its scope. An exception thrown in a worker comes
 * back from join as a runtime_error.
 */
#include "util/scoped_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace util {
namespace {

TEST(ScopedThreadsTest, JoinWaitsForEveryThread) {
  std::atomic<int> done{0};
  ScopedThreads threads;
  for (int i = 0; i < 4; ++i) {
    threads.start([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ++done;
    });
  }
  threads.join();
  EXPECT_EQ(done, 4);
}

TEST(ScopedThreadsTest, AnExceptionIsRethrownAfterAllThreadsEnded) {
  std::atomic<int> done{0};
  ScopedThreads threads;
  threads.start([] { throw std::logic_error("worker broke"); });
  threads.start([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ++done;
  });
  try {
    threads.join();
    FAIL() << "join did not throw";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "a scoped thread panicked: worker broke");
  }
  // This is reached only after join threw; done is 1, so the 50 ms worker had ended before the
  // failure was reported.
  EXPECT_EQ(done, 1);
}

TEST(ScopedThreadsTest, TheDestructorJoins) {
  std::atomic<bool> done{false};
  {
    ScopedThreads threads;
    threads.start([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      done = true;
    });
  }
  // The destructor alone waited for the 20 ms sleep.
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace util
