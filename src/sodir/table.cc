/*
 * Holds a Sodir CSV in memory and writes it back out. read_table pulls records from RecordReader
 * and copies each record's views into owned strings before the next call invalidates them,
 * optionally padding short rows. Both writers go through write_through_temporary, which checks
 * every row's width against the header and commits through util::ReplacingFile. The two writers
 * differ only in whether errors name the target or the temporary file. column_index and set_column
 * look up and fill columns by exact header name.
 */
#include "sodir/table.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "sodir/record_reader.h"
#include "util/csv_field.h"
#include "util/replacing_file.h"

namespace sodir {
namespace {

std::string width_mismatch(size_t found, size_t expected) {
  return fmt::format(
      "CSV error: found record with {} fields, but the previous record has {} fields", found,
      expected);
}

// Reads the file at `path` whole, leaving room for `spare_cells` more cells in
// each row. With `pad`, short rows are padded with empty cells up to the
// header count.
SodirResult<SodirTable> read_table(const std::filesystem::path& path, bool pad,
                                   size_t spare_cells) {
  SodirResult<RecordReader> reader = RecordReader::open(path);
  if (!reader) return std::unexpected(std::move(reader.error()));
  SodirTable table;
  table.headers = reader->headers();
  // A width of 0 disables padding, because no row is shorter than zero cells.
  size_t width = pad ? table.headers.size() : 0;
  std::vector<std::string_view> fields;
  for (;;) {
    SodirResult<bool> more = reader->next(fields);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return table;
    CsvRow& row = table.rows.emplace_back();
    // For example, with 10 headers, a 7-field record and spare_cells 2, the row reserves 12 cells
    // and is then padded to 10.
    row.reserve(std::max(fields.size(), width) + spare_cells);
    for (std::string_view field : fields) row.emplace_back(field);
    if (row.size() < width) row.resize(width);
  }
}

// Which file the errors of a write name: the target, or the temporary file
// the records go to (by its stem).
enum class Named { kTarget, kTemporary };

// Writes `headers` and then `rows` to `target` through a temporary file
// (util::ReplacingFile), renamed over `target` once complete.
SodirResult<void> write_through_temporary(const std::filesystem::path& target, Named named,
                                          std::span<const std::string> headers,
                                          std::span<const CsvRow> rows) {
  const std::filesystem::path shown =
      named == Named::kTarget ? target : util::temp_stem_of(target);
  auto file = util::ReplacingFile::create(target);
  if (!file) {
    return std::unexpected(
        SodirError::Csv(fmt::format("open {}: {}", shown.string(), file.error().code.message())));
  }
  std::string record;
  // The header also goes through append_csv_record, so a table with no header names still writes
  // "" as its first record.
  append_csv_record(record, headers);
  file->append(record);
  if (file->write_error()) {
    return std::unexpected(SodirError::Csv(
        fmt::format("header {}: {}", shown.string(), file->write_error().message())));
  }
  for (const CsvRow& row : rows) {
    if (row.size() != headers.size()) {
      // A row of the wrong width stops the write before commit, so the target is never replaced.
      return std::unexpected(SodirError::Csv(
          fmt::format("row {}: {}", shown.string(), width_mismatch(row.size(), headers.size()))));
    }
    record.clear();
    append_csv_record(record, row);
    file->append(record);
    if (file->write_error()) {
      return std::unexpected(SodirError::Csv(
          fmt::format("row {}: {}", shown.string(), file->write_error().message())));
    }
  }
  auto committed = file->commit();
  if (!committed) {
    util::FileFailure failure = committed.error();
    // Only the target-named form swaps in the target path, and write_rows_csv keeps the temporary
    // file's whole name from the failure.
    if (named == Named::kTarget) failure.path = target;
    return std::unexpected(SodirError::Io(util::describe(failure)));
  }
  return {};
}

}  // namespace

void append_csv_record(std::string& out, std::span<const std::string> fields) {
  // An empty line would be skipped on reading, so a lone "" is written to make the record read
  // back as one empty field.
  if (fields.empty() || (fields.size() == 1 && fields[0].empty())) {
    out.append("\"\"\n");
    return;
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out.push_back(',');
    util::append_csv_field(out, fields[i]);
  }
  out.push_back('\n');
}

SodirTable SodirTable::with_headers(std::span<const std::string_view> headers) {
  SodirTable table;
  table.headers.assign(headers.begin(), headers.end());
  return table;
}

SodirResult<SodirTable> SodirTable::read(const std::filesystem::path& path, size_t spare_cells) {
  return read_table(path, true, spare_cells);
}

SodirResult<SodirTable> SodirTable::read_records(const std::filesystem::path& path) {
  return read_table(path, false, 0);
}

SodirResult<void> SodirTable::write(const std::filesystem::path& path,
                                    std::span<const std::string> headers,
                                    std::span<const CsvRow> rows) {
  return write_through_temporary(path, Named::kTarget, headers, rows);
}

SodirResult<void> write_rows_csv(const std::filesystem::path& target,
                                 std::span<const std::string> columns,
                                 std::span<const CsvRow> rows) {
  return write_through_temporary(target, Named::kTemporary, columns, rows);
}

std::optional<size_t> SodirTable::column_index(std::string_view name) const {
  for (size_t i = 0; i < headers.size(); ++i) {
    // The first match wins, so later columns sharing a name cannot be found through this.
    if (headers[i] == name) return i;
  }
  return std::nullopt;
}

void SodirTable::set_column(std::string_view name, std::vector<std::string> values) {
  // For example, 3 rows with 5 values replace or append 3 cells and drop 2 values. With 5 rows and
  // 3 values, an append leaves rows 4 and 5 one cell short.
  size_t pairs = std::min(rows.size(), values.size());
  if (std::optional<size_t> column = column_index(name)) {
    // This writes to an existing cell, so each paired row must reach the column index, as padded
    // rows from read() do.
    for (size_t i = 0; i < pairs; ++i) rows[i][*column] = std::move(values[i]);
    return;
  }
  headers.emplace_back(name);
  for (size_t i = 0; i < pairs; ++i) rows[i].push_back(std::move(values[i]));
}

}  // namespace sodir
