/*
 * Turns the phase dates and current status of wellbores, facilities and pipelines into status
 * periods, and builds the derived tables from them: the wellbore table with its outcome and
 * existence window, one status history per entity kind, and the status vocabularies. Each *Columns
 * class resolves its header positions once, then turns a row into PhaseEvents for
 * events_to_periods, or into a single period for pipelines. Their templates accept any row type
 * their Columns can read. The public functions use them either over an in-memory SodirTable or
 * over rows streamed from a RecordReader through for_each_row.
 */
#include "sodir/derived/status.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <string_view>

#include "sodir/derived/cells.h"
#include "sodir/derived/dates.h"
#include "sodir/derived/load.h"

namespace sodir::derived {
namespace {

// A phase word and the column holding the date the phase was entered.
struct EventColumn {
  std::string_view phase;
  std::string_view column;
};

// Order matters: events_to_periods keeps list order for events of one date, and with its reclass
// rule it treats the sixth entry (RE-CLASS) specially.
constexpr std::array<EventColumn, 8> kWellboreEvents = {{
    {"PERMITTED", "wlbDrillPerApprovedPermitDate"},
    {"PREDRILLING", "wlbEntryPreDrillDate"},
    {"PREDRILLED", "wlbCompPreDrillDate"},
    {"DRILLING", "wlbEntryDate"},
    {"COMPLETED", "wlbCompletionDate"},
    {"RE-CLASS", "wlbDateReclass"},
    {"PLUGGED", "wlbPluggedDate"},
    {"P&A", "wlbPluggedAbandonDate"},
}};

// The wellbore statuses in life-cycle order, numbered from 1.
constexpr std::array<std::string_view, 16> kKnownWellStatuses = {"PERMITTED",
                                                                 "PREDRILLING",
                                                                 "PREDRILLED",
                                                                 "DRILLING",
                                                                 "COMPLETED",
                                                                 "RE-CLASS TO DEV",
                                                                 "RE-CLASS TO TEST",
                                                                 "ONLINE/OPERATIONAL",
                                                                 "PRODUCING",
                                                                 "INJECTING",
                                                                 "PRODUCING/INJECTING",
                                                                 "SUSPENDED",
                                                                 "CLOSED",
                                                                 "PLUGGED",
                                                                 "P&A",
                                                                 "WILL NEVER BE DRILLED"};

// These statuses never become a wellbore's current status; build_wellbore reports them as
// wlbOutcome instead.
bool is_outcome(std::string_view status) { return status == "BLOWOUT" || status == "JUNKED"; }

// The columns of a wellbore table that its periods come from.
class WellboreColumns {
 public:
  // dates_[i] is the column of kWellboreEvents[i], so event i pairs each date with its own phase.
  explicit WellboreColumns(std::span<const std::string> headers)
      : id_(headers, "wlbNpdidWellbore"), status_(headers, "wlbStatus") {
    for (size_t i = 0; i < kWellboreEvents.size(); ++i) {
      dates_[i] = Column(headers, kWellboreEvents[i].column);
    }
  }

  template <typename Row>
  std::string_view id(const Row& row) const {
    return id_.trimmed(row);
  }

  template <typename Row>
  std::vector<StatusPeriod> periods(const Row& row) const {
    std::array<PhaseEvent, kWellboreEvents.size()> events;
    for (size_t i = 0; i < events.size(); ++i) {
      // read_date_from_1960 leaves the date absent when the cell is empty, unreadable or before
      // 1960, so that event opens no period.
      events[i] = {read_date_from_1960(dates_[i].cell(row)), kWellboreEvents[i].phase};
    }
    std::string_view status = status_.trimmed(row);
    std::optional<std::string_view> current;
    // With an empty or outcome status there is no current status, and the periods come from the
    // dates alone.
    if (!status.empty() && !is_outcome(status)) current = status;
    // true turns on the re-classification rule for the sixth event.
    return events_to_periods(events, current, true);
  }

 private:
  Column id_;
  Column status_;
  std::array<Column, kWellboreEvents.size()> dates_;
};

// The columns of a facility table that its periods come from.
class FacilityColumns {
 public:
  explicit FacilityColumns(std::span<const std::string> headers)
      : id_(headers, "fclNpdidFacility"),
        phase_(headers, "fclPhase"),
        startup_(headers, "fclStartupDate"),
        shutdown_(headers, "fclDateShutdown"),
        removed_(headers, "fclDateRemoved") {}

  template <typename Row>
  std::string_view id(const Row& row) const {
    return id_.trimmed(row);
  }

  template <typename Row>
  std::vector<StatusPeriod> periods(const Row& row) const {
    std::string_view phase = phase_.trimmed(row);
    // A facility still being planned or built gets no IN SERVICE period from its start-up date,
    // though its phase still becomes the current status.
    bool planned = phase == "INSTALLATION" || phase == "FABRICATION" || phase == "FUTURE";
    PhaseEvent events[] = {
        {planned ? std::nullopt : read_date_from_1960(startup_.cell(row)), "IN SERVICE"},
        {read_date_from_1960(shutdown_.cell(row)), "SHUT DOWN"},
        {read_date_from_1960(removed_.cell(row)), "REMOVED"},
    };
    std::optional<std::string_view> current;
    if (!phase.empty()) current = phase;
    // Facilities use no re-classification rule.
    return events_to_periods(events, current, false);
  }

 private:
  Column id_;
  Column phase_;
  Column startup_;
  Column shutdown_;
  Column removed_;
};

// The columns of a pipeline table that its one period comes from.
class PipelineColumns {
 public:
  explicit PipelineColumns(std::span<const std::string> headers)
      : id_(headers, "pplNpdidPipeline"),
        phase_(headers, "pplCurrentPhase"),
        from_(headers, "pplCurrentPhaseFromDate") {}

  template <typename Row>
  std::string_view id(const Row& row) const {
    return id_.trimmed(row);
  }

  // The open period of the row's current phase, when it has a phase and a
  // phase date from 1960 on.
  template <typename Row>
  std::optional<StatusPeriod> period(const Row& row) const {
    std::string_view phase = phase_.trimmed(row);
    std::optional<util::Date> from = read_date_from_1960(from_.cell(row));
    // Both the phase and a readable date from 1960 on are needed; otherwise the pipeline has no
    // period.
    if (phase.empty() || !from) return std::nullopt;
    return StatusPeriod{std::string(phase), kReported, *from, std::nullopt};
  }

 private:
  Column id_;
  Column phase_;
  Column from_;
};

// The three histories share one layout and differ only in the id column's name.
SodirTable history_table(std::string_view id_column) {
  return SodirTable::with_headers({id_column, "status", "validFrom", "validTo", "basis"});
}

// An open period gets an empty validTo, since format_date writes "" for an absent date.
void append_period(SodirTable& history, std::string_view id, const StatusPeriod& period) {
  history.rows.push_back({std::string(id), period.status, period.valid_from.to_string(),
                          format_date(period.valid_to), std::string(period.basis)});
}

// Calls add_row(columns, row) for every row of <name>.csv when it is present,
// with the Columns of its headers.
template <typename Columns, typename AddRow>
SodirResult<void> collect_statuses(const std::filesystem::path& csv_dir, std::string_view name,
                                   AddRow add_row) {
  SodirResult<std::optional<RecordReader>> reader = open_table_optional(csv_dir, name);
  if (!reader) return std::unexpected(std::move(reader.error()));
  if (!*reader) return {};
  // The Columns are built from the reader's headers before any row is read, so their positions
  // match every row.
  Columns columns((*reader)->headers());
  return for_each_row(**reader, [&](const auto& row) { add_row(columns, row); });
}

}  // namespace

// One entry per row in table order, kept even when the row yields no periods.
std::vector<std::pair<std::string, std::vector<StatusPeriod>>> wellbore_status_periods(
    const SodirTable& wellbore) {
  WellboreColumns columns(wellbore.headers);
  std::vector<std::pair<std::string, std::vector<StatusPeriod>>> result;
  result.reserve(wellbore.rows.size());
  for (const CsvRow& row : wellbore.rows) {
    result.emplace_back(std::string(columns.id(row)), columns.periods(row));
  }
  return result;
}

std::vector<std::pair<std::string, std::vector<StatusPeriod>>> facility_status_periods(
    const SodirTable& facility) {
  FacilityColumns columns(facility.headers);
  std::vector<std::pair<std::string, std::vector<StatusPeriod>>> result;
  result.reserve(facility.rows.size());
  for (const CsvRow& row : facility.rows) {
    result.emplace_back(std::string(columns.id(row)), columns.periods(row));
  }
  return result;
}

// Unlike the other two, only rows that yield a period get an entry, so the result may be shorter
// than the table.
std::vector<std::pair<std::string, StatusPeriod>> pipeline_status_periods(
    const SodirTable& pipeline) {
  PipelineColumns columns(pipeline.headers);
  std::vector<std::pair<std::string, StatusPeriod>> result;
  for (const CsvRow& row : pipeline.rows) {
    if (std::optional<StatusPeriod> period = columns.period(row)) {
      result.emplace_back(std::string(columns.id(row)), std::move(*period));
    }
  }
  return result;
}

SodirResult<SodirTable> build_wellbore(const std::filesystem::path& csv_dir,
                                       DerivedCounters& counters) {
  SodirResult<SodirTable> table = load_wellbore_csv(csv_dir, 3);
  if (!table) return table;
  Column status(table->headers, "wlbStatus");
  std::vector<std::string> outcomes;
  outcomes.reserve(table->rows.size());
  uint64_t outcome_count = 0;
  // outcomes gets one entry per row so that it lines up with the table when set as a column.
  for (const CsvRow& row : table->rows) {
    std::string_view trimmed = status.trimmed(row);
    bool outcome = is_outcome(trimmed);
    outcome_count += outcome;
    // Copies the view into a new string, empty for rows without an outcome.
    outcomes.emplace_back(outcome ? trimmed : std::string_view());
  }
  counters.add("wellbore_outcomes", outcome_count);
  table->set_column("wlbOutcome", std::move(outcomes));

  // Built from the headers as they stand after set_column, so its positions describe the rows it
  // then reads.
  WellboreColumns columns(table->headers);
  Column updated(table->headers, "wlbDateUpdated");
  std::vector<std::string> exists_from;
  std::vector<std::string> exists_to;
  exists_from.reserve(table->rows.size());
  exists_to.reserve(table->rows.size());
  uint64_t never_active = 0;
  for (const CsvRow& row : table->rows) {
    std::vector<StatusPeriod> periods = columns.periods(row);
    // Periods are in order of start, so the front one gives the earliest date; the window stays
    // open with an empty existsTo.
    if (!periods.empty()) {
      exists_from.push_back(periods.front().valid_from.to_string());
      exists_to.emplace_back();
      continue;
    }
    // A wellbore without periods gets a one-day window: its wlbDateUpdated (read without the 1960
    // floor), or 2000-01-01 when that is unreadable, as both start and end.
    std::optional<util::Date> date = read_date(updated.cell(row));
    std::string day = date ? date->to_string() : "2000-01-01";
    exists_from.push_back(day);
    exists_to.push_back(std::move(day));
    ++never_active;
  }
  counters.add("wellbore_never_active", never_active);
  table->set_column("existsFrom", std::move(exists_from));
  table->set_column("existsTo", std::move(exists_to));
  return table;
}

SodirResult<SodirTable> build_wellbore_status_hst(const std::filesystem::path& csv_dir,
                                                  DerivedCounters& counters) {
  SodirResult<RecordReader> reader = open_table(csv_dir, "wellbore");
  if (!reader) return std::unexpected(std::move(reader.error()));
  WellboreColumns columns(reader->headers());
  SodirTable history = history_table("wlbNpdidWellbore");
  uint64_t wells = 0;
  SodirResult<void> read = for_each_row(*reader, [&](const auto& row) {
    std::vector<StatusPeriod> periods = columns.periods(row);
    // Counts wellbores with at least one period; rows without periods add no history rows.
    wells += !periods.empty();
    for (const StatusPeriod& period : periods) append_period(history, columns.id(row), period);
  });
  // A read error returns only the error, and the rows collected so far are dropped.
  if (!read) return std::unexpected(std::move(read.error()));
  counters.add("well_status_periods", history.rows.size());
  counters.add("well_status_wells", wells);
  return history;
}

SodirResult<SodirTable> build_well_status(const std::filesystem::path& csv_dir, DerivedCounters&) {
  SodirResult<RecordReader> reader = open_table(csv_dir, "wellbore");
  if (!reader) return std::unexpected(std::move(reader.error()));
  WellboreColumns columns(reader->headers());
  // A transparent ordered set: each other status appears once, in byte order.
  std::set<std::string, std::less<>> others;
  SodirResult<void> read = for_each_row(*reader, [&](const auto& row) {
    for (StatusPeriod& period : columns.periods(row)) {
      // Known statuses are left out here because the vocabulary lists all sixteen anyway, each
      // with its number.
      if (std::ranges::find(kKnownWellStatuses, period.status) == kKnownWellStatuses.end()) {
        others.insert(std::move(period.status));
      }
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  SodirTable vocabulary = SodirTable::with_headers({"name", "phase_order"});
  for (size_t i = 0; i < kKnownWellStatuses.size(); ++i) {
    // phase_order counts from 1 in kKnownWellStatuses order.
    vocabulary.rows.push_back({std::string(kKnownWellStatuses[i]), std::to_string(i + 1)});
  }
  // Statuses outside the known list follow the sixteen, with an empty phase_order.
  for (const std::string& status : others) vocabulary.rows.push_back({status, ""});
  return vocabulary;
}

SodirResult<SodirTable> build_facility_status_hst(const std::filesystem::path& csv_dir,
                                                  DerivedCounters& counters) {
  SodirResult<RecordReader> reader = open_table(csv_dir, "facility");
  if (!reader) return std::unexpected(std::move(reader.error()));
  FacilityColumns columns(reader->headers());
  SodirTable history = history_table("fclNpdidFacility");
  SodirResult<void> read = for_each_row(*reader, [&](const auto& row) {
    for (const StatusPeriod& period : columns.periods(row)) {
      append_period(history, columns.id(row), period);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  counters.add("facility_status_periods", history.rows.size());
  return history;
}

SodirResult<SodirTable> build_pipeline_status_hst(const std::filesystem::path& csv_dir,
                                                  DerivedCounters& counters) {
  SodirResult<RecordReader> reader = open_table(csv_dir, "pipeline");
  if (!reader) return std::unexpected(std::move(reader.error()));
  PipelineColumns columns(reader->headers());
  SodirTable history = history_table("pplNpdidPipeline");
  SodirResult<void> read = for_each_row(*reader, [&](const auto& row) {
    if (std::optional<StatusPeriod> period = columns.period(row)) {
      append_period(history, columns.id(row), *period);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  counters.add("pipeline_status_periods", history.rows.size());
  return history;
}

// Facility and pipeline statuses go into one set, so a status found in both appears once. Either
// file may be missing, but a read error in either one is returned.
SodirResult<SodirTable> build_facility_status(const std::filesystem::path& csv_dir,
                                              DerivedCounters&) {
  std::set<std::string, std::less<>> statuses;
  SodirResult<void> facilities = collect_statuses<FacilityColumns>(
      csv_dir, "facility", [&](const FacilityColumns& columns, const auto& row) {
        for (StatusPeriod& period : columns.periods(row)) statuses.insert(std::move(period.status));
      });
  if (!facilities) return std::unexpected(std::move(facilities.error()));
  SodirResult<void> pipelines = collect_statuses<PipelineColumns>(
      csv_dir, "pipeline", [&](const PipelineColumns& columns, const auto& row) {
        if (std::optional<StatusPeriod> period = columns.period(row)) {
          statuses.insert(std::move(period->status));
        }
      });
  if (!pipelines) return std::unexpected(std::move(pipelines.error()));
  SodirTable vocabulary = SodirTable::with_headers({"name"});
  for (const std::string& status : statuses) vocabulary.rows.push_back({status});
  return vocabulary;
}

}  // namespace sodir::derived
