#ifndef PLOXEN_SODIR_VOLUME_RECORDS_H_
#define PLOXEN_SODIR_VOLUME_RECORDS_H_

// The records of the discovery volume pass and the cells of one row of
// _derived_discovery_volume.csv.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sodir::volume {

// Recoverable oil, gas, NGL, condensate and oil equivalent, in this order;
// each absent or finite.
using Recoverable = std::array<std::optional<double>, 5>;

// One discovery as the volume pass sees it.
struct VolumeSubject {
  std::string discovery_id;         // its dscNpdidDiscovery cell, untrimmed
  std::string source_discovery_id;  // where its reserves are reported (itself when nowhere)
  std::optional<std::string> field_id;
  std::optional<std::string> chronology_date;  // "%Y-%m-%d"; orders a field's discoveries
  std::string chronology_basis;                // which source gave chronology_date
  std::optional<std::string> raw_redirect_id;  // its own dscNpdidResInclInDisc cell
};

// The reserves snapshot chosen for one discovery or one field.
struct ReserveEntry {
  Recoverable recoverable;
  std::string estimate_date;
  std::string source_record_identity;  // sha256_hex of source_record_json
  std::string source_record_json;      // the snapshot's reserve rows as a JSON array
  std::string resource_class;          // its distinct resource classes as a JSON array
  uint64_t source_duplicate_count = 0;
};

// The 42 columns of the volume file, in order. The row builders give the
// first 35 cells; the pass appends the seven latest_* cells.
inline constexpr size_t kVolumeColumnCount = 42;
inline constexpr size_t kBuiltCellCount = 35;
extern const std::array<std::string_view, kVolumeColumnCount> kVolumeColumns;

// One row of the volume file: its text cells in column order.
using VolumeRow = std::vector<std::string>;

// The cells of a row that build_volume_row takes from its caller.
struct VolumeRowFields {
  std::string volume_id;
  bool generated = false;
  bool usable = false;
  std::string method;
  std::string coverage;
  std::string basis;
  std::string estimate_date;
  std::string resource_class;
  Recoverable recoverable;
  std::string source_record_identity;
  std::string source_record_json;
  uint64_t source_duplicate_count = 0;
  std::string unresolved_reason;
  std::string chronology_date;
  std::string aggregation_key;
};

// The first 35 cells of a row: the fields and the subject placed in column
// order, recoverable values in the cell number format, the fixed cells filled.
VolumeRow build_volume_row(const VolumeSubject& subject, const VolumeRowFields& fields);

// The row of a discovery whose volume comes from `entry`: usable, identified
// by the method, the subject and the estimate date.
VolumeRow reserve_volume_row(const VolumeSubject& subject, const ReserveEntry& entry,
                             bool generated, std::string_view method, std::string_view coverage,
                             std::string_view basis, std::string_view chronology_date);

// The row of a discovery without a volume, with `reason` as its unresolved reason.
VolumeRow no_volume_row(const VolumeSubject& subject, std::string_view reason);

// The text of a recoverable value in a cell: the shortest plain decimal, or
// the empty text when absent.
std::string recoverable_cell(const std::optional<double>& value);

}  // namespace sodir::volume

#endif  // PLOXEN_SODIR_VOLUME_RECORDS_H_
