#ifndef PLOXEN_SODIR_DERIVED_ANCHORS_H_
#define PLOXEN_SODIR_DERIVED_ANCHORS_H_

// Existence windows (existsFrom, the first day of existence; existsTo, the
// first day after it, "" while open) of licences, seismic surveys and
// discoveries, the tables copied with their name columns upper-cased, and the
// earliest start of an entity's history periods.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "sodir/derived/mod.h"
#include "sodir/error.h"
#include "sodir/table.h"
#include "util/date.h"

namespace sodir::derived {

// Entity id (trimmed, never empty) to the earliest start of its periods.
using StartMap = std::map<std::string, util::Date, std::less<>>;

// The earliest start per id of the periods in <table>.csv, read when it is a
// regular file (an empty map otherwise). A row counts when its from date is
// on or after 1960-01-01, its to date (no floor) is absent or not before the
// day before the from date, and its trimmed id is not empty.
SodirResult<StartMap> earliest_start_by_id(const std::filesystem::path& csv_dir,
                                           std::string_view table, std::string_view id_column,
                                           std::string_view from_column,
                                           std::string_view to_column);

// _derived_licence: licence.csv (name columns upper-cased) with existsFrom
// = prlDateGranted and existsTo = the day after prlDateValidTo (both from
// 1960), raised to the grant date when earlier; counter
// licence_windows_emptied counts the windows raised from before the day before.
SodirResult<SodirTable> build_licence(const std::filesystem::path& csv_dir,
                                      DerivedCounters& counters);

// _derived_licence_task: licence_task.csv, name columns upper-cased.
SodirResult<SodirTable> build_licence_task(const std::filesystem::path& csv_dir,
                                           DerivedCounters& counters);

// _derived_seismic_acquisition: seismic_acquisition.csv (name columns
// upper-cased) with existsFrom = the earlier of seaDateStarting and
// seaPlanFromDate (each from 1960) and an empty existsTo.
SodirResult<SodirTable> build_seismic_acquisition(const std::filesystem::path& csv_dir,
                                                  DerivedCounters& counters);

// _derived_block: block.csv, name columns upper-cased.
SodirResult<SodirTable> build_block(const std::filesystem::path& csv_dir,
                                    DerivedCounters& counters);

// _derived_discovery: discovery.csv (name columns upper-cased) with
// existsFrom = the earliest of: 1 January of dscDiscoveryYear (from 1960),
// or in its place the completion date of the designated wellbore
// (wlbNpdidWellbore in wellbore.csv, the last row with a completion from 1960)
// when it falls in that year; the earliest operator period start; the
// earliest field-inclusion period start. existsTo is empty.
SodirResult<SodirTable> build_discovery(const std::filesystem::path& csv_dir,
                                        DerivedCounters& counters);

}  // namespace sodir::derived

#endif  // PLOXEN_SODIR_DERIVED_ANCHORS_H_
