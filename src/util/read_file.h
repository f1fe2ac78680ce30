#ifndef PLOXEN_UTIL_READ_FILE_H_
#define PLOXEN_UTIL_READ_FILE_H_

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

namespace util {

// The most a reader of small metadata files (a source record, a download's
// version record) takes in: far above any real one, it keeps a huge file at
// such a path from exhausting memory.
inline constexpr uint64_t kMaxSmallFileBytes = uint64_t{16} << 20;

// The whole content of the regular file at `path` (a link to one is
// followed), bytes as they are; none when it cannot be opened, is no regular
// file (a FIFO, a device such as /dev/zero, a directory), holds more than
// `max_bytes`, or a read fails. Never blocks on a FIFO.
std::optional<std::string> read_file(const std::filesystem::path& path,
                                     uint64_t max_bytes = std::numeric_limits<uint64_t>::max());

}  // namespace util

#endif  // PLOXEN_UTIL_READ_FILE_H_
