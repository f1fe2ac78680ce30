/*
 * Turns a table name into <csv_dir>/<name>.csv and hands it to SodirTable::read or
 * RecordReader::open. The optional variants test is_present first, so an absent file becomes none,
 * while a present but unreadable file still returns the read's error.
 */
#include "sodir/derived/load.h"

#include <fmt/format.h>

#include "sodir/cache_file.h"
#include "sodir/derived/mod.h"

namespace sodir::derived {

std::filesystem::path table_path(const std::filesystem::path& csv_dir, std::string_view name) {
  return csv_dir / fmt::format("{}.csv", name);
}

SodirResult<SodirTable> load_table(const std::filesystem::path& csv_dir, std::string_view name,
                                   size_t spare_cells) {
  SodirResult<SodirTable> table = SodirTable::read(table_path(csv_dir, name), spare_cells);
  // Only a successful read is upper-cased; an error is returned as read.
  if (table) upper_case_name_columns(*table);
  return table;
}

SodirResult<std::optional<SodirTable>> load_table_optional(const std::filesystem::path& csv_dir,
                                                           std::string_view name,
                                                           size_t spare_cells) {
  std::filesystem::path path = table_path(csv_dir, name);
  // Only this check makes absence harmless; load_table has no such check and reports a missing
  // file as an error.
  if (!is_present(path)) return std::nullopt;
  SodirResult<SodirTable> table = SodirTable::read(path, spare_cells);
  if (!table) return std::unexpected(std::move(table.error()));
  // Unlike load_table, no name column is upper-cased here.
  return std::move(*table);
}

SodirResult<SodirTable> load_wellbore_csv(const std::filesystem::path& csv_dir,
                                          size_t spare_cells) {
  // Reads the same path as load_table(csv_dir, "wellbore"), but without upper_case_name_columns.
  return SodirTable::read(table_path(csv_dir, "wellbore"), spare_cells);
}

SodirResult<RecordReader> open_table(const std::filesystem::path& csv_dir, std::string_view name) {
  return RecordReader::open(table_path(csv_dir, name));
}

SodirResult<std::optional<RecordReader>> open_table_optional(const std::filesystem::path& csv_dir,
                                                             std::string_view name) {
  std::filesystem::path path = table_path(csv_dir, name);
  if (!is_present(path)) return std::nullopt;
  SodirResult<RecordReader> reader = RecordReader::open(path);
  if (!reader) return std::unexpected(std::move(reader.error()));
  return std::optional<RecordReader>(std::move(*reader));
}

}  // namespace sodir::derived
