#include "util/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "util/fresh_file.h"

namespace util {
namespace {

std::error_code last_os_error() { return std::error_code(errno, std::generic_category()); }

// Opens the lock file for locking, creating it when missing. O_NONBLOCK keeps
// a FIFO planted at the name from blocking the open.
std::expected<int, std::error_code> open_lock_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(last_os_error());
  struct stat st;
  std::error_code code;
  if (::fstat(fd, &st) != 0) {
    code = last_os_error();
  } else if (!S_ISREG(st.st_mode)) {
    code = std::make_error_code(std::errc::invalid_argument);
  } else {
    return fd;
  }
  ::close(fd);
  return std::unexpected(code);
}

}  // namespace

std::string describe(const LockFailure& failure) {
  return "lock " + failure.path.string() + ": " + failure.code.message();
}

std::expected<RunLock, LockFailure> RunLock::try_acquire(const std::filesystem::path& lock_file) {
  auto fd = open_lock_file(lock_file);
  if (!fd) return std::unexpected(LockFailure{false, lock_file, fd.error()});
  int locked;
  do {
    locked = ::flock(*fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    LockFailure failure{errno == EWOULDBLOCK, lock_file, last_os_error()};
    ::close(*fd);
    return std::unexpected(failure);
  }
  return RunLock(*fd);
}

RunLock::RunLock(RunLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

RunLock& RunLock::operator=(RunLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

RunLock::~RunLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<RunLock, LockFailure> lock_directory(const std::filesystem::path& dir,
                                                   std::string_view lock_name) {
  auto lock = RunLock::try_acquire(dir / lock_name);
  if (lock) remove_stale_temporaries(dir);
  return lock;
}

}  // namespace util
