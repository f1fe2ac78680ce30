#ifndef PLOXEN_SEC_PARSERS_TEXT_H_
#define PLOXEN_SEC_PARSERS_TEXT_H_

// Text routines shared by the filing parsers. Texts are UTF-8 byte strings;
// positions and windows are byte offsets, kept lengths are counts of Unicode
// scalar values ("characters").

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sec::parsers {

// A copy of `s` with the ASCII letters A-Z folded to a-z and every other byte
// unchanged, so that a position found in the copy is the same position in `s`.
std::string ascii_lowercase(std::string_view s);

// A text with its ASCII-lower-cased copy, which keeps every byte position:
// phrases are found in `lowered` and values cut from `text` at the same place.
struct FoldedText {
  std::string text;
  std::string lowered;
};

// `text` with its lower-cased copy.
FoldedText folded(std::string text);

// A copy of `s` with a-z folded to A-Z and every other byte unchanged.
std::string ascii_uppercase(std::string_view s);

// The English month names, January first, as dates in filings spell them.
inline constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// Whether `c` is one of the ASCII digits '0' to '9'.
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Whether `c` is an ASCII letter, a-z or A-Z.
constexpr bool is_ascii_letter(char c) {
  return static_cast<unsigned char>((c | 0x20) - 'a') < 26;
}

// Unicode property tests (ICU): White_Space, Alphabetic, and a Numeric_Type
// other than None. Values outside the Unicode range have none of them.
bool is_white_space(char32_t c);
bool is_alphabetic(char32_t c);
bool is_numeric(char32_t c);

// Whether `c` is Alphabetic or Numeric: a letter or a digit of any script.
bool is_alphanumeric(char32_t c);

// Decodes the character that starts at byte `pos` (which must be < s.size())
// and sets *length to its byte count. A byte that does not begin a well-formed
// sequence (stray continuation byte, overlong form, surrogate, value above
// U+10FFFF, truncated sequence) decodes as U+FFFD with *length 1.
char32_t decode_utf8(std::string_view s, size_t pos, size_t* length);

// Appends the UTF-8 form of `c`; a surrogate or a value above U+10FFFF is
// appended as U+FFFD.
void append_utf8(std::string& out, char32_t c);

// Appends the character that starts at byte `pos` to `out`, a byte that does
// not begin a well-formed sequence as U+FFFD; returns the position after it.
size_t copy_char(std::string_view s, size_t pos, std::string& out);

// The position of the first character at or after `pos` that is not Unicode
// white space, or s.size() when there is none (or `pos` is past the end).
size_t skip_white_space(std::string_view s, size_t pos);

// `s` without the Unicode white space at either end.
std::string_view trim(std::string_view s);

// The non-empty pieces of `s` between runs of Unicode white space, in order.
std::vector<std::string_view> split_white_space(std::string_view s);

// The pieces of split_white_space(s) joined by single spaces: no leading,
// trailing or repeated white space.
std::string collapse_white_space(std::string_view s);

// The largest character start <= pos (pos is first clamped to s.size(), which
// counts as a boundary). Bytes of an invalid sequence each count as a start.
size_t floor_char_boundary(std::string_view s, size_t pos);

// The smallest character start >= pos, or s.size() when there is none.
size_t ceil_char_boundary(std::string_view s, size_t pos);

// The bytes of `s` from `pos` up to `length` bytes further, ending at the end
// of `s` at the latest and never inside a character (an end that would fall
// inside one moves back to its start). Empty when `pos` is past the end.
std::string_view byte_window(std::string_view s, size_t pos, size_t length);

// The number of characters in `s`; each byte of an invalid sequence counts as
// one character.
size_t char_count(std::string_view s);

// The first `max_chars` characters of `s` (all of `s` when it has fewer).
std::string_view first_chars(std::string_view s, size_t max_chars);

// `s` whole when it has at most `max_chars` characters; otherwise its first
// `max_chars` characters followed by "…" (U+2026), so the result then has
// max_chars + 1 characters.
std::string truncate_chars(std::string_view s, size_t max_chars);

// `s` with each maximal ill-formed subsequence replaced by one U+FFFD (the
// Unicode recommended practice); valid text comes back unchanged.
std::string make_valid_utf8(std::string_view s);

// The position of the first occurrence of `needle` in `haystack` at or after
// `from`, or std::string_view::npos; like std::string_view::find, but fast
// on long texts where the needle's first byte is common.
size_t find_text(std::string_view haystack, std::string_view needle, size_t from = 0);

// The value of `s` read as a decimal number: ASCII digits with at most one
// "." among them ("12", "1.5", "12." and ".5"), at least one digit, nothing
// else. Absent for any other text.
std::optional<double> parse_decimal(std::string_view s);

// Whether `s` is well-formed UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF).
bool is_valid_utf8(std::string_view s);

}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_TEXT_H_
