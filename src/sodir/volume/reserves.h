#ifndef PLOXEN_SODIR_VOLUME_RESERVES_H_
#define PLOXEN_SODIR_VOLUME_RESERVES_H_

// Reserve snapshots: from groups of discovery_reserves or field_reserves rows,
// the recoverable volumes as of the latest estimate date at which the rows
// agree with each other.

#include <functional>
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

// Which reserve table a group comes from: the discovery flavour reads the
// dsc* volume columns and knows resource classes, the field flavour reads the
// fld* columns and has none.
enum class ReserveFlavour { Discovery, Field };

// Rows of one table, in file order, held by reference.
using RowGroup = std::vector<const Row*>;

// Groups keyed by an id text (byte order).
using RowGroups = std::map<std::string, RowGroup, std::less<>>;

// Groups gathered by hash into key order.
RowGroups ordered_groups(util::TextMap<RowGroup> groups);

// Snapshots keyed by an id text (byte order).
using ReserveEntries = std::map<std::string, ReserveEntry, std::less<>>;

// The five recoverable values of a row: each trimmed cell read as a decimal
// number; a missing, blank, unreadable or infinite cell is absent.
Recoverable recoverable_columns(const Row& row, ReserveFlavour flavour);

// The values as "|"-joined fixed-point texts of twelve decimals (ties to
// even), an absent value as the empty text: values that differ only beyond
// the twelfth decimal share a signature.
std::string values_signature(const Recoverable& values);

// The snapshot of the group's rows whose normalized date in `date_column` is
// exactly `date`, or none when they conflict (one resource class with two
// different value signatures) or have no value at all.
std::optional<ReserveEntry> aggregate_reserves(std::span<const Row* const> group,
                                               std::string_view date_column, ReserveFlavour flavour,
                                               std::string_view date);

// The snapshot at the latest date of the group that yields one, or none.
std::optional<ReserveEntry> volume_entry(std::span<const Row* const> group,
                                         std::string_view date_column, ReserveFlavour flavour);

// The rows grouped by their untrimmed `id_column` cell (rows whose cell is
// missing or blank are skipped), each group's volume_entry; ids without an
// entry are left out.
ReserveEntries group_rows_by(std::span<const Row> rows, std::string_view id_column,
                             std::string_view date_column, ReserveFlavour flavour);

// For each source discovery id in order, the discovery snapshot of its group:
// of the rows carrying the id itself in dscNpdidDiscovery when there is any
// such row, else of all its rows. Ids without an entry are left out.
//
// The groups hold discovery_reserves rows under the discovery their resources
// are reported in. Then the rows of a group that carry its own id are all the
// rows of that discovery, so when `own_entries` (group_rows_by of the same
// rows by dscNpdidDiscovery) is given, such a group takes its entry from there
// instead of computing it again.
std::vector<std::pair<std::string, ReserveEntry>> reserve_date_rows(
    const RowGroups& groups, const ReserveEntries* own_entries = nullptr);

}  // namespace sodir::volume

#endif  // PLOXEN_SODIR_VOLUME_RESERVES_H_
