#ifndef PLOXEN_SODIR_VOLUME_PASS_H_
#define PLOXEN_SODIR_VOLUME_PASS_H_

// The discovery volume pass: one row per discovery of discovery.csv in
// _derived_discovery_volume.csv, with a structured volume from its own (or its
// reported discoveries') reserves, a field-reserves volume for the earliest
// discovery of a field, or no volume and the reason why.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "sodir/error.h"

namespace sodir::volume {

// The file the pass writes in the CSV directory.
inline constexpr std::string_view kVolumeFile = "_derived_discovery_volume.csv";

// What the pass wrote; the three add up to the number of data rows.
struct VolumeCounts {
  uint64_t discovery = 0;       // volumes from discovery reserves
  uint64_t field_fallback = 0;  // volumes from field reserves
  uint64_t null = 0;            // rows without a volume
};

// Runs the pass over the cached tables in `csv_dir` (discovery.csv, and when
// present discovery_reserves.csv, field_reserves.csv,
// field_discoveries_incl_hst.csv and wellbore.csv) and writes
// _derived_discovery_volume.csv there. Without discovery.csv nothing is read
// or written and the counts are zero. A failed read or write is returned;
// the previous volume file then stays as it was.
SodirResult<VolumeCounts> derive_discovery_volumes(const std::filesystem::path& csv_dir);

}  // namespace sodir::volume

#endif  // PLOXEN_SODIR_VOLUME_PASS_H_
