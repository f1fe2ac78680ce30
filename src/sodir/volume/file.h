#ifndef PLOXEN_SODIR_VOLUME_FILE_H_
#define PLOXEN_SODIR_VOLUME_FILE_H_

#include <filesystem>
#include <span>

#include "sodir/error.h"
#include "sodir/volume/records.h"

namespace sodir::volume {

// Writes the header of the 42 volume columns and `rows` to `path` through
// `path` with its extension replaced by "csv.tmp" and a random suffix added,
// renamed over `path` only once every row is written. A row of another width fails the write with
// SodirError::Csv "row {temp}: ..."; `path` then keeps its previous content.
SodirResult<void> write_volume_csv(const std::filesystem::path& path,
                                   std::span<const VolumeRow> rows);

}  // namespace sodir::volume

#endif  // PLOXEN_SODIR_VOLUME_FILE_H_
