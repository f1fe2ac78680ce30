#ifndef PLOXEN_UTIL_READ_FILE_H_
#define PLOXEN_UTIL_READ_FILE_H_

#include <filesystem>
#include <optional>
#include <string>

namespace util {

// The whole content of the file at `path`, bytes as they are; none when it
// cannot be opened or a read fails.
std::optional<std::string> read_file(const std::filesystem::path& path);

}  // namespace util

#endif  // PLOXEN_UTIL_READ_FILE_H_
