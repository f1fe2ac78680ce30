// Reads arbitrary bytes as HTML for the label-amount routines: the table rows
// map into the converted text (and into a copy whose white space runs are
// single spaces) holding exactly what each row's own conversion holds but for
// white space; every "$" of the text can be asked whether it is a figure, and
// the later figure of a change "from $X to $Y" is a "$" after it in its
// sentence.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "sec/parsers/html_text.h"
#include "sec/parsers/label_amount.h"
#include "text/ascii_case.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// `s` without its white space.
std::string solid(std::string_view s) {
  std::string out;
  for (size_t pos = 0; pos < s.size();) {
    size_t length = 0;
    char32_t c = text::decode_utf8(s, pos, &length);
    if (!text::is_white_space(c)) out.append(s.substr(pos, length));
    pos += length;
  }
  return out;
}

void check_ranges(std::string_view html, const std::vector<sec::parsers::ByteRange>& html_rows,
                  std::string_view text) {
  using namespace sec::parsers;
  std::vector<ByteRange> rows = ranges_in_text(html, html_rows, text);
  require(rows.size() == html_rows.size());
  size_t done = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    require(done <= rows[i].begin && rows[i].begin <= rows[i].end && rows[i].end <= text.size());
    require(text::floor_char_boundary(text, rows[i].begin) == rows[i].begin);
    require(text::floor_char_boundary(text, rows[i].end) == rows[i].end);
    std::string_view piece = html.substr(html_rows[i].begin, html_rows[i].end - html_rows[i].begin);
    require(solid(text.substr(rows[i].begin, rows[i].end - rows[i].begin)) ==
            solid(html_to_text(piece)));
    done = rows[i].end;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sec::parsers;
  std::string_view html(reinterpret_cast<const char*>(data), size);
  std::vector<ByteRange> html_rows = html_table_rows(html);
  size_t done = 0;
  for (const ByteRange& row : html_rows) {
    require(done <= row.begin && row.begin <= row.end && row.end <= html.size());
    require(html[row.begin] == '<' && (row.end == html.size() || html[row.end] == '<'));
    done = row.end;
  }
  std::string text = html_to_text(html);
  check_ranges(html, html_rows, text);
  check_ranges(html, html_rows, text::collapse_white_space(text));

  std::string lowered = text::ascii_lowercase(text);
  std::vector<ByteRange> rows = table_rows_in_text(html, text);
  OtherAmounts others(text, lowered, rows);
  AmountContext amounts(text, lowered, rows);
  for (size_t dollar = text.find('$'); dollar != std::string::npos;
       dollar = text.find('$', dollar + 1)) {
    (void)others.is_other_amount(dollar);
    ByteRange bounds{0, text.size()};
    if (auto row = row_holding(rows, dollar)) bounds = *row;
    require(bounds.begin <= dollar && dollar < bounds.end);
    ByteRange sentence = sentence_at(text, dollar, bounds);
    require(bounds.begin <= sentence.begin && sentence.begin <= dollar &&
            dollar <= sentence.end && sentence.end <= bounds.end);
    if (auto later = amounts.changed_to(dollar)) {
      require(dollar < later->begin && later->begin < later->end && later->end <= sentence.end);
      require(text[later->begin] == '$');
    }
  }
  return 0;
}
