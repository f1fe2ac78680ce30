#include "sodir/derived/reserves.h"

#include <fmt/format.h>

#include <algorithm>

#include "sodir/derived/cells.h"
#include "sodir/derived/dates.h"
#include "sodir/derived/load.h"
#include "text/white_space.h"

namespace sodir::derived {
namespace {

// One keyed row: its entity, its key and its position in the table.
struct Estimate {
  std::string_view id;
  ReservesKey key;
  size_t row;
};

std::optional<size_t> position(const SodirTable& table, std::optional<std::string_view> column) {
  return column ? table.column_index(*column) : std::nullopt;
}

// Gives every keyed row its window: its own date, and the date of the next
// greater key of its entity. `estimates` are sorted by entity and key.
void fill_windows(std::span<const Estimate> estimates, std::vector<std::optional<util::Date>>& from,
                  std::vector<std::optional<util::Date>>& to) {
  size_t i = 0;
  while (i < estimates.size()) {
    size_t same_key = i + 1;  // the end of the rows with this entity and key
    while (same_key < estimates.size() && estimates[same_key].id == estimates[i].id &&
           estimates[same_key].key == estimates[i].key) {
      ++same_key;
    }
    std::optional<util::Date> next;
    if (same_key < estimates.size() && estimates[same_key].id == estimates[i].id) {
      next = estimates[same_key].key.date;
    }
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
  if (!date_position || *date_position >= row.size()) return std::nullopt;
  std::optional<util::Date> date = read_date(row[*date_position]);
  if (!date) return std::nullopt;
  ReservesKey key{*date, std::nullopt, {}};
  if (version_position && *version_position < row.size()) {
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
  SodirResult<SodirTable> table = SodirTable::read(table_path(csv_dir, config.table));
  if (!table) return table;
  Column id(table->headers, config.id_column);
  std::optional<size_t> date_position = position(*table, config.date_column);
  std::optional<size_t> version_position = position(*table, config.version_column);

  std::vector<Estimate> estimates;
  for (size_t r = 0; r < table->rows.size(); ++r) {
    const CsvRow& row = table->rows[r];
    if (std::optional<ReservesKey> key = parse_reserves_row(date_position, version_position, row)) {
      estimates.push_back({id.trimmed(row), *key, r});
    }
  }
  std::ranges::sort(estimates, [](const Estimate& a, const Estimate& b) {
    if (a.id != b.id) return a.id < b.id;
    return a.key < b.key;
  });
  std::vector<std::optional<util::Date>> from(table->rows.size());
  std::vector<std::optional<util::Date>> to(table->rows.size());
  fill_windows(estimates, from, to);
  estimates.clear();  // the keys borrow from cells that set_column may replace

  uint64_t same_day = 0;
  for (size_t r = 0; r < from.size(); ++r) same_day += from[r] && to[r] == from[r];
  counters.add(fmt::format("{}_superseded_same_day", config.table), same_day);
  table->set_column("existsFrom", format_dates(std::move(from)));
  table->set_column("existsTo", format_dates(std::move(to)));
  return table;
}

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
