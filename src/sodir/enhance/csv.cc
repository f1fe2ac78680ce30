/*
 * Reads source CSV tables into rows keyed by column name, writes the discovery-play link table
 * with its fixed columns, and tests an existing file's first line against a header prefix.
 */
#include "sodir/enhance/csv.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "text/utf8.h"
#include "text/white_space.h"
#include "util/read_file.h"

namespace sodir::enhance {

// The link table's column order. The row builders in decide.cc append cells in exactly this order,
// so a change here must be matched there.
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

const std::string* used_cell(const CsvRow& row, std::string_view column) {
  auto it = row.find(column);
  // Blankness is tested on the trimmed text, but the returned cell is the untrimmed original.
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
    size_t width = std::min(headers.size(), cells.size());
    // Cells past the header count are dropped by the min. A repeated header name overwrites the
    // earlier column's cell.
    for (size_t i = 0; i < width; ++i) row.insert_or_assign(headers[i], std::move(cells[i]));
    rows.push_back(std::move(row));
  }
  return rows;
}

SodirResult<void> write_link_csv(const std::filesystem::path& target,
                                 std::span<const CellRow> rows) {
  return write_rows_csv(target, kLinkColumns, rows);
}

bool header_starts_with(const std::filesystem::path& path, std::string_view prefix) {
  std::optional<std::string> content = util::read_file(path);
  if (!content || content->empty() || !text::is_valid_utf8(*content)) return false;
  std::string_view line(*content);
  // With no newline, find returns npos and the whole file is the line.
  line = line.substr(0, line.find('\n'));
  // The size test is true only when a newline was found, so a '\r' at the end of a file with no
  // newline is kept.
  if (line.size() < content->size() && line.ends_with('\r')) line.remove_suffix(1);
  return line.starts_with(prefix);
}

}  // namespace sodir::enhance
