#ifndef PLOXEN_SODIR_VOLUME_JSON_H_
#define PLOXEN_SODIR_VOLUME_JSON_H_

// The compact JSON texts that the volume file stores in its cells: strings
// escaped only where JSON requires it (quote, backslash, bytes below 0x20;
// everything else, non-ASCII included, copied as it is).

#include <span>
#include <string>
#include <string_view>

#include "sodir/volume_input.h"

namespace sodir::volume {

// Appends `text` as a JSON string: in double quotes, with \" \\ \b \t \n \f \r
// for those characters and \u00xx (lowercase hex) for the other bytes below 0x20.
void append_json_string(std::string& out, std::string_view text);

// The JSON array of the given strings in the given order, e.g. ["10","A"].
std::string json_string_array(std::span<const std::string> items);

// The row as one JSON object of strings, keys in ascending byte order.
std::string row_json(const Row& row);

// Whether the JSON text of `a` sorts before that of `b`, byte by byte (on a
// common prefix the shorter first).
bool cmp_row_json(const Row& a, const Row& b);

}  // namespace sodir::volume

#endif  // PLOXEN_SODIR_VOLUME_JSON_H_
