/*
 * Builds filtered valid-time copies of the history tables listed in TEMPORAL_SPECS and maps copy
 * names back to their sources. build_temporal_copies walks the specs in array order, skipping the
 * ones not requested, and hands each to build_copy. build_copy reads the source CSV, filters its
 * rows with filter_rows and classify, upper-cases name columns and writes the copy. Every table
 * shares one rejects list and one TemporalCounts, and the rejects file is written only once all
 * copies have succeeded.
 */
#include "sodir/preprocess/temporal.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "json/writer.h"
#include "sodir/cache_file.h"
#include "sodir/date_cell.h"
#include "sodir/derived/mod.h"
#include "sodir/table.h"
#include "util/date.h"

namespace sodir::preprocess {

// The order here, not the order of `requested`, decides the build order and the order of the rows
// in the rejects file.
const std::array<TemporalSpec, 22> TEMPORAL_SPECS = {{
    {"field_licensee_hst", "fldLicenseeFrom", "fldLicenseeTo", "fldNpdidField"},
    {"field_operator_hst", "fldOperatorFrom", "fldOperatorTo", "fldNpdidField"},
    {"field_discoveries_incl_hst", "fldDiscoveryInclFromDate", "fldDiscoveryInclToDate",
     "fldNpdidField"},
    {"field_activity_status_hst", "fldStatusFromDate", "fldStatusToDate", "fldNpdidField"},
    {"field_owner_hst", "fldOwnershipFromDate", "fldOwnershipToDate", "fldNpdidField"},
    {"discovery_operator_hst", "dscOperatorFrom", "dscOperatorTo", "dscNpdidDiscovery"},
    {"discovery_poly_hst", "dscDateValidFrom", "dscDateValidTo", "dscNpdidDiscovery"},
    {"licence_licensee_hst", "prlLicenseeDateValidFrom", "prlLicenseeDateValidTo",
     "prlNpdidLicence"},
    {"licence_operator_hst", "prlOperDateValidFrom", "prlOperDateValidTo", "prlNpdidLicence"},
    {"licence_phase_hst", "prlDatePhaseValidFrom", "prlDatePhaseValidTo", "prlNpdidLicence"},
    {"licence_area_poly_hst", "prlAreaPolyDateValidFrom", "prlAreaPolyDateValidTo",
     "prlNpdidLicence"},
    {"tuf", "tufDateValidFrom", "tufDateValidTo", "tufNpdidTuf"},
    {"tuf_operator_hst", "tufOperDateValidFrom", "tufOperDateValidTo", "tufNpdidTuf"},
    {"tuf_owner_hst", "tufOwnerDateValidFrom", "tufOwnerDateValidTo", "tufNpdidTuf"},
    {"business_arrangement_area", "baaDateValidFrom", "baaDateValidTo", "baaNpdidBsnsArrArea"},
    {"business_arrangement_history", "baaAreaPolyDateValidFrom", "baaAreaPolyDateValidTo",
     "baaNpdidBsnsArrArea"},
    {"business_arrangement_licensee_hst", "baaLicenseeDateValidFrom", "baaLicenseeDateValidTo",
     "baaNpdidBsnsArrArea"},
    {"business_arrangement_operator", "baaOperatorDateValidFrom", "baaOperatorDateValidTo",
     "baaNpdidBsnsArrArea"},
    {"afex_area", "afxDateValidFrom", "afxDateValidTo", "afxNpdidAfexArea"},
    {"afex_area_history", "afxAreaPolyDateValidFrom", "afxAreaPolyDateValidTo", "afxNpdidAfexArea"},
    {"petreg_licence", "ptlDateValidFrom", "ptlDateValidTo", "ptlPetregLicenceID"},
    {"seismic_acquisition_fishery", "seaFisheryExpertFromDate", "seaFisheryExpertToDate",
     "seaNpdidSurvey"},
}};

namespace {

bool is_geometry_column(std::string_view name) {
  return name == "SHAPE" || name == "_geometry" || name == "wkt_geometry";
}

// The row as a compact JSON object of its cells by column name (the later of
// two equal names wins), geometry columns left out, members in byte order.
std::string record_json(const SodirTable& table, const CsvRow& row) {
  // Assigning through the map makes a later duplicate header overwrite an earlier one, and the
  // map's key order gives the byte-ordered members. The loop stops at the shorter of headers and
  // row, so cells beyond the headers are left out.
  std::map<std::string_view, std::string_view> cells;
  for (size_t column = 0; column < table.headers.size() && column < row.size(); ++column) {
    if (!is_geometry_column(table.headers[column])) cells[table.headers[column]] = row[column];
  }
  json::Writer writer;
  writer.begin_object();
  for (const auto& [name, cell] : cells) {
    writer.name(name);
    writer.string(cell);
  }
  writer.end_object();
  // Table texts are valid UTF-8 (the reader checks), so the writer cannot fail.
  return writer.take().value_or(std::string());
}

// How a row's interval reads: to before the day before from (inverted), to on
// the day before from (empty), or anything else.
enum class Interval { Inverted, Empty, Kept };

// For example, with from 2020-01-10 the day before is 2020-01-09. A to of 2020-01-08 is Inverted,
// a to of 2020-01-09 is Empty, and 2020-01-10 is Kept. An unparseable from or to is also Kept.
Interval classify(std::string_view from_cell, std::string_view to_cell) {
  std::optional<util::Date> from = parse_date_cell(from_cell);
  if (!from) return Interval::Kept;
  std::optional<util::Date> to = parse_date_cell(to_cell);
  std::optional<util::Date> day_before = from->plus_days(-1);
  if (!to || !day_before) return Interval::Kept;
  if (*to < *day_before) return Interval::Inverted;
  return *to == *day_before ? Interval::Empty : Interval::Kept;
}

// Drops the inverted rows of `table` into `rejects` and counts what it kept.
void filter_rows(const TemporalSpec& copy_rule, SodirTable& table, std::vector<CsvRow>& rejects,
                 TemporalCounts& counts) {
  std::optional<size_t> from = table.column_index(copy_rule.from_column);
  std::optional<size_t> to = table.column_index(copy_rule.to_column);
  // Without both interval columns the rows stay as read and none are counted as empty. A missing
  // id column only leaves the entity cell blank.
  if (!from || !to) return;
  std::optional<size_t> id = table.column_index(copy_rule.id_column);
  std::vector<CsvRow> kept;
  kept.reserve(table.rows.size());
  for (size_t i = 0; i < table.rows.size(); ++i) {
    CsvRow& row = table.rows[i];
    // Indexing by column is in range because SodirTable::read pads every row to the header count.
    Interval interval = classify(row[*from], row[*to]);
    if (interval == Interval::Inverted) {
      // The row number is 1-based among data rows, with the header not counted. record_json runs
      // here, before any move, because this branch never moves the row.
      rejects.push_back({std::string(copy_rule.table), std::to_string(i + 1), "inverted",
                         id ? row[*id] : std::string(), row[*from], row[*to],
                         record_json(table, row)});
      ++counts.inverted_dropped;
      continue;
    }
    if (interval == Interval::Empty) ++counts.empty_kept;
    kept.push_back(std::move(row));
  }
  // The rows moved into `kept` replace the originals, and the moved-from rows are discarded.
  table.rows = std::move(kept);
}

SodirResult<void> build_copy(const std::filesystem::path& csv_dir, const TemporalSpec& copy_rule,
                             std::vector<CsvRow>& rejects, TemporalCounts& counts) {
  std::filesystem::path source = csv_dir / fmt::format("{}.csv", copy_rule.table);
  std::filesystem::path copy = csv_dir / fmt::format("{}{}.csv", kCopyPrefix, copy_rule.table);
  // A missing source means no copy is built, so the copy path goes to remove_stale and its result,
  // error or not, is returned.
  if (!is_present(source)) return remove_stale(copy);
  SodirResult<SodirTable> table = SodirTable::read(source);
  if (!table) return std::unexpected(std::move(table.error()));
  // Filtering runs before upper-casing, so the rejected records keep their cells as read.
  filter_rows(copy_rule, *table, rejects, counts);
  derived::upper_case_name_columns(*table);
  if (auto written = table->write(copy); !written) return written;
  // The counters grow only after a successful write. Rejects from a table whose write fails are
  // never written, because the error ends the whole call.
  ++counts.tables;
  counts.rows_kept += table->rows.size();
  return {};
}

}  // namespace

SodirResult<TemporalCounts> build_temporal_copies(const std::filesystem::path& csv_dir,
                                                  std::span<const std::string_view> requested) {
  TemporalCounts counts;
  // This returns before the rejects file is written, so an empty request touches no file.
  if (requested.empty()) return counts;
  std::vector<CsvRow> rejects;
  for (const TemporalSpec& copy_rule : TEMPORAL_SPECS) {
    // Because the loop walks the specs, a name given twice is still built once, and names matching
    // no spec are ignored.
    if (std::ranges::find(requested, copy_rule.table) == requested.end()) continue;
    if (auto built = build_copy(csv_dir, copy_rule, rejects, counts); !built) {
      return std::unexpected(std::move(built.error()));
    }
  }
  static const std::string kRejectsHeaders[] = {"table", "row", "reason", "entity",
                                                "from",  "to",  "record"};
  // The rejects file is written even when it has no rows, for instance when no requested name
  // matched. Every reject row has the seven cells these headers need.
  SodirResult<void> written = SodirTable::write(csv_dir / kRejectsFile, kRejectsHeaders, rejects);
  if (!written) return std::unexpected(std::move(written.error()));
  return counts;
}

std::optional<std::string_view> temporal_source(std::string_view name) {
  if (!name.starts_with(kCopyPrefix)) return std::nullopt;
  name.remove_prefix(kCopyPrefix.size());
  for (const TemporalSpec& copy_rule : TEMPORAL_SPECS) {
    // This returns the spec's own view rather than the suffix of `name`, so the result outlives
    // the caller's string. For example, "_derived_temporal_tuf" gives "tuf", while the bare prefix
    // gives none.
    if (copy_rule.table == name) return copy_rule.table;
  }
  return std::nullopt;
}

}  // namespace sodir::preprocess
