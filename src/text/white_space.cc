/*
 * Finds Unicode white space in UTF-8 text. white_space_at measures the white-space character at
 * one position, and skip_white_space, trim and split_white_space walk the text with it;
 * collapse_white_space joins split_white_space's pieces. ASCII bytes are classified directly,
 * others are decoded and checked against ICU's White_Space property. Invalid bytes decode as
 * U+FFFD, which is not white space, so they stay inside pieces.
 */
#include "text/white_space.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "text/char_class.h"
#include "text/utf8.h"

namespace text {
namespace {

// Byte length of the white-space character at `pos`, or 0 when the character
// there is not white space.
size_t white_space_at(std::string_view s, size_t pos) {
  unsigned char b = static_cast<unsigned char>(s[pos]);
  // ASCII bytes are classified without decoding.
  if (b < 0x80) return is_ascii_white_space(b) ? 1 : 0;
  size_t length;
  char32_t c = decode_utf8(s, pos, &length);
  return is_white_space(c) ? length : 0;
}

}  // namespace

bool is_white_space(char32_t c) {
  if (c < 0x80) return is_ascii_white_space(static_cast<char>(c));
  // Values above U+10FFFF are rejected before the cast to UChar32.
  return c <= 0x10FFFF && u_isUWhiteSpace(static_cast<UChar32>(c));
}

size_t skip_white_space(std::string_view s, size_t pos) {
  pos = std::min(pos, s.size());
  while (pos < s.size()) {
    size_t length = white_space_at(s, pos);
    if (length == 0) break;
    pos += length;
  }
  return pos;
}

std::string_view trim(std::string_view s) {
  size_t begin = skip_white_space(s, 0);
  size_t end = s.size();
  while (end > begin) {
    // The last character's start is found backwards; it is white space only when its whole length
    // reaches `end`. For 61 E3 80 80 the ideographic space from byte 1 has length 3, so `end`
    // drops from 4 to 1.
    size_t start = floor_char_boundary(s, end - 1);
    if (white_space_at(s, start) != end - start) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

std::vector<std::string_view> split_white_space(std::string_view s) {
  std::vector<std::string_view> pieces;
  size_t pos = 0;
  // npos means no piece is open.
  size_t piece_start = std::string_view::npos;
  while (pos < s.size()) {
    size_t space = white_space_at(s, pos);
    if (space > 0) {
      if (piece_start != std::string_view::npos) {
        pieces.push_back(s.substr(piece_start, pos - piece_start));
        piece_start = std::string_view::npos;
      }
      pos += space;
      continue;
    }
    if (piece_start == std::string_view::npos) piece_start = pos;
    size_t length;
    // A character outside white space extends the piece by its decoded length, an invalid byte by
    // one.
    decode_utf8(s, pos, &length);
    pos += length;
  }
  if (piece_start != std::string_view::npos) pieces.push_back(s.substr(piece_start));
  return pieces;
}

std::string collapse_white_space(std::string_view s) {
  std::string out;
  for (std::string_view piece : split_white_space(s)) {
    // One space goes between pieces, none before the first.
    if (!out.empty()) out.push_back(' ');
    out.append(piece);
  }
  return out;
}

}  // namespace text
