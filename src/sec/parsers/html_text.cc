#include "sec/parsers/html_text.h"

#include <algorithm>
#include <array>

#include "sec/parsers/html_source.h"
#include "text/ascii_case.h"
#include "text/char_class.h"
#include "text/find.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace sec::parsers {
namespace {

constexpr size_t kItemWindowBytes = 2000;

// Bytes at which the copying loop of html_to_text must stop and look: the
// markup, every byte of a character beyond ASCII, and, where white space is
// folded, the white space.
constexpr ByteTable kSpecialBytes = [] {
  ByteTable table{};
  table['<'] = table['>'] = table['&'] = true;
  for (size_t b = 0x80; b < 256; ++b) table[b] = true;
  return table;
}();
constexpr ByteTable kFoldingSpecialBytes = with_source_space(kSpecialBytes);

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

// The conversion of html_to_text of a piece of a document, written to
// `sink`; `space` tells how the piece's white space reads and is moved past
// the piece's tags.
template <typename Sink>
void convert(std::string_view html, SourceSpace& space, Sink& sink) {
  size_t pos = 0;
  while (pos < html.size()) {
    size_t run_end = space.folds() ? text_run_end<true>(html, pos, kFoldingSpecialBytes)
                                   : text_run_end<false>(html, pos, kSpecialBytes);
    sink.append(html.substr(pos, run_end - pos));
    pos = run_end;
    if (pos == html.size()) break;
    switch (html[pos]) {
      case '<': {
        size_t close = html.find('>', pos + 1);
        if (close == std::string_view::npos) return;
        std::string_view inside = html.substr(pos + 1, close - pos - 1);
        space.see_tag(inside);
        sink.push_back(space.html() && is_line_end_tag(inside) ? '\n' : ' ');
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
      case ' ':
      case '\t':
      case '\n':
      case '\r':
      case '\f':  // a stop only where white space folds
        if (needs_folded_space(html, pos)) sink.push_back(' ');
        pos = skip_source_space(html, pos);
        break;
      default:
        pos = sink.copy_char(html, pos);
    }
  }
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
  SourceSpace space = SourceSpace::of(html);
  return html_to_text(html, space);
}

std::string html_to_text(std::string_view piece, SourceSpace& space) {
  std::string out;
  out.reserve(piece.size());
  TextSink sink{out};
  convert(piece, space, sink);
  return out;
}

std::span<const ByteRange> HtmlText::contents() {
  if (!contents_) {
    SourceSpace space = SourceSpace::of(html_);
    contents_ = converted_ranges(html_, contents_tables(html_), [&space](std::string_view piece) {
      SizeSink sink;
      convert(piece, space, sink);
      return sink.size;
    });
  }
  return *contents_;
}

namespace {

std::string item_needle(std::string_view item) {
  std::string needle = "ITEM ";
  needle.append(item);
  return needle;
}

// The position of the line feed before the first line of the upper-cased
// `upper` that starts "SIGNATURE" after any spaces and tabs (the spaces that
// the tags before a heading leave); npos when there is none.
size_t signature_line(std::string_view upper) {
  constexpr std::string_view kWord = "SIGNATURE";
  for (size_t at = text::find_text(upper, kWord); at != std::string_view::npos;
       at = text::find_text(upper, kWord, at + kWord.size())) {
    size_t start = at;
    while (start > 0 && (upper[start - 1] == ' ' || upper[start - 1] == '\t')) --start;
    if (start > 0 && upper[start - 1] == '\n') return start - 1;
  }
  return std::string_view::npos;
}

// The section of the item whose needle is at `found` of `text`.
std::optional<std::string> section_at(std::string_view text, std::string_view upper,
                                      size_t found, size_t needle_size) {
  if (found == std::string::npos) return std::nullopt;
  size_t start = found + needle_size;
  std::string_view rest = text.substr(start);
  std::string_view upper_rest = std::string_view(upper).substr(start);
  size_t end = text::find_text(upper_rest, "ITEM ");
  if (end == std::string_view::npos) end = signature_line(upper_rest);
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
