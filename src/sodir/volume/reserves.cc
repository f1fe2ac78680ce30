/*
 * Reduces a group of reserve rows to one snapshot by bucketing the rows by normalized estimate
 * date and taking the first bucket that agrees, going from the latest date backwards. Within a
 * date, rows are ordered by their JSON text and collapsed to distinct class-and-signature pairs.
 * The pairs are checked so that no class carries two signatures, and each quantity is summed over
 * them. group_rows_by applies this per id of a table, and reserve_date_rows per source discovery,
 * reusing entries already computed by id when given them.
 */
#include "sodir/volume/reserves.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <set>

#include "sodir/volume/dates.h"
#include "sodir/volume/digest.h"
#include "sodir/volume/json.h"
#include "text/white_space.h"
#include "util/float_text.h"

namespace sodir::volume {
namespace {

// These are read in Recoverable order; the last field column is spelled OE, unlike the discovery
// one.
constexpr std::array<std::string_view, 5> kDiscoveryColumns = {
    "dscRecoverableOil", "dscRecoverableGas", "dscRecoverableNGL", "dscRecoverableCondensate",
    "dscRecoverableOe"};
constexpr std::array<std::string_view, 5> kFieldColumns = {
    "fldRecoverableOil", "fldRecoverableGas", "fldRecoverableNGL", "fldRecoverableCondensate",
    "fldRecoverableOE"};
constexpr std::string_view kClassColumn = "dscReservesRC";
constexpr std::string_view kDiscoveryIdColumn = "dscNpdidDiscovery";
constexpr std::string_view kDiscoveryDateColumn = "dscDateOffResEstDisplay";

// The row's resource class: its dscReservesRC cell as read when not blank,
// else the empty text.
std::string_view resource_class_of(const Row& row) {
  const std::string* cell = used_cell(row, kClassColumn);
  // Rows without a class, including field rows that lack the column, all share the empty class.
  return cell ? std::string_view(*cell) : std::string_view();
}

// The normalized date of the row's cell in `date_column`, or none.
std::optional<std::string> row_date(const Row& row, ColumnRef& date_column) {
  const std::string* cell = used_cell(row, date_column);
  if (cell == nullptr) return std::nullopt;
  // A cell whose text normalize_date_cell rejects gives no date, so the row joins no dated bucket.
  return normalize_date_cell(*cell);
}

void append_fixed12(std::string& out, double value) {
  // Twelve decimals of the largest double: 309 integer digits, a sign and a point.
  char buffer[340];
  // Fixed notation with exactly twelve decimals, e.g. 1.5 becomes 1.500000000000. Should to_chars
  // fail, nothing is appended and the value's slot in the signature stays empty.
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 12);
  if (ec == std::errc()) out.append(buffer, end);
}

// One row that differs from the others of its date in class or values.
struct DistinctRow {
  std::string_view resource_class;
  std::string signature;
  Recoverable values;
};

// The first row of each distinct class and signature among `sorted`, by key.
std::map<std::string, DistinctRow> distinct_rows(std::span<const Row* const> sorted,
                                                 ReserveFlavour flavour) {
  // Discovery rows are keyed by class and signature, field rows by signature alone, so field rows
  // differing only in class collapse. try_emplace keeps the first row of each key, the earliest in
  // JSON-text order.
  std::map<std::string, DistinctRow> distinct;
  for (const Row* row : sorted) {
    DistinctRow candidate{resource_class_of(*row), {}, recoverable_columns(*row, flavour)};
    candidate.signature = values_signature(candidate.values);
    std::string_view key_class =
        flavour == ReserveFlavour::Discovery ? candidate.resource_class : std::string_view();
    std::string key = std::string(key_class) + "|" + candidate.signature;
    distinct.try_emplace(std::move(key), std::move(candidate));
  }
  return distinct;
}

// The distinct classes, none of them with two different signatures, or none
// at all when there is such a conflict.
std::optional<std::set<std::string_view>> consistent_classes(
    const std::map<std::string, DistinctRow>& distinct) {
  // The first signature seen for a class is kept, and a later different one ends the walk with no
  // result: two rows of one class at one date with values 1 and 2 give no snapshot for that date.
  std::map<std::string_view, std::string_view> signature_of_class;
  std::set<std::string_view> classes;
  for (const auto& [key, row] : distinct) {
    auto [it, inserted] = signature_of_class.try_emplace(row.resource_class, row.signature);
    if (!inserted && it->second != row.signature) return std::nullopt;
    classes.insert(row.resource_class);
  }
  return classes;
}

// Each quantity summed over the distinct rows that have it, in key order
// from negative zero, so that a single value passes through unchanged.
Recoverable summed(const std::map<std::string, DistinctRow>& distinct) {
  // Starting from -0.0 matters only for a lone -0.0, which stays -0.0 instead of becoming +0.0.
  // Quantities that no distinct row has stay absent.
  Recoverable sums;
  for (size_t q = 0; q < sums.size(); ++q) {
    for (const auto& [key, row] : distinct) {
      if (row.values[q]) sums[q] = sums[q].value_or(-0.0) + *row.values[q];
    }
  }
  return sums;
}

// The snapshot of `rows`, all of one date, in group order.
std::optional<ReserveEntry> aggregate_rows(std::span<const Row* const> rows, ReserveFlavour flavour,
                                           std::string_view date) {
  std::vector<std::pair<std::string, const Row*>> by_json;
  by_json.reserve(rows.size());
  for (const Row* row : rows) by_json.emplace_back(row_json(*row), row);
  // Sorting by JSON text makes the snapshot independent of file order.
  std::stable_sort(by_json.begin(), by_json.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  RowGroup sorted;
  for (const auto& [json, row] : by_json) sorted.push_back(row);

  std::map<std::string, DistinctRow> distinct = distinct_rows(sorted, flavour);
  std::optional<std::set<std::string_view>> classes = consistent_classes(distinct);
  // A conflict at this date yields none, and volume_entry then tries the next earlier date; so
  // does a date without any quantity.
  if (!classes) return std::nullopt;
  ReserveEntry entry;
  entry.recoverable = summed(distinct);
  if (std::none_of(entry.recoverable.begin(), entry.recoverable.end(),
                   [](const auto& value) { return value.has_value(); })) {
    return std::nullopt;
  }

  entry.estimate_date = date;
  entry.source_record_json = "[";
  for (size_t i = 0; i < by_json.size(); ++i) {
    if (i > 0) entry.source_record_json.push_back(',');
    entry.source_record_json.append(by_json[i].first);
  }
  entry.source_record_json.push_back(']');
  // The identity is the digest of the exact array text, so a change to any cell of any row changes
  // it.
  entry.source_record_identity = sha256_hex(entry.source_record_json);
  // The empty class of unclassified rows is not listed; the rest come out of the set in byte
  // order.
  classes->erase(std::string_view());
  entry.resource_class =
      json_string_array(std::vector<std::string>(classes->begin(), classes->end()));
  // Counts the rows beyond the distinct ones: three rows of which two are identical in class and
  // values give 1.
  entry.source_duplicate_count = rows.size() - distinct.size();
  return entry;
}

}  // namespace

RowGroups ordered_groups(util::TextMap<RowGroup> groups) {
  // The hash map's order is arbitrary, so its groups are moved out and sorted by key; sorted and
  // unique, each insert at the end hint takes constant time.
  std::vector<std::pair<std::string, RowGroup>> sorted(std::make_move_iterator(groups.begin()),
                                                       std::make_move_iterator(groups.end()));
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  RowGroups ordered;
  for (auto& [key, group] : sorted)
    ordered.emplace_hint(ordered.end(), std::move(key), std::move(group));
  return ordered;
}

Recoverable recoverable_columns(const Row& row, ReserveFlavour flavour) {
  const auto& columns = flavour == ReserveFlavour::Discovery ? kDiscoveryColumns : kFieldColumns;
  Recoverable values;
  for (size_t q = 0; q < columns.size(); ++q) {
    const std::string* cell = find_cell(row, columns[q]);
    if (cell == nullptr) continue;
    // Cells are trimmed before parsing, so padded numbers still read; a cell that parses to
    // infinity or NaN is dropped like a blank one.
    std::string_view trimmed = text::trim(*cell);
    if (trimmed.empty()) continue;
    std::optional<double> value = util::parse_float(trimmed);
    if (value && std::isfinite(*value)) values[q] = value;
  }
  return values;
}

std::string values_signature(const Recoverable& values) {
  std::string signature;
  for (size_t q = 0; q < values.size(); ++q) {
    if (q > 0) signature.push_back('|');
    if (values[q]) append_fixed12(signature, *values[q]);
  }
  return signature;
}

std::optional<ReserveEntry> aggregate_reserves(std::span<const Row* const> group,
                                               std::string_view date_column, ReserveFlavour flavour,
                                               std::string_view date) {
  RowGroup at_date;
  ColumnRef date_ref(date_column);
  for (const Row* row : group) {
    // Comparing the optional with the text means a row without a readable date never matches.
    if (row_date(*row, date_ref) == date) at_date.push_back(row);
  }
  return aggregate_rows(at_date, flavour, date);
}

std::optional<ReserveEntry> volume_entry(std::span<const Row* const> group,
                                         std::string_view date_column, ReserveFlavour flavour) {
  // The buckets are keyed by date text, so reverse iteration runs from the greatest text down,
  // which for four-digit years is latest first.
  std::map<std::string, RowGroup> by_date;
  ColumnRef date_ref(date_column);
  for (const Row* row : group) {
    if (std::optional<std::string> date = row_date(*row, date_ref)) {
      by_date[std::move(*date)].push_back(row);
    }
  }
  for (auto it = by_date.rbegin(); it != by_date.rend(); ++it) {
    if (auto entry = aggregate_rows(it->second, flavour, it->first)) return entry;
  }
  return std::nullopt;
}

ReserveEntries group_rows_by(std::span<const Row> rows, std::string_view id_column,
                             std::string_view date_column, ReserveFlavour flavour) {
  util::TextMap<RowGroup> by_id;
  ColumnRef id_ref(id_column);
  for (const Row& row : rows) {
    // The id is used untrimmed, so ids that differ only in surrounding white space form separate
    // groups.
    if (const std::string* id = used_cell(row, id_ref)) by_id[*id].push_back(&row);
  }
  ReserveEntries entries;
  for (const auto& [id, group] : ordered_groups(std::move(by_id))) {
    if (auto entry = volume_entry(group, date_column, flavour)) {
      entries.emplace_hint(entries.end(), id, std::move(*entry));
    }
  }
  return entries;
}

std::vector<std::pair<std::string, ReserveEntry>> reserve_date_rows(
    const RowGroups& groups, const ReserveEntries* own_entries) {
  std::vector<std::pair<std::string, ReserveEntry>> entries;
  ColumnRef id_ref(kDiscoveryIdColumn);
  for (const auto& [id, group] : groups) {
    RowGroup own;
    for (const Row* row : group) {
      // Own rows carry the group's id itself in dscNpdidDiscovery, compared exactly; the other
      // rows were reported into this discovery from another.
      const std::string* own_id = used_cell(*row, id_ref);
      if (own_id != nullptr && *own_id == id) own.push_back(row);
    }
    // With precomputed entries, a group that has own rows takes its entry by id; when that id has
    // none, the group is left out rather than recomputed from all its rows.
    if (!own.empty() && own_entries != nullptr) {
      if (auto it = own_entries->find(id); it != own_entries->end()) {
        entries.emplace_back(id, it->second);
      }
      continue;
    }
    // Without own rows every row of the group counts, so a discovery reported only through others
    // still gets a snapshot.
    const RowGroup& used = own.empty() ? group : own;
    if (auto entry = volume_entry(used, kDiscoveryDateColumn, ReserveFlavour::Discovery)) {
      entries.emplace_back(id, std::move(*entry));
    }
  }
  return entries;
}

}  // namespace sodir::volume
