// Fuzzes html_to_text: it must accept any bytes and return valid UTF-8. In a
// document written in HTML without a pre element, the source's white space
// is folded: no tab, carriage return or form feed is left, and every line
// feed stands for a block tag. In a plain-text document (EDGAR's table
// markup included) every line feed outside the markup stays, and no other is
// added. The copying loops' run end, which passes eight bytes at a time, ends
// where a byte at a time ends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sec/parsers/html_source.h"
#include "sec/parsers/html_text.h"
#include "text/ascii_case.h"
#include "text/utf8.h"

namespace {

using sec::parsers::ByteTable;

constexpr ByteTable kMarkupStops = sec::parsers::with_source_space([] {
  ByteTable table{};
  table['<'] = table['>'] = table['&'] = true;
  for (size_t b = 0x80; b < 256; ++b) table[b] = true;
  return table;
}());
constexpr ByteTable kSpaceStops = sec::parsers::with_source_space({});

// text_run_end<true> a byte at a time.
size_t run_end_bytewise(std::string_view s, size_t pos, const ByteTable& stops) {
  for (; pos < s.size(); ++pos) {
    unsigned char c = static_cast<unsigned char>(s[pos]);
    if (stops[c] || (c == ' ' && pos + 1 < s.size() && s[pos + 1] == ' ')) break;
  }
  return pos;
}

void check_run_ends(std::string_view s) {
  for (const ByteTable* stops : {&kMarkupStops, &kSpaceStops}) {
    for (size_t pos = 0; pos <= s.size(); pos += 1 + pos / 8) {
      if (sec::parsers::text_run_end<true>(s, pos, *stops) != run_end_bytewise(s, pos, *stops)) {
        std::abort();
      }
    }
  }
}

// The line feeds of `s` outside its markup: a tag runs from "<" to the next
// ">", and an unclosed "<" hides the rest.
size_t line_feeds_outside_tags(std::string_view s) {
  size_t count = 0;
  for (size_t pos = 0; pos < s.size(); ++pos) {
    if (s[pos] == '<') {
      pos = s.find('>', pos);
      if (pos == std::string_view::npos) break;
    } else if (s[pos] == '\n') {
      ++count;
    }
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  check_run_ends(input);
  std::string text = sec::parsers::html_to_text(input);
  if (!text::is_valid_utf8(text)) std::abort();
  if (!sec::parsers::is_html_document(input)) {
    size_t feeds = static_cast<size_t>(std::ranges::count(text, '\n'));
    if (feeds != line_feeds_outside_tags(input)) std::abort();
  } else if (!text::ascii_lowercase(input).contains("<pre")) {
    if (text.find_first_of("\t\r\f") != std::string::npos) std::abort();
    if (std::ranges::count(text, '\n') > std::ranges::count(input, '<')) std::abort();
  }
  return 0;
}
