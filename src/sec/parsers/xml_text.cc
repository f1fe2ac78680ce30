/*
 * Checks XML character data and appends it to a caller's buffer, turning bad input into
 * SecError::Decode messages headed by the caller's context. Text pieces are checked as UTF-8 and
 * copied whole. References take one of two routes: numeric ones are decoded and written as UTF-8,
 * while named ones must be one of the five predefined entities. The helpers in the anonymous
 * namespace serve only these two functions.
 */
#include "sec/parsers/xml_text.h"

#include <charconv>
#include <optional>

#include <fmt/format.h>

#include "text/utf8.h"

namespace sec::parsers::xml_text {
namespace {

bool is_xml_char(uint32_t c) {
  // These are the ranges of XML 1.0's Char production: tab, line feed, carriage return, and code
  // points outside the surrogates and FFFE/FFFF.
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The character of a reference "#123" or "#x7B"; none when malformed or not
// an XML character.
std::optional<char32_t> character_reference(std::string_view reference) {
  // Drops the '#'. For example, "#x7B" leaves "7B" read in base 16 as 123, and "#65" is read in
  // base 10 as 65.
  std::string_view digits = reference.substr(1);
  int base = 10;
  if (digits.starts_with('x')) {
    digits.remove_prefix(1);
    base = 16;
  }
  if (digits.empty()) return std::nullopt;
  uint32_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // This rejects values past 32 bits and trailing bytes; "#12a" stops at 'a'. No sign is accepted
  // for the unsigned value.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (!is_xml_char(value)) return std::nullopt;
  return static_cast<char32_t>(value);
}

std::optional<char> predefined_entity(std::string_view name) {
  if (name == "lt") return '<';
  if (name == "gt") return '>';
  if (name == "amp") return '&';
  if (name == "apos") return '\'';
  if (name == "quot") return '"';
  return std::nullopt;
}

std::string utf8_error(std::string_view bytes) {
  // Walks code point by code point and stops at the first one decode_utf8 reports as U+FFFD of
  // length one. That stop's offset is the byte reported.
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t length;
    if (text::decode_utf8(bytes, pos, &length) == 0xFFFD && length == 1) break;
    pos += length;
  }
  return fmt::format("invalid UTF-8 at byte {}", pos);
}

}  // namespace

SecResult<void> append_text(std::string& buffer, std::string_view text, std::string_view context) {
  // Validating before appending leaves `buffer` unchanged on failure.
  if (!text::is_valid_utf8(text)) {
    return std::unexpected(SecError::Decode(fmt::format("{}: {}", context, utf8_error(text))));
  }
  buffer.append(text);
  return {};
}

SecResult<void> append_entity(std::string& buffer, std::string_view reference,
                              std::string_view context) {
  if (reference.starts_with('#')) {
    std::optional<char32_t> c = character_reference(reference);
    if (!c) {
      return std::unexpected(SecError::Decode(
          fmt::format("{}: invalid character reference `&{};`", context, reference)));
    }
    text::append_utf8(buffer, *c);
    return {};
  }
  // A malformed name is reported by byte offset rather than quoted into the message.
  if (!text::is_valid_utf8(reference)) {
    return std::unexpected(
        SecError::Decode(fmt::format("{}: {}", context, utf8_error(reference))));
  }
  std::optional<char> c = predefined_entity(reference);
  if (!c) {
    return std::unexpected(
        SecError::Decode(fmt::format("{}: unrecognized entity `{}`", context, reference)));
  }
  buffer.push_back(*c);
  return {};
}

}  // namespace sec::parsers::xml_text
