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

// Appends the decoding of the "&" at `pos` and returns the position after
// what was consumed: a known entity whole, else the "&" alone.
size_t append_entity(std::string_view html, size_t pos, std::string& out) {
  std::string_view rest = html.substr(pos);
  for (const Entity& entity : kEntities) {
    if (rest.starts_with(entity.written)) {
      out.append(entity.decoded);
      return pos + entity.written.size();
    }
  }
  out.push_back('&');
  return pos + 1;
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
  size_t pos = 0;
  while (pos < html.size()) {
    size_t run_end = pos;
    while (run_end < html.size() && !is_special(html[run_end])) ++run_end;
    out.append(html.substr(pos, run_end - pos));
    pos = run_end;
    if (pos == html.size()) break;
    switch (html[pos]) {
      case '<': {
        size_t close = html.find('>', pos + 1);
        if (close == std::string_view::npos) return out;
        out.push_back(' ');
        pos = close + 1;
        break;
      }
      case '>':
        out.push_back(' ');
        ++pos;
        break;
      case '&':
        pos = append_entity(html, pos, out);
        break;
      default:
        pos = text::copy_char(html, pos, out);
    }
  }
  return out;
}

HtmlText html_to_text_with_contents(std::string_view html) {
  HtmlText converted{html_to_text(html), {}};
  std::vector<ByteRange> tables = contents_tables(html);
  if (!tables.empty()) {
    converted.contents = converted_ranges(
        html, tables, [](std::string_view piece) { return html_to_text(piece).size(); });
  }
  return converted;
}

std::optional<std::string> item_section(std::string_view text, std::string_view item,
                                        std::span<const ByteRange> contents) {
  std::string upper = text::ascii_uppercase(text);
  std::string needle = "ITEM ";
  needle.append(item);
  size_t found = find_outside_contents(upper, needle, 0, contents);
  if (found == std::string::npos) return std::nullopt;

  size_t start = found + needle.size();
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

}  // namespace sec::parsers
