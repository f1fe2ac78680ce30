#ifndef PLOXEN_SODIR_VOLUME_FILE_H_
#define PLOXEN_SODIR_VOLUME_FILE_H_

#include <filesystem>
#include <span>

#include "sodir/error.h"
#include "sodir/volume/records.h"

namespace sodir::volume {

// Writes the header of the 42 volume columns and `rows` to `path`
// (write_rows_csv), renamed over `path` only once every row is written. A row
// of another width fails the write with SodirError::Csv "row {path}.tmp: ...";
// `path` then keeps its previous content.
SodirResult<void> write_volume_csv(const std::filesystem::path& path,
                                   std::span<const VolumeRow> rows);

}  // namespace sodir::volume

#endif  // PLOXEN_SODIR_VOLUME_FILE_H_
