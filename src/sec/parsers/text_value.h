#ifndef PLOXEN_SEC_PARSERS_TEXT_VALUE_H_
#define PLOXEN_SEC_PARSERS_TEXT_VALUE_H_

// The form in which the HTML parsers return a text value (a name, a
// jurisdiction, a title, a narrative): its character references decoded and
// its white space tidied. The parsers search the text as it stands and apply
// this only to the value they cut out of it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sec::parsers {

// The character that the reference starting with the '&' at `pos` of `s`
// stands for, with *length set to the reference's byte count: a decimal
// ("&#38;") or hexadecimal ("&#x2014;") number, or a name of libxml2's HTML
// entity table ("&eacute;", case as written), each closed by ';'. The numbers
// 128 to 159 stand for the Windows-1252 characters that HTML reads them as
// ("&#146;" is U+2019). Absent, with *length untouched, when there is no such
// reference at `pos`: a missing ';', an unknown name, or a number that names
// no character a text may hold (0, a surrogate, a noncharacter, a value
// beyond U+10FFFF, a control other than tab, line feed, form feed and
// carriage return).
std::optional<char32_t> char_reference_at(std::string_view s, size_t pos, size_t* length);

// The position after the run of white space that starts at `pos` of `s`:
// Unicode white space written as characters or as character references
// ("&nbsp;", "&#x2003;"). `pos` itself when none starts there.
size_t skip_spacing(std::string_view s, size_t pos);

// Whether `c` is one of the zero-width characters U+200B to U+200D and
// U+FEFF, which a value drops.
constexpr bool is_zero_width(char32_t c) { return (c >= 0x200B && c <= 0x200D) || c == 0xFEFF; }

// `raw` as a returned value: character references decoded (each once, so
// "&amp;lt;" gives "&lt;"; one that does not decode is kept as written),
// zero-width characters dropped, no-break spaces and every other run of
// Unicode white space read as one space, and the ends trimmed. Bytes that are
// not valid UTF-8 become U+FFFD, so the result is always valid UTF-8.
std::string decode_text_value(std::string_view raw);

}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_TEXT_VALUE_H_
