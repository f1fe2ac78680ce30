#ifndef PLOXEN_WORKDIR_FRESHNESS_H_
#define PLOXEN_WORKDIR_FRESHNESS_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "workdir/timestamp.h"

namespace workdir {

// What to do with a cached graph built from a remote dump.
enum class CacheAction { Build, Load, Rebuild };

// "build", "load" or "rebuild".
std::string_view action_text(CacheAction action);

// The inputs of the cache-freshness decision.
struct FreshnessQuery {
  std::filesystem::path graph_meta_path;   // dates the cache by its modification time
  std::filesystem::path source_meta_path;  // JSON naming the dump the cache was built from
  int64_t cooldown_days = 0;               // days during which the cache loads unconditionally
  std::optional<UtcInstant> remote_mtime;  // none when the remote could not be reached
  bool force_rebuild = false;
};

// Decides whether to build, load or rebuild the cache, with a short reason
// such as "within_cooldown (2.4d < 7d)". Looks only at the two files and the
// clock; it cannot fail.
std::pair<CacheAction, std::string> decide_cache_freshness(const FreshnessQuery& query);

// The time embedded in the source metadata file at `path`: the string under
// "remote_last_modified_iso", or under "source_mtime_iso" when the first key is
// absent, read as RFC 3339. Any problem gives none: among them a path that is
// no regular file (a FIFO, a device, a directory) or a file larger than
// util::kMaxSmallFileBytes, neither of which is read.
std::optional<UtcInstant> read_embedded_mtime(const std::filesystem::path& path);

}  // namespace workdir

#endif  // PLOXEN_WORKDIR_FRESHNESS_H_
