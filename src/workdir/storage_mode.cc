/*
 * Converts StorageMode to and from its lowercase name. Parsing tries each mode's name in turn, so
 * the two directions stay in step.
 */
#include "workdir/storage_mode.h"

#include <fmt/format.h>

namespace workdir {

std::string_view storage_mode_name(StorageMode mode) {
  switch (mode) {
    case StorageMode::Memory:
      return "memory";
    case StorageMode::Mapped:
      return "mapped";
    case StorageMode::Disk:
      return "disk";
  }
  // Reached only for a value outside the three enumerators, which is then named "disk".
  return "disk";
}

std::expected<StorageMode, std::string> parse_storage_mode(std::string_view text) {
  for (StorageMode mode : {StorageMode::Memory, StorageMode::Mapped, StorageMode::Disk}) {
    if (text == storage_mode_name(mode)) return mode;
  }
  return std::unexpected(
      fmt::format("unknown storage mode '{}'; expected memory|mapped|disk", text));
}

}  // namespace workdir
