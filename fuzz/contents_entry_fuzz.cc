// Fuzzes the contents-entry routines: bytes as HTML give ascending, disjoint
// contents tables that start at a tag and map exactly into html_to_text's
// text, whose pieces converted in order make up the text (as HtmlText maps
// them); a search for a phrase from the input's first line returns an
// occurrence that is no contents entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sec/parsers/contents_entry.h"
#include "sec/parsers/html_text.h"

namespace {

using namespace sec::parsers;

void require(bool condition) {
  if (!condition) std::abort();
}

void check_tables(std::string_view html) {
  std::vector<ByteRange> tables = contents_tables(html);
  size_t last_end = 0;
  for (const ByteRange& t : tables) {
    require(t.begin >= last_end && t.begin < t.end && t.end <= html.size() && html[t.begin] == '<');
    last_end = t.end;
  }
  std::string text = html_to_text(html);
  // The pieces between the cuts, converted in order, give the whole text.
  SourceSpace space = SourceSpace::of(html);
  std::vector<std::string> pieces;
  std::vector<ByteRange> ranges = converted_ranges(html, tables, [&](std::string_view piece) {
    pieces.push_back(html_to_text(piece, space));
    return pieces.back().size();
  });
  require(ranges.size() == tables.size());
  std::string joined;
  for (const std::string& piece : pieces) joined += piece;
  require(text.starts_with(joined));
  for (size_t i = 0; i < ranges.size(); ++i) {
    require(ranges[i].begin <= ranges[i].end && ranges[i].end <= text.size());
    require(std::string_view(text).substr(ranges[i].begin, ranges[i].end - ranges[i].begin) ==
            pieces[2 * i + 1]);
  }
  HtmlText document(html);
  std::span<const ByteRange> found = document.contents();
  require(found.size() == ranges.size());
  for (size_t i = 0; i < ranges.size(); ++i) {
    require(found[i].begin == ranges[i].begin && found[i].end == ranges[i].end);
  }
  size_t at = find_outside_contents(text, "item", 0, ranges);
  if (at != std::string_view::npos) {
    require(text.compare(at, 4, "item") == 0 && !is_contents_line(text, at + 4));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t feed = input.find('\n');
  std::string_view phrase = input.substr(0, feed == std::string_view::npos ? 0 : feed);
  std::string_view rest = input.substr(phrase.size());
  size_t at = find_outside_contents(rest, phrase);
  if (at != std::string_view::npos) {
    require(rest.substr(at).starts_with(phrase) && !is_contents_line(rest, at + phrase.size()));
  }
  for (size_t pos = 0; pos <= rest.size(); pos += 1 + pos / 4) is_contents_line(rest, pos);
  check_tables(input);
  return 0;
}
