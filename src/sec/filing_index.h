#ifndef PLOXEN_SEC_FILING_INDEX_H_
#define PLOXEN_SEC_FILING_INDEX_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "sec/error.h"

namespace sec {

// The file list of a filing's index.json: the array at root."directory"."item".
// Decode "filing index.json: {reader message}" for a body that is not JSON,
// "filing index: missing directory.item" when the array is not there.
SecResult<nlohmann::json> filing_index_items(std::string_view body);

// The 13F information table among `items`: the first ".xml" name whose "type"
// is "INFORMATION TABLE" (ASCII case ignored) or whose lower-cased name holds
// "infotable" or "info_table"; failing that the first other ".xml" name that
// is not "primary_doc.xml". Absent when there is none.
std::optional<std::string> choose_info_table(const nlohmann::json& items);

// The Exhibit 21 attachments among `items`, in index order: names ending in
// ".htm", ".html" or ".txt" that contain "ex21", "exhibit21", "ex-21" or
// "exhibit-21" (both tests on the ASCII-lower-cased name).
std::vector<std::string> exhibit21_names(const nlohmann::json& items);

}  // namespace sec

#endif  // PLOXEN_SEC_FILING_INDEX_H_
