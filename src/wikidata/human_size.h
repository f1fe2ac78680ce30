#ifndef PLOXEN_WIKIDATA_HUMAN_SIZE_H_
#define PLOXEN_WIKIDATA_HUMAN_SIZE_H_

#include <cstdint>
#include <optional>
#include <string>

namespace wikidata {

// A byte count for progress lines, in powers of 1024: "0.5 KB", "12.3 MB",
// "1.50 GB", "2.00 TB"; "?" when the count is unknown.
std::string human_size(std::optional<uint64_t> bytes);

}  // namespace wikidata

#endif  // PLOXEN_WIKIDATA_HUMAN_SIZE_H_
