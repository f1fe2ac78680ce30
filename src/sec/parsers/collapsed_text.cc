#include "sec/parsers/collapsed_text.h"

#include <cstring>

#include "sec/parsers/text.h"

namespace sec::parsers {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

bool is_ascii_white_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool is_markup(char c) { return c == '<' || c == '>' || c == '&'; }

}  // namespace

void CollapsedText::append(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) {
      if (is_ascii_white_space(c)) {
        pending_space_ = true;
        ++pos;
        continue;
      }
      size_t end = pos + 1;
      while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80 &&
             !is_ascii_white_space(static_cast<unsigned char>(text[end]))) {
        ++end;
      }
      flush_space();
      out_.append(text.substr(pos, end - pos));
      pos = end;
      continue;
    }
    size_t length = 0;
    char32_t code = decode_utf8(text, pos, &length);
    if (is_white_space(code)) {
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
    while (end < html.size() && !is_markup(html[end])) ++end;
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
