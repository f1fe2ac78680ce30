/*
 * Runs a callback with the soft RLIMIT_FSIZE lowered and SIGXFSZ ignored, and puts both back
 * afterwards.
 */
#include "support/file_size_limit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

namespace testing_support {

void WithFileSizeLimit(uint64_t bytes, const std::function<void()>& body) {
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Ignored before the limit drops, since the default action of SIGXFSZ ends the process.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = old;
  // Only the soft limit changes; the hard limit is kept, which lets the old soft limit be
  // restored.
  limited.rlim_cur = bytes;
  if (setrlimit(RLIMIT_FSIZE, &limited) != 0) {
    std::signal(SIGXFSZ, old_handler);
    // FAIL() returns from this function, so `body` is skipped.
    FAIL() << "setrlimit(RLIMIT_FSIZE) failed";
  }
  body();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
}

}  // namespace testing_support
