#include "sec/parsers/text_value.h"

#include <libxml/HTMLparser.h>

#include <array>

#include "sec/parsers/collapsed_text.h"
#include "text/char_class.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace sec::parsers {
namespace {

constexpr char32_t kLastCodePoint = 0x10FFFF;

// Longer names than any in the HTML entity table are no references.
constexpr size_t kMaxEntityName = 32;

// The characters that HTML reads the numbers 128 to 159 as (Windows-1252);
// 0 where that number stays a control character.
constexpr std::array<char32_t, 32> kWindows1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool is_hex_digit(char c) {
  return text::is_ascii_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

int hex_value(char c) { return text::is_ascii_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

// Whether a text may hold `c` as a character of its own.
bool is_text_character(char32_t c) {
  if (c == '\t' || c == '\n' || c == '\f' || c == '\r') return true;
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return false;
  return c <= kLastCodePoint;
}

// The character a numeric reference names: 128 to 159 read as Windows-1252,
// 0 for one that a text may not hold.
char32_t numbered_character(char32_t number) {
  if (number >= 0x80 && number < 0xA0) return kWindows1252[number - 0x80];
  return is_text_character(number) ? number : 0;
}

// "&#" at `pos`: the number up to ';' and the position after the ';'.
std::optional<char32_t> numeric_reference(std::string_view s, size_t pos, size_t* end) {
  size_t at = pos + 2;
  bool hex = at < s.size() && (s[at] == 'x' || s[at] == 'X');
  if (hex) ++at;
  size_t digits_start = at;
  char32_t number = 0;
  for (; at < s.size() && (hex ? is_hex_digit(s[at]) : text::is_ascii_digit(s[at])); ++at) {
    // Past the last code point the number is out of range whatever follows.
    if (number <= kLastCodePoint) number = number * (hex ? 16 : 10) + hex_value(s[at]);
  }
  if (at == digits_start || at == s.size() || s[at] != ';') return std::nullopt;
  char32_t c = numbered_character(number <= kLastCodePoint ? number : 0);
  if (c == 0) return std::nullopt;
  *end = at + 1;
  return c;
}

// "&name;" at `pos`, looked up in libxml2's HTML entity table.
std::optional<char32_t> named_reference(std::string_view s, size_t pos, size_t* end) {
  size_t at = pos + 1;
  if (at == s.size() || !text::is_ascii_letter(s[at])) return std::nullopt;
  std::array<char, kMaxEntityName + 1> name{};
  size_t length = 0;
  for (; at < s.size() && (text::is_ascii_letter(s[at]) || text::is_ascii_digit(s[at])); ++at) {
    if (length == kMaxEntityName) return std::nullopt;
    name[length++] = s[at];
  }
  if (at == s.size() || s[at] != ';') return std::nullopt;
  const htmlEntityDesc* entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(name.data()));
  if (entity == nullptr || !is_text_character(entity->value)) return std::nullopt;
  *end = at + 1;
  return static_cast<char32_t>(entity->value);
}

// Whether `raw` is its own value: printable ASCII without '&', words apart by
// single spaces, none at either end.
bool is_plain_value(std::string_view raw) {
  if (!raw.empty() && (raw.front() == ' ' || raw.back() == ' ')) return false;
  char previous = 0;
  for (char c : raw) {
    bool printable = c >= ' ' && c <= '~';  // a byte beyond ASCII is negative
    if (!printable || c == '&' || (c == ' ' && previous == ' ')) return false;
    previous = c;
  }
  return true;
}

// Appends `c` unless it is zero-width; the builder reads white space.
void append_character(char32_t c, CollapsedText& out) {
  if (is_zero_width(c)) return;
  std::string encoded;
  text::append_utf8(encoded, c);
  out.append(encoded);
}

}  // namespace

std::optional<char32_t> char_reference_at(std::string_view s, size_t pos, size_t* length) {
  if (pos >= s.size() || s[pos] != '&') return std::nullopt;
  size_t end = 0;
  std::optional<char32_t> c = pos + 1 < s.size() && s[pos + 1] == '#'
                                  ? numeric_reference(s, pos, &end)
                                  : named_reference(s, pos, &end);
  if (c) *length = end - pos;
  return c;
}

size_t skip_spacing(std::string_view s, size_t pos) {
  while (pos < s.size()) {
    size_t length = 0;
    std::optional<char32_t> c = s[pos] == '&' ? char_reference_at(s, pos, &length)
                                              : text::decode_utf8(s, pos, &length);
    if (!c || !text::is_white_space(*c)) break;
    pos += length;
  }
  return pos;
}

std::string decode_text_value(std::string_view raw) {
  if (is_plain_value(raw)) return std::string(raw);
  CollapsedText out(raw.size());
  size_t pos = 0;
  while (pos < raw.size()) {
    size_t run = pos;
    while (run < raw.size() && raw[run] != '&' && static_cast<unsigned char>(raw[run]) < 0x80) {
      ++run;
    }
    out.append(raw.substr(pos, run - pos));
    pos = run;
    if (pos == raw.size()) break;
    size_t length = 0;
    if (raw[pos] == '&') {
      std::optional<char32_t> c = char_reference_at(raw, pos, &length);
      if (c) {
        append_character(*c, out);
      } else {
        out.append("&");
        length = 1;
      }
    } else if (char32_t c = text::decode_utf8(raw, pos, &length); !is_zero_width(c)) {
      // A byte that begins no valid character is appended alone: the builder
      // writes it as U+FFFD.
      out.append(raw.substr(pos, length));
    }
    pos += length;
  }
  return out.take();
}

}  // namespace sec::parsers
