#include "sec/parsers/text.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace sec::parsers {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The well-formed UTF-8 sequence starting at `pos`, or when there is none the
// length of the maximal ill-formed subpart there (at least 1).
struct Sequence {
  char32_t value;
  size_t length;
  bool valid;
};

Sequence read_sequence(std::string_view s, size_t pos) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(pos);
  if (lead < 0x80) return {lead, 1, true};
  size_t need;
  char32_t value;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {kReplacement, 1, false};
  }
  size_t i = 1;
  for (; i <= need; ++i) {
    if (pos + i >= s.size()) return {kReplacement, i, false};
    unsigned char b = byte(pos + i);
    bool ok = i == 1 ? (b >= low && b <= high) : is_continuation(b);
    if (!ok) return {kReplacement, i, false};
    value = (value << 6) | (b & 0x3F);
  }
  return {value, need + 1, true};
}

bool is_ascii_white_space(unsigned char b) { return b == ' ' || (b >= 0x09 && b <= 0x0D); }

// Byte length of the white-space character at `pos`, or 0 when the character
// there is not white space.
size_t white_space_at(std::string_view s, size_t pos) {
  unsigned char b = static_cast<unsigned char>(s[pos]);
  if (b < 0x80) return is_ascii_white_space(b) ? 1 : 0;
  size_t length;
  char32_t c = decode_utf8(s, pos, &length);
  return is_white_space(c) ? length : 0;
}

// A copy of `s` with the 26 ASCII letters from `first` flipped in case; the
// loop is branch-free so that the compiler can vectorise it.
std::string flip_ascii_case(std::string_view s, char first) {
  std::string out(s.size(), '\0');
  const unsigned char* in = reinterpret_cast<const unsigned char*>(s.data());
  unsigned char* to = reinterpret_cast<unsigned char*>(out.data());
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char letter = static_cast<unsigned char>(in[i] - first) < 26;
    to[i] = in[i] ^ static_cast<unsigned char>(letter << 5);
  }
  return out;
}

}  // namespace

std::string ascii_lowercase(std::string_view s) { return flip_ascii_case(s, 'A'); }

FoldedText folded(std::string text) {
  std::string lowered = ascii_lowercase(text);
  return {std::move(text), std::move(lowered)};
}

std::string ascii_uppercase(std::string_view s) { return flip_ascii_case(s, 'a'); }

bool is_white_space(char32_t c) {
  if (c < 0x80) return is_ascii_white_space(static_cast<unsigned char>(c));
  return c <= 0x10FFFF && u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool is_alphabetic(char32_t c) {
  return c <= 0x10FFFF && u_isUAlphabetic(static_cast<UChar32>(c));
}

bool is_numeric(char32_t c) {
  return c <= 0x10FFFF &&
         u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool is_alphanumeric(char32_t c) { return is_alphabetic(c) || is_numeric(c); }

char32_t decode_utf8(std::string_view s, size_t pos, size_t* length) {
  Sequence seq = read_sequence(s, pos);
  if (!seq.valid) {
    *length = 1;
    return kReplacement;
  }
  *length = seq.length;
  return seq.value;
}

void append_utf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

size_t copy_char(std::string_view s, size_t pos, std::string& out) {
  Sequence seq = read_sequence(s, pos);
  if (!seq.valid) {
    append_utf8(out, kReplacement);
    return pos + 1;
  }
  out.append(s.substr(pos, seq.length));
  return pos + seq.length;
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
    size_t start = floor_char_boundary(s, end - 1);
    if (white_space_at(s, start) != end - start) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

std::vector<std::string_view> split_white_space(std::string_view s) {
  std::vector<std::string_view> pieces;
  size_t pos = 0;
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
    decode_utf8(s, pos, &length);
    pos += length;
  }
  if (piece_start != std::string_view::npos) pieces.push_back(s.substr(piece_start));
  return pieces;
}

std::string collapse_white_space(std::string_view s) {
  std::string out;
  for (std::string_view piece : split_white_space(s)) {
    if (!out.empty()) out.push_back(' ');
    out.append(piece);
  }
  return out;
}

size_t floor_char_boundary(std::string_view s, size_t pos) {
  if (pos >= s.size()) return s.size();
  if (!is_continuation(static_cast<unsigned char>(s[pos]))) return pos;
  // Look back (at most three bytes) for the lead byte of a sequence that covers pos.
  for (size_t back = 1; back <= 3 && back <= pos; ++back) {
    size_t lead = pos - back;
    if (is_continuation(static_cast<unsigned char>(s[lead]))) continue;
    Sequence seq = read_sequence(s, lead);
    return seq.valid && seq.length > back ? lead : pos;
  }
  return pos;
}

size_t ceil_char_boundary(std::string_view s, size_t pos) {
  if (pos >= s.size()) return s.size();
  size_t start = floor_char_boundary(s, pos);
  if (start == pos) return pos;
  size_t length;
  decode_utf8(s, start, &length);
  return start + length;
}

std::string_view byte_window(std::string_view s, size_t pos, size_t length) {
  pos = std::min(pos, s.size());
  size_t end = floor_char_boundary(s, length >= s.size() - pos ? s.size() : pos + length);
  return end <= pos ? std::string_view() : s.substr(pos, end - pos);
}

size_t char_count(std::string_view s) {
  size_t count = 0;
  for (size_t pos = 0; pos < s.size(); ++count) {
    size_t length;
    decode_utf8(s, pos, &length);
    pos += length;
  }
  return count;
}

std::string_view first_chars(std::string_view s, size_t max_chars) {
  size_t pos = 0;
  for (size_t kept = 0; kept < max_chars && pos < s.size(); ++kept) {
    size_t length;
    decode_utf8(s, pos, &length);
    pos += length;
  }
  return s.substr(0, pos);
}

std::string truncate_chars(std::string_view s, size_t max_chars) {
  std::string_view head = first_chars(s, max_chars);
  if (head.size() == s.size()) return std::string(s);
  std::string out(head);
  out.append("\xE2\x80\xA6");
  return out;
}

std::string make_valid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (pos < s.size()) {
    Sequence seq = read_sequence(s, pos);
    if (seq.valid) {
      out.append(s.substr(pos, seq.length));
    } else {
      append_utf8(out, kReplacement);
    }
    pos += seq.length;
  }
  return out;
}

size_t find_text(std::string_view haystack, std::string_view needle, size_t from) {
  if (from > haystack.size()) return std::string_view::npos;
  if (needle.empty()) return from;
  const void* found = memmem(haystack.data() + from, haystack.size() - from, needle.data(),
                             needle.size());
  if (found == nullptr) return std::string_view::npos;
  return static_cast<const char*>(found) - haystack.data();
}

std::optional<double> parse_decimal(std::string_view s) {
  bool has_digit = std::ranges::any_of(s, is_ascii_digit);
  bool only_digits_and_point =
      std::ranges::all_of(s, [](char c) { return is_ascii_digit(c) || c == '.'; });
  if (!has_digit || !only_digits_and_point || std::ranges::count(s, '.') > 1) return std::nullopt;
  double value = 0;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

bool is_valid_utf8(std::string_view s) {
  size_t pos = 0;
  while (pos < s.size()) {
    if (static_cast<unsigned char>(s[pos]) < 0x80) {
      ++pos;
      continue;
    }
    Sequence seq = read_sequence(s, pos);
    if (!seq.valid) return false;
    pos += seq.length;
  }
  return true;
}

}  // namespace sec::parsers
