/*
 * Reads CSV tables into rows keyed by header name, writes rows of cells to a target through a
 * temporary file beside it, and tests the first line of a file. write_rows_csv writes the header
 * record first. It then checks each row's width before appending the row. It reaches
 * ReplacingFile::commit only after every record was written without error, so each failure returns
 * before that call. write_link_csv is write_rows_csv with the column set fixed to kLinkColumns.
 */
#include "sodir/enhance_csv.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "sodir/table.h"
#include "text/utf8.h"
#include "text/white_space.h"
#include "util/read_file.h"
#include "util/replacing_file.h"

namespace sodir::enhance {
namespace {

std::filesystem::path temp_path_of(const std::filesystem::path& target) {
  std::filesystem::path temp = target;
  // A replacement without a leading dot gets one, so "links.csv" becomes "links.csv.tmp" and
  // "links" also becomes "links.csv.tmp".
  temp.replace_extension("csv.tmp");
  return temp;
}

}  // namespace

// The header order of link tables. Each row passed to write_link_csv must have exactly these 18
// cells, in this order, or writing stops with a Csv error.
const std::vector<std::string> kLinkColumns = {
    "dscNpdidDiscovery", "plyNPDID",
    "wlbNpdidWellbore",  "source",
    "match_method",      "distance_m",
    "age_compatibility", "matched_ages",
    "matched_hc_slots",  "wellbore_ages",
    "play_ages",         "distance_method",
    "inferred",          "candidate_tie_count",
    "ambiguous",         "evidence_scope",
    "source_url",        "source_accessed_on",
};

// Returns a pointer to the stored cell, untrimmed, inside `row`. It returns null both when the
// column is absent and when the cell is only white space, so callers treat the two cases alike.
const std::string* used_cell(const CsvRow& row, std::string_view column) {
  auto it = row.find(column);
  if (it == row.end() || text::trim(it->second).empty()) return nullptr;
  return &it->second;
}

SodirResult<std::vector<CsvRow>> read_csv_rows(const std::filesystem::path& path) {
  auto table = SodirTable::read_records(path);
  if (!table) return std::unexpected(std::move(table.error()));
  const std::vector<std::string>& headers = table->headers;
  std::vector<CsvRow> rows;
  rows.reserve(table->rows.size());
  for (std::vector<std::string>& cells : table->rows) {
    CsvRow row;
    // Short records leave their trailing columns absent, and extra cells are dropped. With headers
    // a,b,c and cells x,y the row is {a:x, b:y}, and used_cell(row, "c") is null.
    size_t width = std::min(headers.size(), cells.size());
    // insert_or_assign means a repeated header name keeps the later cell.
    for (size_t i = 0; i < width; ++i) row.insert_or_assign(headers[i], std::move(cells[i]));
    rows.push_back(std::move(row));
  }
  return rows;
}

SodirResult<void> write_rows_csv(const std::filesystem::path& target,
                                 std::span<const std::string> columns,
                                 std::span<const CellRow> rows) {
  std::filesystem::path temp = temp_path_of(target);
  auto file = util::ReplacingFile::create(target, temp);
  if (!file) {
    return std::unexpected(
        SodirError::Csv(fmt::format("open {}: {}", temp.string(), file.error().code.message())));
  }
  std::string record;
  append_csv_record(record, columns);
  file->append(record);
  // Checked after each append, so a failed write stops before any further record is appended.
  if (file->write_error()) {
    return std::unexpected(SodirError::Csv(
        fmt::format("header {}: {}", temp.string(), file->write_error().message())));
  }
  for (const CellRow& row : rows) {
    // A row of 17 cells against the 18 link columns fails here. Rows before it have already been
    // appended to the temporary file, but commit is never reached.
    if (row.size() != columns.size()) {
      return std::unexpected(SodirError::Csv(fmt::format(
          "row {}: CSV error: found record with {} fields, but the previous record has {} fields",
          temp.string(), row.size(), columns.size())));
    }
    // Reusing one buffer keeps its capacity across records.
    record.clear();
    append_csv_record(record, row);
    file->append(record);
    if (file->write_error()) {
      return std::unexpected(
          SodirError::Csv(fmt::format("row {}: {}", temp.string(), file->write_error().message())));
    }
  }
  auto committed = file->commit();
  // Commit failures are reported as Io, not Csv, since every record was already written.
  if (!committed) return std::unexpected(SodirError::Io(util::describe(committed.error())));
  return {};
}

SodirResult<void> write_link_csv(const std::filesystem::path& target,
                                 std::span<const CellRow> rows) {
  return write_rows_csv(target, kLinkColumns, rows);
}

bool header_starts_with(const std::filesystem::path& path, std::string_view prefix) {
  // Reads the whole file. A missing file, an empty one or bytes that are not valid UTF-8 all give
  // false.
  std::optional<std::string> content = util::read_file(path);
  if (!content || content->empty() || !text::is_valid_utf8(*content)) return false;
  std::string_view line(*content);
  // With no newline, find returns npos and substr keeps the whole content as the line.
  line = line.substr(0, line.find('\n'));
  // The '\r' is stripped only when a newline followed it. So "a,b\r\nx" tests "a,b", while a file
  // that is exactly "a,b\r" keeps its '\r'.
  if (line.size() < content->size() && line.ends_with('\r')) line.remove_suffix(1);
  return line.starts_with(prefix);
}

}  // namespace sodir::enhance
