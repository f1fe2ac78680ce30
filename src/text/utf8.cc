/*
 * Decodes, encodes and repairs UTF-8 around one scanner, read_sequence, which reports either a
 * well-formed sequence at a position or the length of the ill-formed part there. decode_utf8,
 * copy_char, the boundary functions and the counting functions step one byte past anything
 * invalid. make_valid_utf8 instead skips the whole ill-formed part, so that part becomes a single
 * U+FFFD. valid_utf8_prefix scans eight ASCII bytes at a time before using the scanner, and
 * is_valid_utf8 and valid_utf8_view build on it.
 */
#include "text/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The well-formed UTF-8 sequence starting at `pos`, or when there is none the
// length of the maximal ill-formed subpart there (at least 1).
struct Sequence {
  // The decoded code point, or U+FFFD when not valid.
  char32_t value;
  // Bytes covered: the whole sequence, or the ill-formed part.
  size_t length;
  bool valid;
};

Sequence read_sequence(std::string_view s, size_t pos) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(pos);
  if (lead < 0x80) return {lead, 1, true};
  size_t need;
  char32_t value;
  // Only the second byte is narrowed: E0 excludes overlong three-byte forms, ED surrogates, F0
  // overlong four-byte forms, F4 values above U+10FFFF; later bytes just need the 10xxxxxx form.
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  // Leads C0 and C1 could only make overlong forms and F5 to FF values above U+10FFFF, so they
  // fall to the invalid branch.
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
    // A stray continuation byte or an excluded lead is one invalid byte.
    return {kReplacement, 1, false};
  }
  size_t i = 1;
  for (; i <= need; ++i) {
    // A sequence cut off by the end covers the lead and the bytes accepted so far: E2 82 at the
    // end gives length 2.
    if (pos + i >= s.size()) return {kReplacement, i, false};
    unsigned char b = byte(pos + i);
    bool ok = i == 1 ? (b >= low && b <= high) : is_continuation(b);
    // The mismatched byte is left out, so E2 41 gives length 1 and the next scan starts at 41.
    if (!ok) return {kReplacement, i, false};
    value = (value << 6) | (b & 0x3F);
  }
  // E2 82 AC builds 0x2, then 0x82, then 0x20AC, with length 3.
  return {value, need + 1, true};
}

}  // namespace

char32_t decode_utf8(std::string_view s, size_t pos, size_t* length) {
  Sequence seq = read_sequence(s, pos);
  // Any invalid start reports length 1, so callers stepping by *length visit each byte of an
  // ill-formed part on its own.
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
    // U+00E9 gives C3 A9.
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
    // Advances a single byte past an invalid start, as decode_utf8 does.
    return pos + 1;
  }
  out.append(s.substr(pos, seq.length));
  return pos + seq.length;
}

size_t floor_char_boundary(std::string_view s, size_t pos) {
  if (pos >= s.size()) return s.size();
  // A non-continuation byte always starts a character, an invalid lead included.
  if (!is_continuation(static_cast<unsigned char>(s[pos]))) return pos;
  // Look back (at most three bytes) for the lead byte of a sequence that covers pos.
  for (size_t back = 1; back <= 3 && back <= pos; ++back) {
    size_t lead = pos - back;
    if (is_continuation(static_cast<unsigned char>(s[lead]))) continue;
    Sequence seq = read_sequence(s, lead);
    // The first lead found decides: pos lies inside its sequence only when that sequence is valid
    // and reaches past pos. In E2 82 AC, pos 2 finds E2 at back 2 with length 3 and returns 0; in
    // 41 82, pos 1 finds 41 of length 1 and keeps 1.
    return seq.valid && seq.length > back ? lead : pos;
  }
  // No lead within three bytes: pos is a stray continuation byte, its own start.
  return pos;
}

size_t ceil_char_boundary(std::string_view s, size_t pos) {
  if (pos >= s.size()) return s.size();
  size_t start = floor_char_boundary(s, pos);
  if (start == pos) return pos;
  size_t length;
  // Here start is the lead of a valid sequence covering pos, so the decoded length takes the
  // result to that sequence's end.
  decode_utf8(s, start, &length);
  return start + length;
}

std::string_view byte_window(std::string_view s, size_t pos, size_t length) {
  pos = std::min(pos, s.size());
  // Comparing `length` with the bytes left avoids overflowing pos + length. For 61 E2 82 AC, pos 0
  // and length 2, the end 2 falls inside the euro sign and moves back to 1, giving "a".
  size_t end = floor_char_boundary(s, length >= s.size() - pos ? s.size() : pos + length);
  // The end can fall at or before pos when the first character does not fit or pos itself lies
  // inside a character.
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
  // Only a lower bound: a single invalid byte grows into the three bytes of U+FFFD.
  out.reserve(s.size());
  size_t pos = 0;
  while (pos < s.size()) {
    Sequence seq = read_sequence(s, pos);
    if (seq.valid) {
      out.append(s.substr(pos, seq.length));
    } else {
      append_utf8(out, kReplacement);
    }
    // Skipping the whole ill-formed part turns a truncated E2 82 at the end into one U+FFFD, not
    // two.
    pos += seq.length;
  }
  return out;
}

size_t valid_utf8_prefix(std::string_view s) {
  size_t pos = 0;
  while (pos < s.size()) {
    // Eight ASCII bytes at a time while there are.
    uint64_t word;
    // The word test needs eight bytes left; memcpy reads them without an aligned load.
    if (s.size() - pos >= sizeof word) {
      std::memcpy(&word, s.data() + pos, sizeof word);
      // No high bit set means all eight bytes are ASCII.
      if ((word & 0x8080808080808080ull) == 0) {
        pos += sizeof word;
        continue;
      }
    }
    if (static_cast<unsigned char>(s[pos]) < 0x80) {
      ++pos;
      continue;
    }
    Sequence seq = read_sequence(s, pos);
    // The start of the first ill-formed sequence is the prefix length.
    if (!seq.valid) return pos;
    pos += seq.length;
  }
  return pos;
}

bool is_valid_utf8(std::string_view s) { return valid_utf8_prefix(s) == s.size(); }

std::string_view valid_utf8_view(std::string_view s, std::string* storage) {
  // Valid input comes back as the same view, with no copy and *storage untouched.
  if (is_valid_utf8(s)) return s;
  *storage = make_valid_utf8(s);
  return *storage;
}

}  // namespace text
