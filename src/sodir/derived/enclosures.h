#ifndef PLOXEN_SODIR_DERIVED_ENCLOSURES_H_
#define PLOXEN_SODIR_DERIVED_ENCLOSURES_H_

// Which mapped objects lie inside which geological outlines:
// `_derived_structural_encloses` lists the wellbores and discoveries inside
// each merged structural element, `_derived_play_encloses` the merged
// structural elements inside each play. Rows come in the order of the nested
// loops, container first, and repeated inputs give repeated rows.

#include <filesystem>
#include <vector>

#include "sodir/derived/mod.h"
#include "sodir/derived/structural.h"
#include "sodir/error.h"
#include "sodir/geo/geometry_row.h"
#include "sodir/table.h"

namespace sodir::derived {

// The GeometryRows of `elements` in their order, ids their structids, taking
// their geometries over; elements without a geometry, or whose geometry has
// no coordinate, are left out.
std::vector<geo::GeometryRow> element_geometries(const geo::Context& context,
                                                 std::vector<StructuralElement>&& elements);

// The table `_derived_structural_encloses` (STRUCTID, target_type,
// target_id): the merged elements of structural_elements.csv against the
// points and outlines of wellbore.csv ("Wellbore", wlbNpdidWellbore) and then
// discovery.csv ("Discovery", dscNpdidDiscovery). A target file that is no
// regular file is skipped; for each one read, structural_encloses_<stem> gets
// its number of rows, 0 included. The merge counters are not reported from
// here. Read errors are returned unchanged.
SodirResult<SodirTable> build_structural_encloses(const std::filesystem::path& csv_dir,
                                                  DerivedCounters& counters);

// The table `_derived_play_encloses` (plyNPDID, STRUCTID): the outlines of
// play.csv against the merged elements of structural_elements.csv (none when
// that is no regular file). Adds the row count to play_encloses_structural,
// 0 included. Read errors are returned unchanged.
SodirResult<SodirTable> build_play_encloses(const std::filesystem::path& csv_dir,
                                            DerivedCounters& counters);

}  // namespace sodir::derived

#endif  // PLOXEN_SODIR_DERIVED_ENCLOSURES_H_
