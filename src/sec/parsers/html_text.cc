#include "sec/parsers/html_text.h"

#include <algorithm>
#include <array>

#include "text/ascii_case.h"
#include "text/char_class.h"
#include "text/find.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace sec::parsers {
namespace {

constexpr size_t kItemWindowBytes = 2000;

// Bytes at which the copying loop of html_to_text must stop and look.
constexpr std::array<bool, 256> kSpecialBytes = [] {
  std::array<bool, 256> table{};
  table['<'] = table['>'] = table['&'] = true;
  for (size_t b = 0x80; b < 256; ++b) table[b] = true;
  return table;
}();

bool is_special(char c) { return kSpecialBytes[static_cast<unsigned char>(c)]; }

struct Entity {
  std::string_view written;
  std::string_view decoded;
};

constexpr Entity kEntities[] = {
    {"&amp;", "&"},      {"&nbsp;", " "},     {"&#160;", " "},
    {"&#8217;", "'"},    {"&#8216;", "'"},
};

// The entity that starts at the "&" at `pos`, or none.
const Entity* entity_at(std::string_view html, size_t pos) {
  std::string_view rest = html.substr(pos);
  for (const Entity& entity : kEntities) {
    if (rest.starts_with(entity.written)) return &entity;
  }
  return nullptr;
}

// Where html_to_text writes: a string.
struct TextSink {
  std::string& out;

  void append(std::string_view s) { out.append(s); }
  void push_back(char c) { out.push_back(c); }
  size_t copy_char(std::string_view html, size_t pos) { return text::copy_char(html, pos, out); }
};

// Where html_to_text only counts what it would write.
struct SizeSink {
  size_t size = 0;

  void append(std::string_view s) { size += s.size(); }
  void push_back(char) { ++size; }
  size_t copy_char(std::string_view html, size_t pos) {
    size_t length = 0;
    text::decode_utf8(html, pos, &length);
    bool invalid = length == 1 && static_cast<unsigned char>(html[pos]) >= 0x80;
    size += invalid ? 3 : length;  // an invalid byte is written as U+FFFD
    return pos + length;
  }
};

// The conversion of html_to_text, written to `sink`.
template <typename Sink>
void convert(std::string_view html, Sink& sink) {
  size_t pos = 0;
  while (pos < html.size()) {
    size_t run_end = pos;
    while (run_end < html.size() && !is_special(html[run_end])) ++run_end;
    sink.append(html.substr(pos, run_end - pos));
    pos = run_end;
    if (pos == html.size()) break;
    switch (html[pos]) {
      case '<': {
        size_t close = html.find('>', pos + 1);
        if (close == std::string_view::npos) return;
        sink.push_back(' ');
        pos = close + 1;
        break;
      }
      case '>':
        sink.push_back(' ');
        ++pos;
        break;
      case '&': {
        const Entity* entity = entity_at(html, pos);
        sink.append(entity != nullptr ? entity->decoded : "&");
        pos += entity != nullptr ? entity->written.size() : 1;
        break;
      }
      default:
        pos = sink.copy_char(html, pos);
    }
  }
}

// The size of html_to_text(html), without building it.
size_t html_to_text_size(std::string_view html) {
  SizeSink sink;
  convert(html, sink);
  return sink.size;
}

// `s` from its first alphanumeric character on.
std::string_view skip_to_alphanumeric(std::string_view s) {
  size_t pos = 0;
  while (pos < s.size()) {
    size_t length;
    if (text::is_alphanumeric(text::decode_utf8(s, pos, &length))) break;
    pos += length;
  }
  return s.substr(pos);
}

}  // namespace

std::string html_to_text(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  TextSink sink{out};
  convert(html, sink);
  return out;
}

std::span<const ByteRange> HtmlText::contents() {
  if (!contents_) contents_ = converted_ranges(html_, contents_tables(html_), html_to_text_size);
  return *contents_;
}

namespace {

std::string item_needle(std::string_view item) {
  std::string needle = "ITEM ";
  needle.append(item);
  return needle;
}

// The section of the item whose needle is at `found` of `text`.
std::optional<std::string> section_at(std::string_view text, std::string_view upper,
                                      size_t found, size_t needle_size) {
  if (found == std::string::npos) return std::nullopt;
  size_t start = found + needle_size;
  std::string_view rest = text.substr(start);
  std::string_view upper_rest = std::string_view(upper).substr(start);
  size_t end = text::find_text(upper_rest, "ITEM ");
  if (end == std::string_view::npos) end = text::find_text(upper_rest, "\nSIGNATURE");
  if (end == std::string_view::npos) end = kItemWindowBytes;
  end = text::floor_char_boundary(rest, std::min(end, rest.size()));

  std::string_view section = text::trim(skip_to_alphanumeric(rest.substr(0, end)));
  if (section.empty()) return std::nullopt;
  if (text::is_valid_utf8(section)) return std::string(section);
  return text::make_valid_utf8(section);
}

}  // namespace

std::optional<std::string> item_section(std::string_view text, std::string_view item,
                                        std::span<const ByteRange> contents) {
  std::string upper = text::ascii_uppercase(text);
  std::string needle = item_needle(item);
  return section_at(text, upper, find_outside_contents(upper, needle, 0, contents),
                    needle.size());
}

std::optional<std::string> item_section(HtmlText& document, std::string_view item) {
  std::string upper = text::ascii_uppercase(document.text());
  std::string needle = item_needle(item);
  size_t first = text::find_text(upper, needle);
  if (first == std::string::npos) return std::nullopt;
  return section_at(document.text(), upper,
                    find_outside_contents(upper, needle, first, document.contents()),
                    needle.size());
}

}  // namespace sec::parsers
