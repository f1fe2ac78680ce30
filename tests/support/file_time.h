#ifndef PLOXEN_TESTS_SUPPORT_FILE_TIME_H_
#define PLOXEN_TESTS_SUPPORT_FILE_TIME_H_

#include <chrono>
#include <filesystem>

namespace testing_support {

// Sets the modification time of `path` to `age` before now (after now when
// `age` is negative); fails the current test on error.
void SetAge(const std::filesystem::path& path, std::chrono::nanoseconds age);

}  // namespace testing_support

#endif  // PLOXEN_TESTS_SUPPORT_FILE_TIME_H_
