/*
 * Creates the SEC workdir folders through SecWorkdir::ensure_dirs and wraps any failure as
 * SecError::Io naming the workdir.
 */
#include "sec/sec_dirs.h"

#include <fmt/format.h>

#include "workdir/workdir.h"

namespace sec {

SecResult<void> ensure_sec_dirs(const std::filesystem::path& workdir) {
  auto made = workdir::SecWorkdir{workdir}.ensure_dirs();
  if (!made) {
    return std::unexpected(SecError::Io(
        fmt::format("create SEC folders under {}: {}", workdir.string(), made.error().message())));
  }
  return {};
}

}  // namespace sec
