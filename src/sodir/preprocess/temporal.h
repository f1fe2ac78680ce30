#ifndef PLOXEN_SODIR_PREPROCESS_TEMPORAL_H_
#define PLOXEN_SODIR_PREPROCESS_TEMPORAL_H_

// Valid-time copies of the Sodir history tables.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "sodir/error.h"

namespace sodir::preprocess {

// A table whose rows carry a validity interval: its from and to columns and
// the column naming the entity a row belongs to.
struct TemporalSpec {
  std::string_view table;
  std::string_view from_column;
  std::string_view to_column;
  std::string_view id_column;
};

// The 22 tables with valid-time copies, in the order copies are built.
extern const std::array<TemporalSpec, 22> TEMPORAL_SPECS;

// The prefix of a valid-time copy's name: "_derived_temporal_<table>".
inline constexpr std::string_view kCopyPrefix = "_derived_temporal_";

// The file listing the rows the copies dropped.
inline constexpr std::string_view kRejectsFile = "_derived_temporal_rejects.csv";

// The source table of a valid-time copy's name (the prefix followed by
// exactly the name of one of TEMPORAL_SPECS' tables), else none. The result
// is a static text.
std::optional<std::string_view> temporal_source(std::string_view name);

// What build_temporal_copies did: copies written, rows written to them, kept
// rows whose interval ends on the day before it starts, rows dropped as
// inverted.
struct TemporalCounts {
  uint64_t tables = 0;
  uint64_t rows_kept = 0;
  uint64_t empty_kept = 0;
  uint64_t inverted_dropped = 0;
};

// For each table of TEMPORAL_SPECS named in `requested` (in their order there, each
// once): reads <table>.csv from `csv_dir` and writes _derived_temporal_<table>.csv
// without the rows whose to date lies before the day before their from date,
// name columns upper-cased; a table lacking its from or to column is copied
// whole. A copy whose source is not a regular file is removed. Then writes
// _derived_temporal_rejects.csv (table, row, reason, entity, from, to,
// record) listing every dropped row. With nothing requested no file is
// touched. The first read, write or removal error ends the call.
SodirResult<TemporalCounts> build_temporal_copies(const std::filesystem::path& csv_dir,
                                                  std::span<const std::string_view> requested);

}  // namespace sodir::preprocess

#endif  // PLOXEN_SODIR_PREPROCESS_TEMPORAL_H_
