#ifndef PLOXEN_WORKDIR_STORAGE_MODE_H_
#define PLOXEN_WORKDIR_STORAGE_MODE_H_

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace workdir {

// Where a built SEC graph lives; the name is also its directory under graph/.
enum class StorageMode : uint8_t {
  Memory,
  Mapped,
  Disk,
};

// "memory", "mapped" or "disk".
std::string_view storage_mode_name(StorageMode mode);

// Exact, case-sensitive match of a mode name, without trimming. Anything else
// is "unknown storage mode '<text>'; expected memory|mapped|disk".
std::expected<StorageMode, std::string> parse_storage_mode(std::string_view text);

}  // namespace workdir

#endif  // PLOXEN_WORKDIR_STORAGE_MODE_H_
