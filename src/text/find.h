#ifndef PLOXEN_TEXT_FIND_H_
#define PLOXEN_TEXT_FIND_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace text {

// The position of the first occurrence of `needle` in `haystack` at or after
// `from`, or std::string_view::npos; like std::string_view::find, but fast
// on long texts where the needle's first byte is common.
size_t find_text(std::string_view haystack, std::string_view needle, size_t from = 0);

// The position of the first byte at or after `from` that is `a` or `b`, or
// haystack.size() when there is none (or `from` is past the end). Eight bytes
// are tested at a time, where string_view::find_first_of tests one. Inline:
// tag scanners call it once for every tag.
inline size_t find_either(std::string_view haystack, char a, char b, size_t from = 0) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHighBits = 0x8080808080808080;
  size_t pos = std::min(from, haystack.size());
  const char* data = haystack.data();
  if constexpr (std::endian::native == std::endian::little) {
    // A zero byte of (word ^ repeated byte) marks a match. The borrow of the
    // subtraction can only flag bytes above a true zero byte, so the lowest
    // flag is exact.
    auto zero_bytes = [&](uint64_t v) { return (v - kOnes) & ~v & kHighBits; };
    auto ua = static_cast<uint8_t>(a);
    auto ub = static_cast<uint8_t>(b);
    uint8_t differing = ua ^ ub;
    uint64_t found = 0;
    if (differing != 0 && (differing & (differing - 1)) == 0) {
      // The two differ in one bit only ('<' and '>'): setting that bit in the
      // word lets one comparison find both.
      uint64_t mask = kOnes * differing;
      uint64_t both = kOnes * (ua | differing);
      for (; pos + 8 <= haystack.size(); pos += 8) {
        uint64_t word;
        std::memcpy(&word, data + pos, 8);
        if ((found = zero_bytes((word | mask) ^ both)) != 0) break;
      }
    } else {
      for (; pos + 8 <= haystack.size(); pos += 8) {
        uint64_t word;
        std::memcpy(&word, data + pos, 8);
        if ((found = zero_bytes(word ^ (kOnes * ua)) | zero_bytes(word ^ (kOnes * ub))) != 0) {
          break;
        }
      }
    }
    if (found != 0) return pos + static_cast<size_t>(std::countr_zero(found)) / 8;
  }
  while (pos < haystack.size() && data[pos] != a && data[pos] != b) ++pos;
  return pos;
}

}  // namespace text

#endif  // PLOXEN_TEXT_FIND_H_
