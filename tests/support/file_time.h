#ifndef PLOXEN_TESTS_SUPPORT_FILE_TIME_H_
#define PLOXEN_TESTS_SUPPORT_FILE_TIME_H_

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace testing_support {

// Sets the modification time of `path` to `seconds` and `nanos` after the Unix
// epoch; fails the current test on error.
void SetModificationTime(const std::filesystem::path& path, int64_t seconds, int64_t nanos = 0);

// Sets the modification time of `path` to `age` before now (after now when
// `age` is negative); fails the current test on error.
void SetAge(const std::filesystem::path& path, std::chrono::nanoseconds age);

}  // namespace testing_support

#endif  // PLOXEN_TESTS_SUPPORT_FILE_TIME_H_
