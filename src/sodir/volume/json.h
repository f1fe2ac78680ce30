#ifndef PLOXEN_SODIR_VOLUME_JSON_H_
#define PLOXEN_SODIR_VOLUME_JSON_H_

// The compact JSON texts that the volume file stores in its cells: no white
// space, strings escaped only where JSON requires it (json/writer.h).

#include <span>
#include <string>

#include "sodir/volume/input.h"

namespace sodir::volume {

// The JSON array of the given strings in the given order, e.g. ["10","A"].
std::string json_string_array(std::span<const std::string> items);

// The row as one JSON object of strings, keys in ascending byte order.
std::string row_json(const Row& row);

// Whether the JSON text of `a` sorts before that of `b`, byte by byte (on a
// common prefix the shorter first).
bool cmp_row_json(const Row& a, const Row& b);

}  // namespace sodir::volume

#endif  // PLOXEN_SODIR_VOLUME_JSON_H_
