#ifndef PLOXEN_SODIR_VOLUME_DATES_H_
#define PLOXEN_SODIR_VOLUME_DATES_H_

#include <optional>
#include <string>
#include <string_view>

namespace sodir::volume {

// The "%Y-%m-%d" date of a date cell of the volume pass, or none. A whole
// signed integer cell (no white space) from 10,000,000 to 99,999,999 is read
// as year, month, day ("20210304"); any other integer as milliseconds since
// 1970-01-01 UTC. Every other cell must itself be a whole date
// ("2021-03-04"; a time after it gives none) and is returned unchanged.
std::optional<std::string> normalize_date_cell(std::string_view cell);

}  // namespace sodir::volume

#endif  // PLOXEN_SODIR_VOLUME_DATES_H_
