#ifndef PLOXEN_UTIL_CSV_FIELD_H_
#define PLOXEN_UTIL_CSV_FIELD_H_

// The one CSV dialect every table of the module is written in: comma
// separated, LF after each record, a field enclosed in double quotes (its
// quotes doubled) only when it holds a comma, a quote, CR or LF.

#include <string>
#include <string_view>

namespace util {

// Appends `field` as the dialect writes it.
void append_csv_field(std::string& out, std::string_view field);

}  // namespace util

#endif  // PLOXEN_UTIL_CSV_FIELD_H_
