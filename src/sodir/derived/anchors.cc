/*
 * Builds derived Sodir tables that gain `existsFrom` and `existsTo` date columns giving when each
 * licence, seismic acquisition or discovery existed. Each builder loads its cached CSV table,
 * reads dates through read_date_from_1960 and fills the new columns row by row in table order. A
 * discovery's start is the earliest of three dates: its discovery year, refined by its designated
 * wellbore's completion date, and the earliest starts that earliest_start_by_id finds in the
 * operator and field-inclusion history tables. A missing optional table gives an empty map rather
 * than an error.
 */
#include "sodir/derived/anchors.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "sodir/derived/cells.h"
#include "sodir/derived/dates.h"
#include "sodir/derived/load.h"
#include "util/text_hash.h"

namespace sodir::derived {
namespace {

// Whether a period from `from` to `to` ends before the day before it starts.
bool inverted(util::Date from, const std::optional<util::Date>& to) {
  // An open-ended period is never inverted.
  if (!to) return false;
  // When the day before cannot be formed, day_before is none and the period counts as valid.
  std::optional<util::Date> day_before = from.plus_days(-1);
  // A period ending the day before it starts is kept: from 2001-03-10 to 2001-03-09 passes, while
  // to 2001-03-08 is dropped.
  return day_before && *to < *day_before;
}

// The earlier of two optional dates; none only when both are.
std::optional<util::Date> earlier(std::optional<util::Date> a, std::optional<util::Date> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

std::optional<util::Date> find_start(const StartMap& starts, std::string_view id) {
  auto it = starts.find(id);
  return it == starts.end() ? std::nullopt : std::optional(it->second);
}

// Wellbore id to the completion date (from 1960) of the last row that has one,
// for the ids in `wanted` (all others are never looked up).
SodirResult<util::TextMap<util::Date>> completion_dates(const std::filesystem::path& csv_dir,
                                                        const util::TextSet& wanted) {
  util::TextMap<util::Date> completions;
  SodirResult<std::optional<RecordReader>> reader = open_table_optional(csv_dir, "wellbore");
  if (!reader) return std::unexpected(std::move(reader.error()));
  // A missing wellbore table yields no completions rather than an error.
  if (!*reader) return completions;
  Column id((*reader)->headers(), "wlbNpdidWellbore");
  Column completed((*reader)->headers(), "wlbCompletionDate");
  SodirResult<void> read = for_each_row(**reader, [&](const auto& row) {
    std::string_view key = id.trimmed(row);
    // Only the designated wellbores are stored, which keeps the map to what the discovery table
    // asks for.
    if (!wanted.contains(key)) return;
    std::optional<util::Date> date = read_date_from_1960(completed.cell(row));
    if (!date) return;
    auto it = completions.find(key);
    // Later rows overwrite earlier ones, so the last dated row for an id wins whatever its date.
    if (it == completions.end()) {
      completions.emplace(std::string(key), *date);
    } else {
      it->second = *date;
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return completions;
}

}  // namespace

SodirResult<StartMap> earliest_start_by_id(const std::filesystem::path& csv_dir,
                                           std::string_view table, std::string_view id_column,
                                           std::string_view from_column,
                                           std::string_view to_column) {
  StartMap starts;
  SodirResult<std::optional<RecordReader>> reader = open_table_optional(csv_dir, table);
  if (!reader) return std::unexpected(std::move(reader.error()));
  if (!*reader) return starts;
  const std::vector<std::string>& headers = (*reader)->headers();
  Column id(headers, id_column);
  Column from(headers, from_column);
  Column to(headers, to_column);
  SodirResult<void> read = for_each_row(**reader, [&](const auto& row) {
    std::optional<util::Date> start = read_date_from_1960(from.cell(row));
    // A row adds nothing when its start is unreadable by read_date_from_1960 or when its end, read
    // with read_date, lies more than a day before the start.
    if (!start || inverted(*start, read_date(to.cell(row)))) return;
    std::string_view key = id.trimmed(row);
    // Blank ids are skipped so that they do not gather a shared start.
    if (key.empty()) return;
    auto it = starts.find(key);
    if (it == starts.end()) {
      starts.emplace(std::string(key), *start);
    } else if (*start < it->second) {
      it->second = *start;
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return starts;
}

SodirResult<SodirTable> build_licence(const std::filesystem::path& csv_dir,
                                      DerivedCounters& counters) {
  SodirResult<SodirTable> table = load_table(csv_dir, "licence", 2);
  if (!table) return table;
  Column granted_column(table->headers, "prlDateGranted");
  Column valid_to_column(table->headers, "prlDateValidTo");
  std::vector<std::string> exists_from;
  std::vector<std::string> exists_to;
  uint64_t emptied = 0;
  for (const CsvRow& row : table->rows) {
    std::optional<util::Date> granted = read_date_from_1960(granted_column.cell(row));
    std::optional<util::Date> valid_to = read_date_from_1960(valid_to_column.cell(row));
    exists_from.push_back(format_date(granted));
    std::optional<util::Date> end;
    // The end is the day after valid_to; for example, valid to 2010-06-30 gives 2010-07-01.
    if (valid_to) {
      end = valid_to->plus_days(1);
      // When that day still falls before the grant date, the window collapses onto the grant date
      // and is counted. For example, granted 2005-01-10 and valid to 2005-01-01 gives 2005-01-02,
      // which becomes 2005-01-10.
      if (granted && end && *end < *granted) {
        end = granted;
        ++emptied;
      }
    }
    exists_to.push_back(format_date(end));
  }
  // Adds to the counters the number of licence windows collapsed in this pass.
  counters.add("licence_windows_emptied", emptied);
  table->set_column("existsFrom", std::move(exists_from));
  table->set_column("existsTo", std::move(exists_to));
  return table;
}

SodirResult<SodirTable> build_licence_task(const std::filesystem::path& csv_dir, DerivedCounters&) {
  return load_table(csv_dir, "licence_task");
}

SodirResult<SodirTable> build_seismic_acquisition(const std::filesystem::path& csv_dir,
                                                  DerivedCounters&) {
  SodirResult<SodirTable> table = load_table(csv_dir, "seismic_acquisition", 2);
  if (!table) return table;
  Column started(table->headers, "seaDateStarting");
  Column planned(table->headers, "seaPlanFromDate");
  std::vector<std::string> exists_from;
  for (const CsvRow& row : table->rows) {
    // Takes the earlier of the actual start and the planned start; either one alone is enough.
    exists_from.push_back(format_date(
        earlier(read_date_from_1960(started.cell(row)), read_date_from_1960(planned.cell(row)))));
  }
  size_t rows = table->rows.size();
  table->set_column("existsFrom", std::move(exists_from));
  // Acquisitions get an existsTo column of empty strings, one for each row.
  table->set_column("existsTo", std::vector<std::string>(rows));
  return table;
}

SodirResult<SodirTable> build_block(const std::filesystem::path& csv_dir, DerivedCounters&) {
  return load_table(csv_dir, "block");
}

SodirResult<SodirTable> build_discovery(const std::filesystem::path& csv_dir, DerivedCounters&) {
  SodirResult<SodirTable> table = load_table(csv_dir, "discovery", 2);
  if (!table) return table;
  Column id(table->headers, "dscNpdidDiscovery");
  Column year(table->headers, "dscDiscoveryYear");
  Column wellbore(table->headers, "wlbNpdidWellbore");
  util::TextSet designated;
  // Collects every designated wellbore id, blanks included, so completion_dates keeps only those.
  for (const CsvRow& row : table->rows) designated.emplace(wellbore.trimmed(row));
  SodirResult<util::TextMap<util::Date>> completions = completion_dates(csv_dir, designated);
  if (!completions) return std::unexpected(std::move(completions.error()));
  SodirResult<StartMap> operators = earliest_start_by_id(
      csv_dir, "discovery_operator_hst", "dscNpdidDiscovery", "dscOperatorFrom", "dscOperatorTo");
  if (!operators) return std::unexpected(std::move(operators.error()));
  SodirResult<StartMap> inclusions =
      earliest_start_by_id(csv_dir, "field_discoveries_incl_hst", "dscNpdidDiscovery",
                           "fldDiscoveryInclFromDate", "fldDiscoveryInclToDate");
  if (!inclusions) return std::unexpected(std::move(inclusions.error()));

  std::vector<std::string> exists_from;
  for (const CsvRow& row : table->rows) {
    // The year gives a first date. When the designated wellbore was completed in that same year,
    // the completion date replaces it: year 1979 with completion 1979-06-14 gives 1979-06-14,
    // while a completion of 1980-02-01 leaves the year's date.
    std::optional<util::Date> discovered = january_first_from_1960(year.cell(row));
    if (discovered) {
      auto completed = completions->find(wellbore.trimmed(row));
      if (completed != completions->end() && completed->second.year() == discovered->year()) {
        discovered = completed->second;
      }
    }
    std::string_view key = id.trimmed(row);
    // The earliest of the discovery date, the first operator start and the first field inclusion;
    // none only when all three are missing.
    exists_from.push_back(format_date(
        earlier(discovered, earlier(find_start(*operators, key), find_start(*inclusions, key)))));
  }
  size_t rows = table->rows.size();
  table->set_column("existsFrom", std::move(exists_from));
  // Discoveries get an existsTo column of empty strings, one for each row.
  table->set_column("existsTo", std::vector<std::string>(rows));
  return table;
}

}  // namespace sodir::derived
