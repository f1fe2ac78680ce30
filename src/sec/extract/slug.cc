/*
 * Turns a name into a lower-case key text byte by byte, decoding multi-byte UTF-8 only to tell
 * white space from other characters, then trims the hyphens at both ends.
 */
#include "sec/extract/slug.h"

#include "text/utf8.h"
#include "text/white_space.h"

namespace sec::extract {

std::string slug(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  for (size_t pos = 0; pos < name.size();) {
    unsigned char byte = static_cast<unsigned char>(name[pos]);
    // An ASCII byte that is neither a letter, a digit nor white space is dropped with no
    // separator, so "A&B" gives "ab".
    if (byte < 0x80) {
      if (byte >= 'A' && byte <= 'Z') {
        key += static_cast<char>(byte - 'A' + 'a');
      } else if ((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')) {
        key += static_cast<char>(byte);
      } else if (text::is_white_space(byte)) {
        key += '-';
      }
      ++pos;
      continue;
    }
    // For a non-ASCII byte, decode_utf8 reports the sequence length so that the whole character is
    // skipped in one step.
    size_t length = 1;
    if (text::is_white_space(text::decode_utf8(name, pos, &length))) key += '-';
    pos += length;
  }
  size_t first = key.find_first_not_of('-');
  // A name with no kept character gives the empty text, so person_key then yields just "p-".
  if (first == std::string::npos) return {};
  size_t last = key.find_last_not_of('-');
  return key.substr(first, last - first + 1);
}

std::string person_key(std::string_view name) { return "p-" + slug(name); }

}  // namespace sec::extract
