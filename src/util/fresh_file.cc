#include "util/fresh_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace util {
namespace {

std::error_code last_os_error() { return std::error_code(errno, std::generic_category()); }

// Removes the entry at `path` unless it is a directory; a missing entry is
// no error.
std::expected<void, std::error_code> remove_entry(const std::filesystem::path& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return std::unexpected(last_os_error());
  }
  if (S_ISDIR(st.st_mode)) return std::unexpected(std::make_error_code(std::errc::is_a_directory));
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return std::unexpected(last_os_error());
  return {};
}

}  // namespace

std::expected<int, std::error_code> create_fresh_file(const std::filesystem::path& path) {
  if (auto removed = remove_entry(path); !removed) return std::unexpected(removed.error());
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(last_os_error());
  return fd;
}

std::expected<int, std::error_code> open_for_append(const std::filesystem::path& path) {
  // O_NONBLOCK keeps a FIFO planted at the name from blocking the open; it
  // does nothing to a regular file.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::unexpected(last_os_error());
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    std::error_code code = last_os_error();
    ::close(fd);
    return std::unexpected(code);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  }
  return fd;
}

}  // namespace util
