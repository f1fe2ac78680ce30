/*
 * Turns HTML into plain text in one pass, with white space collapsed. collapse copies the text
 * between markup bytes into a CollapsedText, reads each tag or stray '>' as a pending separator,
 * and decodes the entities its caller lists. CollapsedText holds a separator as pending and writes
 * it only before the next visible text. That is why no separator comes first or last, and why runs
 * merge across appends.
 */
#include "sec/parsers/collapsed_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "text/char_class.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace sec::parsers {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// What a byte is to the text scan, looked up by value.
enum ByteClass : uint8_t { kPlain, kSpace, kMarkup, kNonAscii };

constexpr std::array<uint8_t, 256> byte_classes() {
  std::array<uint8_t, 256> classes{};
  // Bytes from 0x80 up belong to multi-byte UTF-8 characters, so append decodes them and does not
  // copy them.
  for (int c = 0x80; c < 0x100; ++c) classes[c] = kNonAscii;
  for (int c : {' ', '\t', '\n', '\v', '\f', '\r'}) classes[c] = kSpace;
  for (int c : {'<', '>', '&'}) classes[c] = kMarkup;
  return classes;
}

constexpr std::array<uint8_t, 256> kByteClass = byte_classes();

uint8_t byte_class(char c) { return kByteClass[static_cast<unsigned char>(c)]; }

// The names of the tags that start or end a block of text.
constexpr std::array<std::string_view, 16> kBlockTags = {
    "br", "p",  "div", "li", "ul", "ol", "table", "tr",
    "td", "th", "h1",  "h2", "h3", "h4", "h5",    "h6",
};
// The length of "table", the longest name in kBlockTags.
constexpr size_t kLongestBlockTag = 5;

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
      // The run stops only at white space or non-ASCII bytes, so markup bytes are copied as they
      // are. collapse already handles '<', '>' and '&' before calling append.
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
    // Non-ASCII white space, such as a no-break space, merges into the pending separator just as
    // ASCII spaces do.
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

namespace {

// The text of `html` as collapsed_text gives it, the separators of block
// tags written as line feeds when `lines` is set.
std::string collapse(std::string_view html, std::span<const HtmlEntity> entities, bool lines) {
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
      // A '<' with no '>' after it ends the output, so the rest of the input is dropped.
      if (gt == nullptr) break;
      size_t tag_end = static_cast<const char*>(gt) - html.data();
      if (lines && is_block_tag(html.substr(pos + 1, tag_end - pos - 1))) {
        out.append_line_break();
        pos = tag_end + 1;
        continue;
      }
      // pos is left on the '>' so the branch below writes the tag's space. Both ways, each tag
      // adds one separator, which keeps the two modes the same length.
      pos = tag_end;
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
    // The replacement goes through append, so any white space in it collapses too. An '&' that
    // matches no entity is kept and the scan moves on by one byte.
    out.append(hit != nullptr ? hit->replacement : "&");
    pos += hit != nullptr ? hit->text.size() : 1;
  }
  return out.take();
}

}  // namespace

std::string collapsed_text(std::string_view html, std::span<const HtmlEntity> entities) {
  return collapse(html, entities, false);
}

std::string collapsed_lines(std::string_view html, std::span<const HtmlEntity> entities) {
  return collapse(html, entities, true);
}

bool is_block_tag(std::string_view inside) {
  if (!inside.empty() && inside.front() == '/') inside.remove_prefix(1);
  std::array<char, kLongestBlockTag + 1> name{};
  size_t length = 0;
  // The loop reads at most six characters. A sixth one means the name is longer than any block
  // tag: "tables" is rejected, while "TD class=x" reads as "td".
  for (; length < inside.size() && length <= kLongestBlockTag; ++length) {
    char c = inside[length];
    bool letter = text::is_ascii_letter(c);
    if (!letter && !text::is_ascii_digit(c)) break;
    name[length] = letter ? static_cast<char>(c | 0x20) : c;
  }
  if (length > kLongestBlockTag) return false;
  std::string_view tag(name.data(), length);
  return std::ranges::find(kBlockTags, tag) != kBlockTags.end();
}

}  // namespace sec::parsers
