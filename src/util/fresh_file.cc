/*
 * Creates, opens and sweeps files by name without following symbolic links. create_unique_file
 * appends a random suffix and creates exclusively, drawing again while a name is taken;
 * temporary_target recognizes that shape so remove_stale_temporaries can find leftovers.
 * create_fresh_file clears a fixed name through remove_entry before an exclusive create, and
 * open_for_append accepts only a regular file.
 */
#include "util/fresh_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>

namespace util {
namespace {

constexpr std::string_view kSuffixAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view kTempMark = ".tmp.";
// Names drawn before giving up on a directory where every one is taken.
constexpr int kMaxDraws = 100;

std::error_code last_os_error() { return std::error_code(errno, std::generic_category()); }

// The SplitMix64 finalizer: it scrambles the seed's bits so that seeds a tick or a count apart
// give unrelated values.
uint64_t splitmix64(uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// Random bytes from the kernel; where it has none to give, a mix of the
// clock, the process and a counter (a name taken by chance is drawn again).
std::array<unsigned char, kUniqueSuffixLength> random_bytes() {
  std::array<unsigned char, kUniqueSuffixLength> bytes;
  // With GRND_NONBLOCK the call returns at once with an error when the kernel's pool is not yet
  // ready; any read short of the full length takes the fallback below.
  if (::getrandom(bytes.data(), bytes.size(), GRND_NONBLOCK) ==
      static_cast<ssize_t>(bytes.size())) {
    return bytes;
  }
  static std::atomic<uint64_t> counter{0};
  uint64_t seed = static_cast<uint64_t>(
                      std::chrono::steady_clock::now().time_since_epoch().count()) ^
                  (static_cast<uint64_t>(::getpid()) << 32) ^ counter.fetch_add(1);
  uint64_t mixed = splitmix64(seed);
  for (unsigned char& byte : bytes) {
    byte = static_cast<unsigned char>(mixed);
    mixed = splitmix64(mixed);
  }
  return bytes;
}

std::string random_suffix() {
  std::string suffix;
  for (unsigned char byte : random_bytes()) {
    suffix.push_back(kSuffixAlphabet[byte % kSuffixAlphabet.size()]);
  }
  return suffix;
}

bool is_suffix_char(char c) { return kSuffixAlphabet.find(c) != std::string_view::npos; }

// Removes the entry at `path` unless it is a directory; a missing entry is
// no error.
std::expected<void, std::error_code> remove_entry(const std::filesystem::path& path) {
  struct stat st;
  // lstat inspects a link itself, so a planted link is unlinked rather than its target.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return std::unexpected(last_os_error());
  }
  if (S_ISDIR(st.st_mode)) return std::unexpected(std::make_error_code(std::errc::is_a_directory));
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return std::unexpected(last_os_error());
  return {};
}

}  // namespace

std::expected<UniqueFile, std::error_code> create_unique_file(const std::filesystem::path& stem) {
  for (int draw = 0; draw < kMaxDraws; ++draw) {
    std::filesystem::path path = stem;
    path += ".";
    path += random_suffix();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return UniqueFile{fd, std::move(path)};
    // Only EEXIST means the name is taken, by any entry, a dangling link included; other errors,
    // such as a missing directory, would recur on every draw.
    if (errno != EEXIST) return std::unexpected(last_os_error());
  }
  return std::unexpected(std::make_error_code(std::errc::file_exists));
}

bool is_unique_temp_name(std::string_view name) { return !temporary_target(name).empty(); }

std::string_view temporary_target(std::string_view name) {
  // The name needs at least one target character before the mark: "a.tmp.Ab3dE9xY" has 14 = 5 + 8
  // + 1 characters, its mark starts at 1, and it yields "a".
  if (name.size() < kTempMark.size() + kUniqueSuffixLength + 1) return {};
  std::string_view suffix = name.substr(name.size() - kUniqueSuffixLength);
  size_t mark_at = name.size() - kUniqueSuffixLength - kTempMark.size();
  if (name.substr(mark_at, kTempMark.size()) != kTempMark) return {};
  for (char c : suffix) {
    if (!is_suffix_char(c)) return {};
  }
  return name.substr(0, mark_at);
}

void remove_stale_temporaries(const std::filesystem::path& dir, const IsTarget& is_target) {
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) return;
  // Stat and unlink go through the listing's descriptor, so each name is resolved in the directory
  // being read.
  int dir_fd = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    std::string_view target = temporary_target(entry->d_name);
    if (target.empty() || !is_target(target)) continue;
    struct stat st;
    // AT_SYMLINK_NOFOLLOW stats a link itself; a link is removed as an entry and its target left
    // untouched.
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) {
      continue;
    }
    ::unlinkat(dir_fd, entry->d_name, 0);
  }
  ::closedir(listing);
}

std::expected<int, std::error_code> create_fresh_file(const std::filesystem::path& path) {
  if (auto removed = remove_entry(path); !removed) return std::unexpected(removed.error());
  // If anything reappears at `path` after the removal, O_EXCL fails with EEXIST rather than
  // opening it.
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
