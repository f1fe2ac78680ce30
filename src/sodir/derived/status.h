#ifndef PLOXEN_SODIR_DERIVED_STATUS_H_
#define PLOXEN_SODIR_DERIVED_STATUS_H_

// The status tables of wellbores, facilities and pipelines: the wellbore
// table with its outcome and existence window, the status histories and the
// status vocabularies.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "sodir/derived/mod.h"
#include "sodir/derived/periods.h"
#include "sodir/error.h"
#include "sodir/table.h"

namespace sodir::derived {

// For every row of a wellbore table, in order: the trimmed wlbNpdidWellbore
// and its periods from the eight phase dates (permit, pre-drilling entry and
// completion, entry, completion, re-classification, plugging, plugging and
// abandonment; each cut by the 1960 floor) and the trimmed wlbStatus (absent
// when empty, "BLOWOUT" or "JUNKED"), with the re-classification rule.
std::vector<std::pair<std::string, std::vector<StatusPeriod>>> wellbore_status_periods(
    const SodirTable& wellbore);

// For every row of a facility table, in order: the trimmed fclNpdidFacility and
// its periods from the start-up (none while fclPhase is "INSTALLATION",
// "FABRICATION" or "FUTURE"), shutdown and removal dates (1960 floor) and the
// trimmed fclPhase as current status, without the re-classification rule.
std::vector<std::pair<std::string, std::vector<StatusPeriod>>> facility_status_periods(
    const SodirTable& facility);

// For every pipeline row with a non-empty trimmed pplCurrentPhase and a
// pplCurrentPhaseFromDate from 1960 on, in order: its trimmed pplNpdidPipeline
// and one open "reported" period of that phase from that date.
std::vector<std::pair<std::string, StatusPeriod>> pipeline_status_periods(
    const SodirTable& pipeline);

// _derived_wellbore: wellbore.csv with wlbOutcome ("BLOWOUT" or "JUNKED" from
// wlbStatus, else ""), existsFrom (the first period's start; for a wellbore
// without periods its wlbDateUpdated, or 2000-01-01) and existsTo ("", or
// existsFrom without periods). Counters wellbore_outcomes, wellbore_never_active.
SodirResult<SodirTable> build_wellbore(const std::filesystem::path& csv_dir,
                                       DerivedCounters& counters);

// _derived_wellbore_status_hst: wlbNpdidWellbore, status, validFrom, validTo,
// basis; one row per period. Counters well_status_periods, well_status_wells.
SodirResult<SodirTable> build_wellbore_status_hst(const std::filesystem::path& csv_dir,
                                                  DerivedCounters& counters);

// _derived_well_status: name, phase_order; the sixteen known statuses numbered
// 1 to 16, then every other period status in byte order with an empty order.
SodirResult<SodirTable> build_well_status(const std::filesystem::path& csv_dir,
                                          DerivedCounters& counters);

// _derived_facility_status_hst: fclNpdidFacility, status, validFrom, validTo,
// basis. Counter facility_status_periods.
SodirResult<SodirTable> build_facility_status_hst(const std::filesystem::path& csv_dir,
                                                  DerivedCounters& counters);

// _derived_pipeline_status_hst: pplNpdidPipeline, status, validFrom, validTo,
// basis. Counter pipeline_status_periods.
SodirResult<SodirTable> build_pipeline_status_hst(const std::filesystem::path& csv_dir,
                                                  DerivedCounters& counters);

// _derived_facility_status: name; every status of the facility and pipeline
// periods once, in byte order (each file only when present).
SodirResult<SodirTable> build_facility_status(const std::filesystem::path& csv_dir,
                                              DerivedCounters& counters);

}  // namespace sodir::derived

#endif  // PLOXEN_SODIR_DERIVED_STATUS_H_
