#ifndef PLOXEN_SEC_EXTRACT_TEXT_SET_H_
#define PLOXEN_SEC_EXTRACT_TEXT_SET_H_

#include <string_view>

#include "util/text_hash.h"

namespace sec::extract {

using util::TextHash;
using util::TextMap;
using util::TextSet;

// Adds `key` to `set`; true when it was not there yet.
inline bool insert_new(TextSet& set, std::string_view key) {
  if (set.find(key) != set.end()) return false;
  set.emplace(key);
  return true;
}

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_TEXT_SET_H_
