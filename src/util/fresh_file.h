#ifndef PLOXEN_UTIL_FRESH_FILE_H_
#define PLOXEN_UTIL_FRESH_FILE_H_

// Opening temporary and partial files without following links. A link
// planted at a temporary or partial name must never redirect a write to its
// target, so these files are opened with O_NOFOLLOW and created with O_EXCL.
//
// A temporary file that is renamed over its target once complete gets a name
// of its own (create_unique_file): its stem, which ends in ".tmp", then "."
// and a random suffix. Two writers of one target (two runs, two processes)
// therefore never share a temporary file, and none removes or renames
// another's. A file that must keep its name across calls (a partial download
// that is resumed) is opened by create_fresh_file and open_for_append.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

namespace util {

// Letters and digits after the "." that ends a unique temporary name.
inline constexpr size_t kUniqueSuffixLength = 8;

// A file created under a name of its own, open for writing.
struct UniqueFile {
  int fd = -1;
  std::filesystem::path path;
};

// Creates a new, empty regular file open for writing (mode 0644,
// close-on-exec) at `stem` followed by "." and kUniqueSuffixLength random
// letters and digits, and returns its descriptor and path. An entry already
// at a chosen name (another writer's file, a planted link) is neither opened
// nor removed: another suffix is drawn.
std::expected<UniqueFile, std::error_code> create_unique_file(const std::filesystem::path& stem);

// Whether `name` is a file name of create_unique_file with a stem ending in
// ".tmp": "<anything>.tmp." followed by the random suffix.
bool is_unique_temp_name(std::string_view name);

// The target whose temporary file `name` is by its shape, "<target>.tmp."
// followed by the random suffix: "holding.csv" for
// "holding.csv.tmp.Ab3dE9xY". Empty when `name` has not that shape.
std::string_view temporary_target(std::string_view name);

// Whether a file name is one of the targets of a run (the files it writes
// through temporary files in one directory).
using IsTarget = std::function<bool(std::string_view file_name)>;

// Removes the entries of `dir` that are temporary files of a target that
// `is_target` accepts: named exactly "<target>.tmp." followed by the random
// suffix. Any other entry stays, one of that shape for another name
// included (a user's "export.tmp.20240131"); directories are left alone.
// Only for a directory whose writers of those targets are known to be gone
// (a run that holds the directory's lock sweeping what a killed run left
// behind): a live writer's temporary file would be removed too. Failures (a
// directory that cannot be listed, an entry that cannot be removed) are
// passed over.
void remove_stale_temporaries(const std::filesystem::path& dir, const IsTarget& is_target);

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
