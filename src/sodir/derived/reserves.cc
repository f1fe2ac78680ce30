/*
 * Adds a validity window to each row of a reserves table, bounded by its own estimate date and the
 * date of the estimate that supersedes it. Each row is parsed into a ReservesKey, and each
 * distinct trimmed entity id gets a number in order of first appearance. The keyed rows are
 * grouped by entity number and sorted by key, and fill_windows writes each window into per-row
 * vectors that format_dates turns into the existsFrom and existsTo columns. The keys' version text
 * points into the table's cells, so the estimates are dropped before set_column touches the table.
 */
#include "sodir/derived/reserves.h"

#include <fmt/format.h>

#include <algorithm>

#include "sodir/derived/cells.h"
#include "sodir/derived/dates.h"
#include "sodir/derived/load.h"
#include "text/white_space.h"
#include "util/text_hash.h"

namespace sodir::derived {
namespace {

// One keyed row: its entity (numbered in order of appearance), its key and its
// position in the table.
struct Estimate {
  // Dense number from 0 in order of first appearance, so it can index the counting-sort buckets
  // directly.
  uint32_t entity;
  ReservesKey key;
  // Index into the table's rows, used to write the window back at the row's own position.
  size_t row;
};

// None when the config names no column, else whatever column_index reports for it.
std::optional<size_t> position(const SodirTable& table, std::optional<std::string_view> column) {
  return column ? table.column_index(*column) : std::nullopt;
}

// The estimates of each entity together, in order of their keys. Only the
// order within an entity matters, so entities are grouped by number (a
// counting sort) and only each group is sorted.
std::vector<Estimate> sort_by_entity_and_key(std::vector<Estimate> estimates, size_t entities) {
  // Bucket e is counted in starts[e + 1], and the prefix sum turns counts into begin offsets.
  // Example: entities 0, 1, 0 give counts [0, 2, 1] and then starts [0, 2, 3], so entity 0 fills
  // [0, 2) and entity 1 fills [2, 3).
  std::vector<size_t> starts(entities + 1, 0);
  for (const Estimate& estimate : estimates) ++starts[estimate.entity + 1];
  for (size_t e = 0; e < entities; ++e) starts[e + 1] += starts[e];
  std::vector<size_t> order(estimates.size());
  // Running insertion offset per entity; placing estimates in input order keeps the grouping
  // stable.
  std::vector<size_t> next(starts.begin(), starts.end() - 1);
  for (size_t i = 0; i < estimates.size(); ++i) order[next[estimates[i].entity]++] = i;
  std::vector<Estimate> grouped;
  grouped.reserve(estimates.size());
  for (size_t i : order) grouped.push_back(estimates[i]);
  // std::ranges::sort is not stable, but rows with equal keys get the same window in fill_windows,
  // so their order does not matter.
  for (size_t e = 0; e < entities; ++e) {
    std::ranges::sort(grouped.begin() + starts[e], grouped.begin() + starts[e + 1], {},
                      &Estimate::key);
  }
  return grouped;
}

// Gives every keyed row its window: its own date, and the date of the next
// greater key of its entity. `estimates` are grouped by entity, sorted by key.
void fill_windows(std::span<const Estimate> estimates, std::vector<std::optional<util::Date>>& from,
                  std::vector<std::optional<util::Date>>& to) {
  size_t i = 0;
  while (i < estimates.size()) {
    size_t same_key = i + 1;  // the end of the rows with this entity and key
    while (same_key < estimates.size() && estimates[same_key].entity == estimates[i].entity &&
           estimates[same_key].key == estimates[i].key) {
      ++same_key;
    }
    // Date of the next distinct key of the same entity; none when this is the entity's greatest
    // key. It equals this run's date when only the version differs, e.g. (2020-01-01, v1) then
    // (2020-01-01, v2), so v1's window ends the day it starts.
    std::optional<util::Date> next;
    if (same_key < estimates.size() && estimates[same_key].entity == estimates[i].entity) {
      next = estimates[same_key].key.date;
    }
    // Every row of the run gets the same window, and i ends at the start of the next run.
    for (; i < same_key; ++i) {
      from[estimates[i].row] = estimates[i].key.date;
      to[estimates[i].row] = next;
    }
  }
}

}  // namespace

std::optional<ReservesKey> parse_reserves_row(std::optional<size_t> date_position,
                                              std::optional<size_t> version_position,
                                              std::span<const std::string> row) {
  // No date column, or a row too short to reach it, gives no key.
  if (!date_position || *date_position >= row.size()) return std::nullopt;
  std::optional<util::Date> date = read_date(row[*date_position]);
  if (!date) return std::nullopt;
  ReservesKey key{*date, std::nullopt, {}};
  if (version_position && *version_position < row.size()) {
    // The version text is kept even when it is not a number, so it still orders keys by its bytes.
    key.version_text = text::trim(row[*version_position]);
    if (std::optional<double> number = read_number(key.version_text)) {
      key.version = truncate_to_int64(*number);
    }
  }
  return key;
}

std::vector<std::string> format_dates(std::vector<std::optional<util::Date>> dates) {
  std::vector<std::string> texts;
  texts.reserve(dates.size());
  for (const std::optional<util::Date>& date : dates) texts.push_back(format_date(date));
  return texts;
}

SodirResult<SodirTable> build_reserves_validity(const std::filesystem::path& csv_dir,
                                                const ReservesConfig& config,
                                                DerivedCounters& counters) {
  SodirResult<SodirTable> table = SodirTable::read(table_path(csv_dir, config.table), 2);
  if (!table) return table;
  // Rows whose trimmed id is the same text share one entity number, including rows with an empty
  // id.
  Column id(table->headers, config.id_column);
  std::optional<size_t> date_position = position(*table, config.date_column);
  std::optional<size_t> version_position = position(*table, config.version_column);

  util::TextMap<uint32_t> entities;
  std::vector<Estimate> estimates;
  for (size_t r = 0; r < table->rows.size(); ++r) {
    const CsvRow& row = table->rows[r];
    std::optional<ReservesKey> key = parse_reserves_row(date_position, version_position, row);
    // Unkeyed rows never become estimates, so their from and to stay absent and are written as "".
    if (!key) continue;
    std::string_view entity = id.trimmed(row);
    auto it = entities.find(entity);
    if (it == entities.end()) {
      it = entities.emplace(std::string(entity), static_cast<uint32_t>(entities.size())).first;
    }
    estimates.push_back({it->second, *key, r});
  }
  estimates = sort_by_entity_and_key(std::move(estimates), entities.size());
  // Sized to every row of the table and indexed by the original row position, not by the sorted
  // order.
  std::vector<std::optional<util::Date>> from(table->rows.size());
  std::vector<std::optional<util::Date>> to(table->rows.size());
  fill_windows(estimates, from, to);
  estimates.clear();  // the keys borrow from cells that set_column may replace

  uint64_t same_day = 0;
  // The from[r] test excludes unkeyed rows, whose two absent dates would otherwise compare equal.
  for (size_t r = 0; r < from.size(); ++r) same_day += from[r] && to[r] == from[r];
  counters.add(fmt::format("{}_superseded_same_day", config.table), same_day);
  table->set_column("existsFrom", format_dates(std::move(from)));
  table->set_column("existsTo", format_dates(std::move(to)));
  return table;
}

// The three builders differ only in the ReservesConfig they pass.
SodirResult<SodirTable> build_field_reserves(const std::filesystem::path& csv_dir,
                                             DerivedCounters& counters) {
  return build_reserves_validity(csv_dir, kFieldReserves, counters);
}

SodirResult<SodirTable> build_discovery_reserves(const std::filesystem::path& csv_dir,
                                                 DerivedCounters& counters) {
  return build_reserves_validity(csv_dir, kDiscoveryReserves, counters);
}

SodirResult<SodirTable> build_field_reserves_company(const std::filesystem::path& csv_dir,
                                                     DerivedCounters& counters) {
  return build_reserves_validity(csv_dir, kFieldReservesCompany, counters);
}

}  // namespace sodir::derived
