/*
 * Builds the derived field table: field.csv with its reserve columns replaced by each field's
 * latest field_reserves estimate, plus the reserves date and version, the summed monthly net
 * oil-equivalent production, and an existence window. Helpers read the reserves, profiles and five
 * history tables into maps keyed by trimmed field id; build_field looks each field row up in them
 * and fills one vector per output column. Only after every lookup are the columns written with
 * set_column, since the ids are views into the table's own cells. An optional table that is absent
 * leaves its columns empty.
 */
#include "sodir/derived/field.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sodir/derived/anchors.h"
#include "sodir/derived/cells.h"
#include "sodir/derived/dates.h"
#include "sodir/derived/load.h"
#include "util/float_text.h"
#include "util/text_hash.h"

namespace sodir::derived {
namespace {

// The reserve columns copied from the chosen field_reserves row onto each field row; build_field
// indexes its per-column vectors by position in this list.
constexpr std::array<std::string_view, 14> kReserveColumns = {
    "fldRecoverableOil",      "fldRecoverableGas", "fldRecoverableNGL", "fldRecoverableCondensate",
    "fldRecoverableOE",       "fldRemainingOil",   "fldRemainingGas",   "fldRemainingNGL",
    "fldRemainingCondensate", "fldRemainingOE",    "fldInplaceOil",     "fldInplaceAssLiquid",
    "fldInplaceAssGas",       "fldInplaceFreeGas"};

// A field history table and its period columns.
struct History {
  std::string_view table;
  std::string_view from_column;
  std::string_view to_column;
};

// Their period starts are merged, earliest wins, to give a field's existsFrom.
constexpr std::array<History, 5> kHistories = {{
    {"field_activity_status_hst", "fldStatusFromDate", "fldStatusToDate"},
    {"field_licensee_hst", "fldLicenseeFrom", "fldLicenseeTo"},
    {"field_operator_hst", "fldOperatorFrom", "fldOperatorTo"},
    {"field_owner_hst", "fldOwnershipFromDate", "fldOwnershipToDate"},
    {"field_discoveries_incl_hst", "fldDiscoveryInclFromDate", "fldDiscoveryInclToDate"},
}};

// The reserves row chosen for a field.
struct FieldReservesSnapshot {
  util::Date date;
  // None when fldVersion is no number; as an optional it compares below any present version.
  std::optional<int64_t> version;
  std::string version_text;
  std::array<std::string, kReserveColumns.size()> cells;
};

// The chosen reserves row per field id: ids number the snapshots, which keeps
// the map that every row looks up small.
struct Snapshots {
  // Field id to the index of its entry in `chosen`.
  util::TextMap<uint32_t> numbers;
  std::vector<FieldReservesSnapshot> chosen;

  const FieldReservesSnapshot* find(std::string_view id) const {
    auto it = numbers.find(id);
    return it == numbers.end() ? nullptr : &chosen[it->second];
  }
};

// The earliest start per field over the five history tables.
SodirResult<StartMap> history_starts(const std::filesystem::path& csv_dir) {
  StartMap starts;
  for (const History& history : kHistories) {
    SodirResult<StartMap> found = earliest_start_by_id(csv_dir, history.table, "fldNpdidField",
                                                       history.from_column, history.to_column);
    if (!found) return std::unexpected(std::move(found.error()));
    for (auto& [id, date] : *found) {
      // The first table seen sets the start; a later table only replaces it with an earlier date,
      // e.g. 2001-03-01 then 1998-05-10 keeps 1998-05-10.
      auto [it, inserted] = starts.try_emplace(id, date);
      if (!inserted && date < it->second) it->second = date;
    }
  }
  return starts;
}

// The latest field_reserves row per field, when the table is there.
SodirResult<Snapshots> reserves_snapshots(const std::filesystem::path& csv_dir) {
  Snapshots snapshots;
  SodirResult<std::optional<RecordReader>> reader = open_table_optional(csv_dir, "field_reserves");
  if (!reader) return std::unexpected(std::move(reader.error()));
  if (!*reader) return snapshots;
  const std::vector<std::string>& headers = (*reader)->headers();
  Column id(headers, "fldNpdidField");
  Column date_column(headers, "fldDateOffResEstDisplay");
  Column version_column(headers, "fldVersion");
  std::array<Column, kReserveColumns.size()> reserve_columns;
  for (size_t i = 0; i < kReserveColumns.size(); ++i) {
    reserve_columns[i] = Column(headers, kReserveColumns[i]);
  }
  SodirResult<void> read = for_each_row(**reader, [&](const auto& row) {
    // A row without a readable date is ignored entirely; no 1960 floor applies here.
    std::optional<util::Date> date = read_date(date_column.cell(row));
    if (!date) return;
    std::optional<int64_t> version;
    std::string_view version_text = version_column.trimmed(row);
    // The text is already trimmed; "12.0" gives version 12, while "v3" or "" leaves the version
    // absent.
    if (std::optional<double> number = util::parse_float(version_text)) {
      version = truncate_to_int64(*number);
    }
    // The id is not checked for emptiness, so rows with a blank id share the entry of the empty
    // text.
    std::string_view key = id.trimmed(row);
    auto it = snapshots.numbers.find(key);
    if (it == snapshots.numbers.end()) {
      // The new entry's index is the position it is about to take in `chosen`.
      uint32_t number = static_cast<uint32_t>(snapshots.chosen.size());
      it = snapshots.numbers.emplace(std::string(key), number).first;
      // Pushed with placeholder fields, then filled below along the same path a replacement takes.
      snapshots.chosen.push_back({*date, version, {}, {}});
    } else {
      const FieldReservesSnapshot& best = snapshots.chosen[it->second];
      // Replace only on a later date, or the same date with a greater version: 2020-12-31 v2
      // replaces 2020-12-31 v1, a present version beats an absent one on the same date, and a full
      // tie keeps the earlier row.
      if (!(*date > best.date || (*date == best.date && version > best.version))) return;
    }
    FieldReservesSnapshot& chosen = snapshots.chosen[it->second];
    chosen.date = *date;
    chosen.version = version;
    // The version is kept as its trimmed text and written out as is, not as the parsed number.
    chosen.version_text = version_text;
    for (size_t i = 0; i < reserve_columns.size(); ++i) {
      chosen.cells[i] = reserve_columns[i].trimmed(row);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return snapshots;
}

// The monthly net oil-equivalent production summed per field, when the
// profiles table is there.
SodirResult<util::TextMap<double>> production_sums(const std::filesystem::path& csv_dir) {
  util::TextMap<double> sums;
  SodirResult<std::optional<RecordReader>> reader = open_table_optional(csv_dir, "profiles");
  if (!reader) return std::unexpected(std::move(reader.error()));
  if (!*reader) return sums;
  const std::vector<std::string>& headers = (*reader)->headers();
  Column period(headers, "prfPeriod");
  if (!period.present()) return sums;
  Column kind(headers, "prfInformationCarrierKind");
  Column carrier(headers, "prfNpdidInformationCarrier");
  Column value(headers, "prfPrdOeNetMillSm3");
  // Caching the last iterator saves a lookup per row when a field's rows are consecutive; when
  // they are not, the map is searched again, so row order affects only speed.
  auto last = sums.end();  // the sum of the last row's id: a field's rows come together
  SodirResult<void> read = for_each_row(**reader, [&](const auto& row) {
    // Only monthly rows about fields count; yearly rows and rows of other carrier kinds are
    // skipped.
    if (period.trimmed(row) != "month" || kind.trimmed(row) != "FIELD") return;
    std::optional<double> number = read_number(value.cell(row));
    // Empty or non-numeric values are skipped; negative values are still added.
    if (!number) return;
    std::string_view id = carrier.trimmed(row);
    if (last == sums.end() || last->first != id) {
      last = sums.find(id);
      if (last == sums.end()) last = sums.emplace(std::string(id), 0.0).first;
    }
    last->second += *number;
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return sums;
}

}  // namespace

std::string produced_text(double sum) {
  double rounded = sum;
  double scaled = sum * 1e6;
  // Rounds to six decimals, e.g. 12.3456789 becomes 12.345679; if scaling overflows to infinity
  // the unrounded sum is kept.
  if (std::isfinite(scaled)) rounded = std::round(scaled) / 1e6;
  if (std::isinf(rounded)) return "inf";
  return util::format_shortest_plain(rounded);
}

SodirResult<SodirTable> build_field(const std::filesystem::path& csv_dir,
                                    DerivedCounters& counters) {
  SodirResult<SodirTable> table = load_table(csv_dir, "field", kReserveColumns.size() + 5);
  if (!table) return table;
  SodirResult<StartMap> starts = history_starts(csv_dir);
  if (!starts) return std::unexpected(std::move(starts.error()));
  Column field_id(table->headers, "fldNpdidField");
  Column discovery_year(table->headers, "fldDiscoveryYear");
  size_t rows = table->rows.size();
  std::vector<std::string_view> ids;
  ids.reserve(rows);
  // The ids are computed once and reused for the reserves, production and history lookups.
  for (const CsvRow& row : table->rows) ids.push_back(field_id.trimmed(row));

  SodirResult<Snapshots> snapshots = reserves_snapshots(csv_dir);
  if (!snapshots) return std::unexpected(std::move(snapshots.error()));
  // Fourteen reserve columns, then the reserves date and version, each holding an empty text per
  // row; since set_column replaces whole columns, a field without a snapshot ends with empty
  // reserve cells.
  std::vector<std::vector<std::string>> reserve_cells(kReserveColumns.size() + 2,
                                                      std::vector<std::string>(rows));
  uint64_t with_snapshot = 0;
  for (size_t r = 0; r < rows; ++r) {
    const FieldReservesSnapshot* snapshot = snapshots->find(ids[r]);
    if (snapshot == nullptr) continue;
    ++with_snapshot;
    for (size_t i = 0; i < kReserveColumns.size(); ++i) reserve_cells[i][r] = snapshot->cells[i];
    reserve_cells[kReserveColumns.size()][r] = snapshot->date.to_string();
    reserve_cells[kReserveColumns.size() + 1][r] = snapshot->version_text;
  }
  counters.add("field_reserves_snapshots", with_snapshot);

  SodirResult<util::TextMap<double>> sums = production_sums(csv_dir);
  if (!sums) return std::unexpected(std::move(sums.error()));
  std::vector<std::string> produced(rows);
  uint64_t with_production = 0;
  for (size_t r = 0; r < rows; ++r) {
    auto it = sums->find(ids[r]);
    // Only positive sums are written; zero, negative or not-a-number sums leave the cell empty and
    // are not counted.
    if (it == sums->end() || !(it->second > 0)) continue;
    produced[r] = produced_text(it->second);
    ++with_production;
  }
  counters.add("field_produced_oe", with_production);

  std::vector<std::string> exists_from(rows);
  for (size_t r = 0; r < rows; ++r) {
    auto it = starts->find(ids[r]);
    // A history start wins over the discovery year; without history, fldDiscoveryYear "1974" gives
    // "1974-01-01" and "1955" gives "".
    exists_from[r] =
        it != starts->end()
            ? it->second.to_string()
            : format_date(january_first_from_1960(discovery_year.cell(table->rows[r])));
  }
  ids.clear();  // the views die with the cells that set_column replaces
  for (size_t i = 0; i < kReserveColumns.size(); ++i) {
    table->set_column(kReserveColumns[i], std::move(reserve_cells[i]));
  }
  table->set_column("fldReservesDate", std::move(reserve_cells[kReserveColumns.size()]));
  table->set_column("fldReservesVersion", std::move(reserve_cells[kReserveColumns.size() + 1]));
  table->set_column("fldProducedOE", std::move(produced));
  table->set_column("existsFrom", std::move(exists_from));
  // existsTo is always empty.
  table->set_column("existsTo", std::vector<std::string>(rows));
  return table;
}

}  // namespace sodir::derived
