#ifndef PLOXEN_SODIR_DERIVED_FIELD_H_
#define PLOXEN_SODIR_DERIVED_FIELD_H_

// The field table enriched with what other datasets hold per field: its
// latest reserves snapshot, its summed monthly production and its existence
// window.

#include <filesystem>

#include "sodir/derived/mod.h"
#include "sodir/error.h"
#include "sodir/table.h"

namespace sodir::derived {

// _derived_field: field.csv (name columns upper-cased) with, per field id
// (trimmed fldNpdidField):
//  - the fourteen reserve columns, fldReservesDate and fldReservesVersion of
//    its latest field_reserves row (latest fldDateOffResEstDisplay, then the
//    greatest whole fldVersion, a row without a version ranking lowest; the
//    first of equals), empty without one;
//  - fldProducedOE: the sum of prfPrdOeNetMillSm3 over the profiles rows of
//    prfPeriod "month" and prfInformationCarrierKind "FIELD" for that
//    prfNpdidInformationCarrier, rounded to six decimals, empty unless
//    positive;
//  - existsFrom: the earliest period start of the field's five history tables,
//    else 1 January of fldDiscoveryYear from 1960; existsTo empty.
// Counters field_reserves_snapshots (rows with a snapshot) and
// field_produced_oe (rows with a production).
SodirResult<SodirTable> build_field(const std::filesystem::path& csv_dir,
                                    DerivedCounters& counters);

// The text of a positive production sum: rounded to six decimals (halves
// away from zero) and written as the shortest plain decimal ("0.3", "3", "0");
// a sum too large to scale keeps its value, an infinite one is "inf".
std::string produced_text(double sum);

}  // namespace sodir::derived

#endif  // PLOXEN_SODIR_DERIVED_FIELD_H_
