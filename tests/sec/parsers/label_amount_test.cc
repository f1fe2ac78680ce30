/*
 * Tests the table-row and sentence helpers that bound where an amount after a label may be read.
 * table_rows_in_text maps the row tags of the HTML onto byte ranges of its converted text, and
 * row_holding and within_row_of look a position up in those ranges. OtherAmounts decides which $
 * figures are par values, market quotations, thresholds or range ends, using the ranges to end a
 * quotation's sentence at its row. sentence_at and ends_sentence find the sentence around a
 * position.
 */
#include "sec/parsers/label_amount.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sec/parsers/html_text.h"
#include "text/ascii_case.h"
#include "text/white_space.h"

namespace sec::parsers {
namespace {

using ::testing::ElementsAre;

// The rows of `html` as the collapsed texts of its conversion, and the same
// read from a conversion whose white space runs are single spaces: the rows
// do not depend on how the conversion writes white space.
std::vector<std::string> row_texts(const std::string& html) {
  std::string text = html_to_text(html);
  std::vector<std::string> rows;
  for (const ByteRange& row : table_rows_in_text(html, text)) {
    rows.push_back(text::collapse_white_space(text.substr(row.begin, row.end - row.begin)));
  }
  std::string collapsed = text::collapse_white_space(text);
  std::vector<std::string> collapsed_rows;
  for (const ByteRange& row : table_rows_in_text(html, collapsed)) {
    collapsed_rows.push_back(
        text::collapse_white_space(collapsed.substr(row.begin, row.end - row.begin)));
  }
  // Rows read from the collapsed text must match the rows read from the plain conversion. Row
  // detection therefore follows the tags, not the places where the conversion wrote white space.
  EXPECT_EQ(rows, collapsed_rows) << html;
  return rows;
}

TEST(TableRowsTest, RowsOfTheConvertedText) {
  EXPECT_THAT(row_texts("<p>No table</p>"), ElementsAre());
  EXPECT_THAT(row_texts("<p>Before</p><table><TR><td>Tax Fees</td><td>41,500</td></TR>\n"
                        "<tr class=x><td>All Other Fees</td><td>$</td><td>2,250</td></tr>"
                        "</table><p>After</p>"),
              ElementsAre("Tax Fees 41,500", "All Other Fees $ 2,250"));
  // A row ends at the next row's start, a table's start or end, or the end.
  EXPECT_THAT(row_texts("<table><tr><td>a &amp; b<tr><td>c</table>d<tr><td>e"),
              ElementsAre("a & b", "c", "e"));
  // The inner table's start ends the outer row. The text "rest", after the inner table's end,
  // belongs to no row.
  EXPECT_THAT(row_texts("<tr><td>Outer<table><tr><td>Inner</td></tr></table>rest</td></tr>"),
              ElementsAre("Outer", "Inner"));
  // Tags are read from "<" to the next ">"; <track> and <trx> are no rows.
  EXPECT_THAT(row_texts("<tr a='<'>x</tr><track>y<trx>z"), ElementsAre("x"));
  EXPECT_THAT(row_texts("<tr><td>open row"), ElementsAre("open row"));
}

TEST(TableRowsTest, RowHoldingAndWindows) {
  const std::vector<ByteRange> rows = {{10, 20}, {30, 40}};
  // Ranges are half open: 10 is inside the first row, while 20 and 40 are in no row.
  EXPECT_FALSE(row_holding(rows, 9));
  EXPECT_EQ(row_holding(rows, 10)->end, 20u);
  EXPECT_FALSE(row_holding(rows, 20));
  EXPECT_EQ(row_holding(rows, 39)->begin, 30u);
  EXPECT_FALSE(row_holding(rows, 40));
  // within_row_of narrows the window to the row holding the position. When the position lies
  // between rows, as 25 does, it returns the window unchanged.
  ByteRange window = within_row_of(rows, 12, {5, 100});
  EXPECT_EQ(window.begin, 10u);
  EXPECT_EQ(window.end, 20u);
  window = within_row_of(rows, 25, {5, 100});
  EXPECT_EQ(window.begin, 5u);
  EXPECT_EQ(window.end, 100u);
}

struct OtherCase {
  std::string text;
  bool other;  // for the text's first "$"
};

// Only the text's first $ is asked about. The lowercased copy lets the phrase searches ignore case
// while keeping the same byte offsets as the text.
TEST(OtherAmountsTest, FiguresThatAreNotTheFigure) {
  const OtherCase cases[] = {
      // Par values.
      {"common stock, par value $0.01 per share", true},
      {"par value of one cent, or $0.01", true},
      {"par value" + std::string(21, ' ') + "$0.01", false},
      {"the price of $10.00 per share", false},
      // Market quotations, in their sentence.
      {"On May 1, the last reported sale price of our stock was $17.34 per share.", true},
      {"On May 1, the last reported sales price was $17.34.", true},
      {"The closing price of $35 on the NYSE.", true},
      {"Based on the closing sale price, a value of $9 million.", true},
      {"The closing price rose. Net proceeds were $9 million.", false},
      // Thresholds right before the "$".
      {"gross proceeds of less than $500 million", true},
      {"More than $5 million", true},
      {"up to $25,000,000", true},
      {"in excess of   $1 billion", true},
      {"if it exceeds $3", true},
      {"at least $1.00", true},
      {"at least one share for $1.00", false},
      {"backup to $5", false},
      // Ranges, at either end.
      {"revenue of $3.10 billion to $3.15 billion", true},
      {"revenue of $3.10 \u2013 $3.15 billion", true},
      {"revenue of $3.10-$3.15 billion", true},
      {"revenue between $3 million and $4 million", true},
      {"revenue of $3 million and $4 million of costs", false},
      {"revenue of $3 million, up from $2 million", false},
      {"grew to $5 million", false},
  };
  for (const OtherCase& c : cases) {
    std::string lowered = text::ascii_lowercase(c.text);
    // With no rows, only punctuation bounds a quotation's sentence.
    OtherAmounts others(c.text, lowered, {});
    EXPECT_EQ(others.is_other_amount(c.text.find('$')), c.other) << c.text;
  }
}

TEST(OtherAmountsTest, RangeEndsAndQuotationRows) {
  const std::string ranges = "a price range of $14.00 to $16.00 per share; between $1 and $2";
  std::string lowered = text::ascii_lowercase(ranges);
  OtherAmounts others(ranges, lowered, {});
  // Every $ here is a range end, including the upper end of each range.
  for (size_t dollar = ranges.find('$'); dollar != std::string::npos;
       dollar = ranges.find('$', dollar + 1)) {
    EXPECT_TRUE(others.is_other_amount(dollar)) << ranges.substr(dollar);
  }

  // A table row ends the sentence of a quotation.
  const std::string html =
      "<table><tr><td>Closing price</td><td>$35.00</td></tr>"
      "<tr><td>Net proceeds</td><td>$9 million</td></tr></table>";
  std::string text = html_to_text(html);
  lowered = text::ascii_lowercase(text);
  std::vector<ByteRange> rows = table_rows_in_text(html, text);
  // With rows, the closing-price sentence ends with its row, so the $9 in the next row is a real
  // figure. Without rows nothing ends that sentence before $9, so $9 counts as quoted too.
  OtherAmounts in_rows(text, lowered, rows);
  EXPECT_TRUE(in_rows.is_other_amount(text.find("$35")));
  EXPECT_FALSE(in_rows.is_other_amount(text.find("$9")));
  OtherAmounts without_rows(text, lowered, {});
  EXPECT_TRUE(without_rows.is_other_amount(text.find("$9")));
}

TEST(SentenceTest, EndsAndBounds) {
  const std::string text = "First one. Second $0.89 here. Third";
  // The sentence runs from just after the previous period to just before the next one, keeping its
  // leading space. The last sentence runs to the end of the text.
  ByteRange sentence = sentence_at(text, text.find("Second"), {0, text.size()});
  EXPECT_EQ(text.substr(sentence.begin, sentence.end - sentence.begin), " Second $0.89 here");
  sentence = sentence_at(text, text.find("Third"), {0, text.size()});
  EXPECT_EQ(text.substr(sentence.begin, sentence.end - sentence.begin), " Third");
  // The bounds clip the sentence to bytes 13 to 24, mid-word.
  sentence = sentence_at(text, text.find("0.89"), {13, 24});
  EXPECT_EQ(text.substr(sentence.begin, sentence.end - sentence.begin), "cond $0.89 ");
  EXPECT_TRUE(ends_sentence("end.", 3));
  // The point in $0.89 is a decimal point, not a sentence end.
  EXPECT_FALSE(ends_sentence("$0.89", 2));
}

}  // namespace
}  // namespace sec::parsers
