#ifndef PLOXEN_TESTS_SUPPORT_FILE_SIZE_LIMIT_H_
#define PLOXEN_TESTS_SUPPORT_FILE_SIZE_LIMIT_H_

#include <cstdint>
#include <functional>

namespace testing_support {

// Runs `body` with this process's file-size limit lowered to `bytes`: a write
// beyond it fails with EFBIG instead of raising SIGXFSZ. The old limit and
// signal handler are back afterwards. Fails the current test, without running
// `body`, when the limit cannot be read or set.
void WithFileSizeLimit(uint64_t bytes, const std::function<void()>& body);

}  // namespace testing_support

#endif  // PLOXEN_TESTS_SUPPORT_FILE_SIZE_LIMIT_H_
