#ifndef PLOXEN_SODIR_DERIVED_MOD_H_
#define PLOXEN_SODIR_DERIVED_MOD_H_

// The registry of derived Sodir tables and the pass that builds the requested
// ones from the CSV cache.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sodir/error.h"
#include "sodir/table.h"

namespace sodir::derived {

// Counters of one pass by name, iterated in byte order of the names.
struct DerivedCounters {
  std::map<std::string, uint64_t, std::less<>> counts;

  // Adds `n` to the counter `name`, creating it at 0 first.
  void add(std::string_view name, uint64_t n);
};

// Builds one derived table from the CSV directory, adding to the counters.
// Builders read what they need and never write files.
using Builder = SodirResult<SodirTable> (*)(const std::filesystem::path& csv_dir,
                                            DerivedCounters& counters);

// One derived table: written to <name>.csv, built only when <source>.csv is
// present. A null builder is one not written yet: the pass fails with
// Malformed "{name}: not built yet" when it would have to run it.
struct DerivedEntry {
  std::string_view name;
  std::string_view source;
  Builder build;
};

// The twenty derived tables, in the order the pass builds them.
extern const std::array<DerivedEntry, 20> DERIVED_TABLES;

// The source dataset of the registry entry named exactly `name`, else none.
std::optional<std::string_view> source_dataset(std::string_view name);

// The registry's own static text for the entry named exactly `name`, else none.
std::optional<std::string_view> canonical_name(std::string_view name);

// Upper-cases (full Unicode mapping, "ß" to "SS") every cell of every column
// named exactly nmaName, fldMainArea, prlMainArea or blcMainArea; rows too
// short to have the cell are left alone.
void upper_case_name_columns(SodirTable& table);

// Builds the registry entries named in `requested`, in registry order, each
// once: with <source>.csv a regular file (links followed) the builder runs and
// its table is written to <name>.csv; otherwise a regular file <name>.csv is
// removed. With nothing requested no file is looked at. The first builder,
// write or removal error (Io) is returned and the counters dropped. Builders
// may map their rows on the worker pool, whose threads have ended on return.
SodirResult<DerivedCounters> run_registry(const std::filesystem::path& csv_dir,
                                          std::span<const std::string_view> requested);

// run_registry over `entries` in place of DERIVED_TABLES.
SodirResult<DerivedCounters> run_entries(const std::filesystem::path& csv_dir,
                                         std::span<const std::string_view> requested,
                                         std::span<const DerivedEntry> entries);

}  // namespace sodir::derived

#endif  // PLOXEN_SODIR_DERIVED_MOD_H_
