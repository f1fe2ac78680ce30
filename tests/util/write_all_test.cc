/*
 * Tests write_all on pipes: a 1 MiB string arrives whole past the pipe's buffer, and a failing
 * write returns false with errno kept.
 */
#include "util/write_all.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

namespace util {
namespace {

TEST(WriteAllTest, WritesMoreThanOnePipeBufferHolds) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string sent(1 << 20, 'x');
  // A letter every 4099 bytes makes a lost or reordered piece show up in the comparison.
  for (size_t i = 0; i < sent.size(); i += 4099) sent[i] = static_cast<char>('a' + i % 26);
  std::string received;
  std::thread reader([&] {
    char buffer[8192];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) received.append(buffer, n);
  });
  EXPECT_TRUE(write_all(fds[1], sent));
  ::close(fds[1]);
  // Closing the write end just before lets read return 0, which ends the reader's loop.
  reader.join();
  ::close(fds[0]);
  EXPECT_EQ(received, sent);
}

TEST(WriteAllTest, AFailedWriteReturnsFalseWithErrno) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  errno = 0;
  EXPECT_FALSE(write_all(fds[0], "x"));  // the read end
  EXPECT_EQ(errno, EBADF);
  EXPECT_TRUE(write_all(fds[0], ""));  // nothing to write
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace util
