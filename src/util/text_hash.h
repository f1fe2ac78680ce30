#ifndef PLOXEN_UTIL_TEXT_HASH_H_
#define PLOXEN_UTIL_TEXT_HASH_H_

// Hash sets and maps of texts that can be searched with a std::string_view
// without building a string.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace util {

struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

template <typename Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

}  // namespace util

#endif  // PLOXEN_UTIL_TEXT_HASH_H_
