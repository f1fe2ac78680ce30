/*
 * Chooses whether a cached graph is built, loaded or rebuilt. It weighs the graph metadata's
 * modification time against the cooldown, then compares the dump time embedded in the source
 * metadata with the remote time, and returns the action with a reason string.
 */
#include "workdir/freshness.h"

#include <fmt/format.h>

#include "json/reader.h"
#include "util/read_file.h"

namespace workdir {

namespace {

// Turns a millisecond age into fractional days: 3 days and 12 hours, or 302,400,000 ms, gives 3.5.
constexpr double kMillisecondsPerDay = 86'400'000.0;

}  // namespace

std::string_view action_text(CacheAction action) {
  switch (action) {
    case CacheAction::Build:
      return "build";
    case CacheAction::Load:
      return "load";
    case CacheAction::Rebuild:
      return "rebuild";
  }
  return {};
}

std::pair<CacheAction, std::string> decide_cache_freshness(const FreshnessQuery& query) {
  if (query.force_rebuild) return {CacheAction::Build, "force_rebuild"};
  std::optional<UtcInstant> modified = modification_time(query.graph_meta_path);
  if (!modified) return {CacheAction::Build, "no_cache"};

  double age =
      static_cast<double>(milliseconds_between(*modified, now_utc())) / kMillisecondsPerDay;
  // The age check comes first, so within the cooldown the remote time is never consulted; with
  // cooldown_days 7 and an age of 2.4 days the reason is "within_cooldown (2.4d < 7d)".
  if (age < static_cast<double>(query.cooldown_days)) {
    return {CacheAction::Load,
            fmt::format("within_cooldown ({:.1f}d < {}d)", age, query.cooldown_days)};
  }

  std::optional<UtcInstant> embedded = read_embedded_mtime(query.source_meta_path);
  // With a known remote time, a cache with no embedded time is rebuilt and equal times count as
  // unchanged; without a remote time the cache loads whatever its embedded time.
  if (query.remote_mtime) {
    if (!embedded) return {CacheAction::Rebuild, "embedded_mtime_missing"};
    if (*query.remote_mtime > *embedded) {
      return {CacheAction::Rebuild,
              fmt::format("remote_newer (remote={} > embedded={})",
                          format_rfc3339(*query.remote_mtime), format_rfc3339(*embedded))};
    }
    return {CacheAction::Load, "remote_unchanged"};
  }
  return {CacheAction::Load, fmt::format("remote_unreachable (cache built from {})",
                                         embedded ? format_rfc3339(*embedded) : "unknown")};
}

std::optional<UtcInstant> read_embedded_mtime(const std::filesystem::path& path) {
  std::optional<std::string> content = util::read_file(path, util::kMaxSmallFileBytes);
  if (!content) return std::nullopt;
  auto document = json::parse(*content);
  if (!document || !document->is_object()) return std::nullopt;
  auto entry = document->find("remote_last_modified_iso");
  // The first key wins whenever it is present, even when its value is not a string; only its
  // absence falls back to the older key.
  if (entry == document->end()) entry = document->find("source_mtime_iso");
  if (entry == document->end() || !entry->is_string()) return std::nullopt;
  auto instant = parse_rfc3339(entry->get_ref<const std::string&>());
  if (!instant) return std::nullopt;
  return *instant;
}

}  // namespace workdir
