#include "util/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace util {
namespace {

std::error_code last_os_error() { return std::error_code(errno, std::generic_category()); }

// Opens the lock file at `path` for locking, creating it when missing; an
// existing file this process may not write is opened read-only. O_NONBLOCK
// keeps a FIFO planted at the name from blocking the open.
std::expected<int, std::error_code> open_lock_file(const std::filesystem::path& path) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0666);
  if (fd < 0 && (errno == EACCES || errno == EROFS)) {
    std::error_code write_error = last_os_error();
    fd = ::open(path.c_str(), O_RDONLY | kFlags);
    if (fd < 0) return std::unexpected(write_error);
  }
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
    release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

RunLock::~RunLock() { release(); }

// Unlocks before closing: closing alone releases nothing while a forked
// process still has the open file.
void RunLock::release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(std::exchange(fd_, -1));
}

std::expected<RunLock, LockFailure> lock_directory(const std::filesystem::path& dir,
                                                   std::string_view lock_name,
                                                   const IsTarget& is_target) {
  auto lock = RunLock::try_acquire(dir / lock_name);
  if (lock) remove_stale_temporaries(dir, is_target);
  return lock;
}

}  // namespace util
