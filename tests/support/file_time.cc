/*
 * Sets the access and modification times of a file through utimensat, given either as an absolute
 * epoch time or as an age before now.
 */
#include "support/file_time.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace testing_support {

void SetModificationTime(const std::filesystem::path& path, int64_t seconds, int64_t nanos) {
  struct timespec times[2];
  // Both entries get the same value: index 0 is the access time, index 1 the modification time.
  times[0].tv_sec = times[1].tv_sec = seconds;
  times[0].tv_nsec = times[1].tv_nsec = nanos;
  // Flags 0 make utimensat follow a symbolic link to its target.
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    ADD_FAILURE() << "cannot set the time of " << path;
  }
}

void SetAge(const std::filesystem::path& path, std::chrono::nanoseconds age) {
  auto when = std::chrono::system_clock::now().time_since_epoch() - age;
  int64_t nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(when).count();
  // Example: now at 1000.5 s and an age of 90 s give 910.5 s, so seconds 910 and nanos 500000000.
  SetModificationTime(path, nanos / 1'000'000'000, nanos % 1'000'000'000);
}

}  // namespace testing_support
