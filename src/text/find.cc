/*
 * Substring search handed to the C library's memmem from a start offset; the pointer it finds
 * becomes a position counted from the haystack's beginning.
 */
#include "text/find.h"

#include <cstring>

namespace text {

size_t find_text(std::string_view haystack, std::string_view needle, size_t from) {
  if (from > haystack.size()) return std::string_view::npos;
  // An empty needle matches at `from` itself.
  if (needle.empty()) return from;
  const void* found = memmem(haystack.data() + from, haystack.size() - from, needle.data(),
                             needle.size());
  if (found == nullptr) return std::string_view::npos;
  return static_cast<const char*>(found) - haystack.data();
}

}  // namespace text
