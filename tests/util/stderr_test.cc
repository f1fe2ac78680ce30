/*
 * Checks that write_stderr passes text through unchanged, adds nothing for an empty string, and
 * survives descriptor 2 being closed.
 */
#include "util/stderr.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

namespace util {
namespace {

TEST(WriteStderrTest, WritesTheTextAsItIs) {
  testing::internal::CaptureStderr();
  write_stderr("  line one\n");
  write_stderr("");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "  line one\n");
}

TEST(WriteStderrTest, AClosedStandardErrorIsNoFailure) {
  std::fflush(stderr);
  int saved = ::dup(2);
  ASSERT_GE(saved, 0);
  ::close(2);
  write_stderr("lost\n");
  std::clearerr(stderr);
  // Restores the saved descriptor so later tests can write to stderr.
  ASSERT_EQ(::dup2(saved, 2), 2);
  ::close(saved);
}

}  // namespace
}  // namespace util
