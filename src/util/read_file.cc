#include "util/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace util {

// Plain reads rather than a file stream: a stream's buffer throws on a read
// error (such as reading a directory) instead of reporting it.
std::optional<std::string> read_file(const std::filesystem::path& path, uint64_t max_bytes) {
  struct Fd {
    int fd;
    ~Fd() {
      if (fd >= 0) ::close(fd);
    }
  } file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};  // a FIFO opens at once
  if (file.fd < 0) return std::nullopt;
  struct stat info;
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  uint64_t size = static_cast<uint64_t>(info.st_size);
  if (size > max_bytes) return std::nullopt;
  std::string text;
  text.reserve(static_cast<size_t>(size));
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n == 0) return text;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (static_cast<uint64_t>(n) > max_bytes - text.size()) return std::nullopt;  // it grew
    text.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace util
