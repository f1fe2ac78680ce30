#include "sec/parsers/collapsed_text.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "text/utf8.h"
#include "text/white_space.h"

namespace sec::parsers {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// What a byte is to the text scan, looked up by value.
enum ByteClass : uint8_t { kPlain, kSpace, kMarkup, kNonAscii };

constexpr std::array<uint8_t, 256> byte_classes() {
  std::array<uint8_t, 256> classes{};
  for (int c = 0x80; c < 0x100; ++c) classes[c] = kNonAscii;
  for (int c : {' ', '\t', '\n', '\v', '\f', '\r'}) classes[c] = kSpace;
  for (int c : {'<', '>', '&'}) classes[c] = kMarkup;
  return classes;
}

constexpr std::array<uint8_t, 256> kByteClass = byte_classes();

uint8_t byte_class(char c) { return kByteClass[static_cast<unsigned char>(c)]; }

}  // namespace

void CollapsedText::append(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    uint8_t kind = byte_class(text[pos]);
    if (kind != kNonAscii) {
      if (kind == kSpace) {
        pending_space_ = true;
        ++pos;
        continue;
      }
      size_t end = pos + 1;
      while (end < text.size() && byte_class(text[end]) != kSpace &&
             byte_class(text[end]) != kNonAscii) {
        ++end;
      }
      flush_space();
      out_.append(text.substr(pos, end - pos));
      pos = end;
      continue;
    }
    size_t length = 0;
    char32_t code = text::decode_utf8(text, pos, &length);
    if (text::is_white_space(code)) {
      pending_space_ = true;
    } else {
      flush_space();
      // A non-ASCII character decoded from a single byte is an invalid one.
      out_.append(length == 1 ? kReplacementCharacter : text.substr(pos, length));
    }
    pos += length;
  }
}

std::string collapsed_text(std::string_view html, std::span<const HtmlEntity> entities) {
  CollapsedText out(html.size());
  size_t pos = 0;
  while (pos < html.size()) {
    size_t end = pos;
    while (end < html.size() && byte_class(html[end]) != kMarkup) ++end;
    out.append(html.substr(pos, end - pos));
    if (end == html.size()) break;
    pos = end;
    if (html[pos] == '<') {
      const void* gt = std::memchr(html.data() + pos, '>', html.size() - pos);
      if (gt == nullptr) break;
      pos = static_cast<const char*>(gt) - html.data();
    }
    if (html[pos] == '>') {
      out.append_space();
      ++pos;
      continue;
    }
    std::string_view rest = html.substr(pos);
    const HtmlEntity* hit = nullptr;
    for (const HtmlEntity& e : entities) {
      if (rest.starts_with(e.text)) {
        hit = &e;
        break;
      }
    }
    out.append(hit != nullptr ? hit->replacement : "&");
    pos += hit != nullptr ? hit->text.size() : 1;
  }
  return out.take();
}

}  // namespace sec::parsers
