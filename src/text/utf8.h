#ifndef PLOXEN_TEXT_UTF8_H_
#define PLOXEN_TEXT_UTF8_H_

// UTF-8 byte strings: decoding, encoding, validation and repair, and cutting
// at character boundaries. Positions and windows are byte offsets; kept
// lengths are counts of Unicode scalar values ("characters").

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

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

// Whether `s` is well-formed UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF).
bool is_valid_utf8(std::string_view s);

// The length in bytes of the longest well-formed UTF-8 prefix of `s`: the
// position of the first ill-formed sequence, or s.size() when there is none.
size_t valid_utf8_prefix(std::string_view s);

// `s` itself when it is valid UTF-8; otherwise a repaired copy (each ill-formed
// sequence replaced by U+FFFD) kept in *storage, which must outlive the result.
std::string_view valid_utf8_view(std::string_view s, std::string* storage);

}  // namespace text

#endif  // PLOXEN_TEXT_UTF8_H_
