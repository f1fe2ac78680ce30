#ifndef PLOXEN_UTIL_FRESH_FILE_H_
#define PLOXEN_UTIL_FRESH_FILE_H_

// Opening temporary and partial files without following links. A link
// planted at a temporary or partial name must never redirect a write to its
// target, so these files are opened with O_NOFOLLOW, and a fresh one is
// created with O_EXCL after the entry of that name (a stale file or a link,
// never what a link points to) is removed.

#include <expected>
#include <filesystem>
#include <system_error>

namespace util {

// Creates `path` as a new, empty regular file open for writing (mode 0644,
// close-on-exec) and returns its descriptor. An entry already at `path` is
// unlinked first; a directory there is an error (EISDIR).
std::expected<int, std::error_code> create_fresh_file(const std::filesystem::path& path);

// Opens the existing regular file at `path` for appending and returns its
// descriptor. ELOOP when `path` is a symbolic link, which is not followed,
// and EINVAL when it is no regular file; the caller then removes the entry
// and starts afresh.
std::expected<int, std::error_code> open_for_append(const std::filesystem::path& path);

}  // namespace util

#endif  // PLOXEN_UTIL_FRESH_FILE_H_
