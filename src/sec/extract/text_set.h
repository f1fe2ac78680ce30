#ifndef PLOXEN_SEC_EXTRACT_TEXT_SET_H_
#define PLOXEN_SEC_EXTRACT_TEXT_SET_H_

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace sec::extract {

// Hashes texts so that sets and maps of std::string can be searched with a
// std::string_view without building a string.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

template <typename Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

// Adds `key` to `set`; true when it was not there yet.
inline bool insert_new(TextSet& set, std::string_view key) {
  if (set.find(key) != set.end()) return false;
  set.emplace(key);
  return true;
}

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_TEXT_SET_H_
