/*
 * Counts the process's threads from /proc/self/task and polls until only one is left.
 */
#include "support/threads.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <thread>

namespace testing_support {
namespace {

size_t ThreadCount() {
  size_t count = 0;
  // Linux lists one entry per thread of the process here.
  for ([[maybe_unused]] const auto& task :
       std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

}  // namespace

bool BecomesSingleThreaded() {
  // Up to 1000 checks 10 ms apart, about ten seconds.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    if (ThreadCount() == 1) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace testing_support
