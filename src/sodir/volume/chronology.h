#ifndef PLOXEN_SODIR_VOLUME_CHRONOLOGY_H_
#define PLOXEN_SODIR_VOLUME_CHRONOLOGY_H_

// The discoveries of the volume pass: where each one's resources are
// reported, its field, and the date that orders the discoveries of a field.
// Cells count when not blank and are then used exactly as read.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sodir/volume/input.h"
#include "sodir/volume/records.h"
#include "util/text_hash.h"

namespace sodir::volume {

using IdSet = util::TextSet;
using IdMap = util::TextMap<std::string>;

// (fldNpdidField, dscNpdidDiscovery) to the date the discovery joined the field.
using FieldInclusionDates = std::map<std::pair<std::string, std::string>, std::string>;

// Every dscNpdidDiscovery of discovery.csv, once.
IdSet discovery_id_set(std::span<const Row> discovery_rows);

// dscNpdidDiscovery to dscNpdidResInclInDisc, from the discovery.csv rows that
// have both; for a repeated discovery the last row wins.
IdMap reporting_discovery_map(std::span<const Row> discovery_rows);

// `id_column` to the cell in `date_column` (not yet normalized), from the rows
// that have both; for a repeated id the last row wins.
IdMap wellbore_completion_dates(std::span<const Row> rows, std::string_view id_column,
                                std::string_view date_column);

// From field_discoveries_incl_hst.csv: each (field, discovery) pair with a
// normalized fldDiscoveryInclFromDate to its smallest such date.
FieldInclusionDates field_inclusion_dates(std::span<const Row> rows);

// The discovery in which `id`'s resources are reported: the end of its chain
// in the reporting map. None when the chain names a discovery missing from
// `ids` or runs in a cycle.
std::optional<std::string> resolve_reporting_discovery(std::string_view id, const IdMap& reporting,
                                                       const IdSet& ids);

// One subject per discovery.csv discovery, ordered by id (numbers by value,
// other ids by bytes; equal ids in file order), each discovery once, from the
// first of its rows.
std::vector<VolumeSubject> discovery_chronology(std::span<const Row> discovery_rows,
                                                const IdMap& reporting, const IdSet& ids,
                                                const IdMap& wellbore_completion,
                                                const FieldInclusionDates& field_inclusion);

}  // namespace sodir::volume

#endif  // PLOXEN_SODIR_VOLUME_CHRONOLOGY_H_
