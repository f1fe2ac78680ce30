#ifndef PLOXEN_SODIR_CACHE_INDEX_H_
#define PLOXEN_SODIR_CACHE_INDEX_H_

// The Sodir cache index, `sodir_index.json` at the workdir root: when each
// cached dataset was fetched, how many rows it had and when its count was
// last confirmed, and when the last full count check ran.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "sodir/cache/catalogue.h"
#include "sodir/error.h"

namespace sodir::cache {

inline constexpr std::string_view kIndexFileName = "sodir_index.json";

// One cached dataset.
struct DatasetEntry {
  std::string kind;  // "layer", "table", "factmaps" or "user_supplied"
  std::optional<uint32_t> layer_id;
  std::optional<std::string> base_url;
  std::string csv_path;  // "csv/<name>.csv", relative to the workdir
  uint64_t row_count = 0;
  std::string fetched_at_iso;        // RFC 3339
  std::string count_checked_at_iso;  // RFC 3339
  std::optional<double> fetch_duration_secs;

  // A CSV the user placed in the cache: kind "user_supplied", both times
  // `now`, no layer, base address or duration.
  static DatasetEntry user_supplied(std::string_view name, uint64_t row_count,
                                    const std::string& now);

  // A dataset downloaded `now` in `secs` seconds (kept rounded to hundredths,
  // halves away from zero); both times `now`.
  static DatasetEntry fetched(std::string_view kind, uint32_t layer_id, std::string base_url,
                              std::string_view name, uint64_t row_count, double secs,
                              const std::string& now);

  friend bool operator==(const DatasetEntry&, const DatasetEntry&) = default;
};

struct SodirIndex {
  uint32_t schema_version = 1;
  std::string endpoint;
  std::optional<std::string> last_full_check_iso;
  std::map<std::string, DatasetEntry> datasets;  // by name, in byte order

  // A new index: version 1, the DataService endpoint under `rest_root`, no
  // full check, no datasets.
  static SodirIndex make_default(std::string_view rest_root = kFactmapsRestRoot);

  // Reads `<workdir>/sodir_index.json`; make_default(rest_root) when there is
  // no regular file there (absent, a directory, metadata unreadable).
  // Errors: Io when it cannot be read or is not UTF-8 ("stream did not contain
  // valid UTF-8"); Decode "sodir_index.json: {what} at line {l} column {c}"
  // when it is not an index: bad JSON or trailing text, a wrong type, "missing
  // field `{name}`" (the first in field order), "duplicate field `{name}`".
  // Unknown members are skipped; a repeated dataset name keeps its last entry;
  // an index or entry may also be an array of its fields in order.
  static SodirResult<SodirIndex> load(const std::filesystem::path& workdir,
                                      std::string_view rest_root = kFactmapsRestRoot);

  // Writes `index` to `<workdir>/sodir_index.json` as pretty-printed JSON
  // (two-space indent, members in field order, datasets in byte order of
  // their names, absent optional entry fields left out), through
  // "sodir_index.json.tmp" and a random suffix, renamed over it: on failure
  // the old file stays.
  // Errors: Decode "serialize index: {}"; Io "{step} {path}: {os error}".
  static SodirResult<void> save(const std::filesystem::path& workdir, const SodirIndex& index);

  friend bool operator==(const SodirIndex&, const SodirIndex&) = default;
};

// The JSON text that save() writes for `index`, or the writer's fault.
SodirResult<std::string> index_json(const SodirIndex& index);

}  // namespace sodir::cache

#endif  // PLOXEN_SODIR_CACHE_INDEX_H_
