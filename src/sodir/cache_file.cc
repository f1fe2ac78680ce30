/*
 * Tests for regular files and removes them, reporting a failed removal as an Io error; a check
 * that cannot run counts as absence.
 */
#include "sodir/cache_file.h"

#include <system_error>

#include "util/replacing_file.h"

namespace sodir {

bool is_present(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

SodirResult<void> remove_stale(const std::filesystem::path& path) {
  if (!is_present(path)) return {};
  std::error_code ec;
  // A false return with no error code counts as success.
  if (!std::filesystem::remove(path, ec) && ec) {
    return std::unexpected(SodirError::Io(util::describe({"remove", path, ec})));
  }
  return {};
}

}  // namespace sodir
