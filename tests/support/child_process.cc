/*
 * Forks test children connected to the parent by a pipe. ForkWithPipe gives the child the write
 * end and keeps the read end in the parent. ChildProcess prefixes the child's text with "sent:",
 * so Result can tell a complete reply from a child that ended before writing. ServerProcess's
 * child writes its bound port, closes the pipe so the parent's read reaches end-of-file, and then
 * serves. Each child is reaped with waitpid, which is retried on EINTR.
 */
#include "support/child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace testing_support {

namespace {

// Handles partial writes. A failed or zero-length write returns false.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Stops at end-of-file, or at an error, and returns the text read so far.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buffer, static_cast<size_t>(n));
  }
}

void KillAndWait(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Forks a child that runs `child` with the write end of a pipe and exits
// with what it returns; *read_fd gets the read end. Gives the child's pid, or
// -1 (with a test failure) when the pipe or the fork failed.
pid_t ForkWithPipe(const std::function<int(int write_fd)>& child, int* read_fd) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) {
    ADD_FAILURE() << "pipe failed";
    return -1;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    // _exit skips the atexit handlers and stdio flushing that the child would otherwise repeat
    // from the parent's state.
    _exit(child(pipe_fds[1]));
  }
  ::close(pipe_fds[1]);
  if (pid < 0) {
    ADD_FAILURE() << "fork failed";
    ::close(pipe_fds[0]);
    return -1;
  }
  *read_fd = pipe_fds[0];
  return pid;
}

}  // namespace

ChildProcess::ChildProcess(const std::function<std::string()>& work) {
  pid_ = ForkWithPipe(
      [&](int write_fd) { return WriteAll(write_fd, "sent:" + work()) ? 0 : 1; }, &output_);
}

std::string ChildProcess::Result() {
  if (pid_ <= 0) return "died";
  std::string text = ReadAll(output_);
  ::close(output_);
  output_ = -1;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  constexpr std::string_view kMark = "sent:";
  // A missing prefix means the child ended before it could write its reply.
  if (!text.starts_with(kMark)) return "died";
  return text.substr(kMark.size());
}

void ChildProcess::Kill() {
  if (pid_ > 0) KillAndWait(pid_);
  pid_ = -1;
  if (output_ >= 0) ::close(output_);
  output_ = -1;
}

ServerProcess::ServerProcess(const std::function<void(httplib::Server&)>& routes) {
  int output = -1;
  pid_ = ForkWithPipe(
      [&](int write_fd) {
        httplib::Server server;
        routes(server);
        int port = server.bind_to_any_port("127.0.0.1");
        if (!WriteAll(write_fd, std::to_string(port))) return 1;
        ::close(write_fd);
        if (port > 0) server.listen_after_bind();
        return 0;
      },
      &output);
  if (pid_ < 0) return;
  std::string port = ReadAll(output);
  ::close(output);
  // Empty text means the child wrote nothing, and stoi would throw on it.
  port_ = port.empty() ? -1 : std::stoi(port);
  EXPECT_GT(port_, 0) << "the server process could not bind a loopback port";
}

ServerProcess::~ServerProcess() {
  if (pid_ > 0) KillAndWait(pid_);
}

std::string ServerProcess::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace testing_support
