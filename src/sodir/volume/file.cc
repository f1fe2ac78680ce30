/*
 * Writes the volume rows under a header built once from kVolumeColumns, leaving all file handling
 * to write_rows_csv.
 */
#include "sodir/volume/file.h"

#include <string>
#include <vector>

#include "sodir/table.h"

namespace sodir::volume {

SodirResult<void> write_volume_csv(const std::filesystem::path& path,
                                   std::span<const VolumeRow> rows) {
  static const std::vector<std::string> kHeader(kVolumeColumns.begin(), kVolumeColumns.end());
  return write_rows_csv(path, kHeader, rows);
}

}  // namespace sodir::volume
