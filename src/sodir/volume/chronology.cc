#include "sodir/volume/chronology.h"

#include <algorithm>
#include <unordered_set>

#include "sodir/id_order.h"
#include "sodir/volume/dates.h"
#include "util/decimal.h"
#include "util/merge_sort.h"

namespace sodir::volume {
namespace {

constexpr std::string_view kDiscoveryId = "dscNpdidDiscovery";
constexpr std::string_view kReportedIn = "dscNpdidResInclInDisc";
constexpr std::string_view kFieldId = "fldNpdidField";
constexpr std::string_view kFieldInclusionDate = "dscDateFromInclInField";
constexpr std::string_view kWellboreId = "wlbNpdidWellbore";
constexpr std::string_view kDiscoveryYear = "dscDiscoveryYear";
constexpr std::string_view kHistoryFromDate = "fldDiscoveryInclFromDate";

std::optional<std::string> lookup(const IdMap& map, std::string_view key) {
  auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

// `key_column` to `value_column` over the rows that have both; the last row
// of a repeated key wins.
IdMap last_value_by_key(std::span<const Row> rows, std::string_view key_column,
                        std::string_view value_column) {
  IdMap map;
  for (const Row& row : rows) {
    auto key = used_cell(row, key_column);
    auto value = used_cell(row, value_column);
    if (key && value) map.insert_or_assign(std::string(*key), std::string(*value));
  }
  return map;
}

// Fills the subject's chronology date and basis from the first source that
// gives a date.
void set_chronology(const Row& row, const IdMap& wellbore_completion,
                    const FieldInclusionDates& field_inclusion, VolumeSubject& subject) {
  if (auto cell = used_cell(row, kFieldInclusionDate)) {
    if (auto date = normalize_date_cell(*cell)) {
      subject.chronology_date = std::move(date);
      subject.chronology_basis = "discovery_field_inclusion";
      return;
    }
  }
  auto field = used_cell(row, kFieldId);
  auto discovery = used_cell(row, kDiscoveryId);
  if (field && discovery) {
    auto it = field_inclusion.find(std::pair(*field, *discovery));
    if (it != field_inclusion.end()) {
      subject.chronology_date = it->second;
      subject.chronology_basis = "field_inclusion_history";
      return;
    }
  }
  if (auto wellbore = used_cell(row, kWellboreId)) {
    auto it = wellbore_completion.find(*wellbore);
    if (it != wellbore_completion.end()) {
      if (auto date = normalize_date_cell(it->second)) {
        subject.chronology_date = std::move(date);
        subject.chronology_basis = "designated_well_completion";
        return;
      }
    }
  }
  const std::string* year = find_cell(row, kDiscoveryYear);
  if (year != nullptr && year->size() == 4 &&
      std::all_of(year->begin(), year->end(), [](char c) { return c >= '0' && c <= '9'; })) {
    subject.chronology_date = *year + "-01-01";
    subject.chronology_basis = "discovery_year";
    return;
  }
  subject.chronology_basis = "discovery_id";
}

}  // namespace

IdSet discovery_id_set(std::span<const Row> discovery_rows) {
  IdSet ids;
  for (const Row& row : discovery_rows) {
    if (auto id = used_cell(row, kDiscoveryId)) ids.emplace(*id);
  }
  return ids;
}

IdMap reporting_discovery_map(std::span<const Row> discovery_rows) {
  return last_value_by_key(discovery_rows, kDiscoveryId, kReportedIn);
}

IdMap wellbore_completion_dates(std::span<const Row> rows, std::string_view id_column,
                                std::string_view date_column) {
  return last_value_by_key(rows, id_column, date_column);
}

FieldInclusionDates field_inclusion_dates(std::span<const Row> rows) {
  FieldInclusionDates dates;
  for (const Row& row : rows) {
    auto field = used_cell(row, kFieldId);
    auto discovery = used_cell(row, kDiscoveryId);
    auto from = used_cell(row, kHistoryFromDate);
    if (!field || !discovery || !from) continue;
    std::optional<std::string> date = normalize_date_cell(*from);
    if (!date) continue;
    auto [it, inserted] = dates.try_emplace(std::pair(*field, *discovery), *date);
    if (!inserted && *date < it->second) it->second = std::move(*date);
  }
  return dates;
}

std::optional<std::string> resolve_reporting_discovery(std::string_view id, const IdMap& reporting,
                                                       const IdSet& ids) {
  // Chains are short: the discoveries seen are searched in a list until the
  // chain grows long enough for a hash set to pay.
  constexpr size_t kListedSteps = 16;
  std::vector<std::string_view> visited = {id};
  std::unordered_set<std::string_view> visited_set;
  std::string_view current = id;
  for (;;) {
    auto it = reporting.find(current);
    if (it == reporting.end()) return std::string(current);
    std::string_view target = it->second;
    if (target == current) return std::string(current);
    if (!ids.contains(target)) return std::nullopt;
    if (visited.size() < kListedSteps) {
      if (std::find(visited.begin(), visited.end(), target) != visited.end()) return std::nullopt;
      visited.push_back(target);
    } else {
      if (visited_set.empty()) visited_set.insert(visited.begin(), visited.end());
      if (!visited_set.insert(target).second) return std::nullopt;
    }
    current = target;
  }
}

std::vector<VolumeSubject> discovery_chronology(std::span<const Row> discovery_rows,
                                                const IdMap& reporting, const IdSet& ids,
                                                const IdMap& wellbore_completion,
                                                const FieldInclusionDates& field_inclusion) {
  // The rows with an id, ordered by id; rows of one id keep their file order.
  // The order is cmp_numeric_or_text's, with each id's number read once and
  // kept beside it, so that ordering numeric ids touches no text.
  struct Entry {
    std::optional<uint64_t> number;
    std::string_view id;
    const Row* row;
  };
  std::vector<Entry> entries;
  ColumnRef id_column(kDiscoveryId);
  for (const Row& row : discovery_rows) {
    if (const std::string* id = used_cell(row, id_column)) {
      entries.push_back({util::parse_unsigned_decimal(*id), *id, &row});
    }
  }
  util::stable_merge_sort(entries, [](const Entry& a, const Entry& b) {
    if (a.number && b.number) return *a.number < *b.number;
    return cmp_numeric_or_text(a.id, b.id) < 0;
  });

  // One subject per discovery, from its first row. The id order may be
  // inconsistent over ids that mix numbers and other texts, so a repeated id
  // need not follow its first occurrence directly: every later one is dropped.
  std::unordered_set<std::string_view> seen;
  std::vector<VolumeSubject> subjects;
  subjects.reserve(entries.size());
  for (const Entry& entry : entries) {
    if (!seen.insert(entry.id).second) continue;
    const Row& row = *entry.row;
    VolumeSubject subject;
    subject.discovery_id = entry.id;
    subject.source_discovery_id =
        resolve_reporting_discovery(entry.id, reporting, ids).value_or(subject.discovery_id);
    if (auto field = used_cell(row, kFieldId)) subject.field_id = *field;
    set_chronology(row, wellbore_completion, field_inclusion, subject);
    subject.raw_redirect_id = lookup(reporting, entry.id);
    subjects.push_back(std::move(subject));
  }
  return subjects;
}

}  // namespace sodir::volume
