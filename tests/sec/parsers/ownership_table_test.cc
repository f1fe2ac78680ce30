#include "sec/parsers/ownership_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.h"

namespace sec::parsers {
namespace {

using ::testing::IsEmpty;

constexpr char kHeading[] = "<p>Security Ownership of Certain Beneficial Owners and Management</p>";

// A document with the heading, then each line as a table row.
std::string table_document(const std::vector<std::string>& lines) {
  std::string doc = kHeading;
  for (const std::string& line : lines) doc += "<tr><td>" + line + "</td></tr>";
  return doc;
}

TEST(OwnershipTableTest, RowCases) {
  struct Case {
    std::string line;
    bool row;
    std::string name;
    uint64_t shares;
    std::optional<double> percent;
    std::string holder_class;
  } cases[] = {
      {"Richard Q. Roe 1,234,567 5.2%", true, "Richard Q. Roe", 1234567, 5.2, "director_officer"},
      {"All directors and executive officers as a group (12 persons) 2,345,678 8.1%", true,
       "All directors and executive officers as a group (12 persons)", 2345678, 8.1, "group_total"},
      {"Example Widgets, Inc. 5,000,000 7.5%", true, "Example Widgets, Inc.", 5000000, 7.5,
       "5pct_holder"},
      {"Jane Doe 12,345 *", true, "Jane Doe", 12345, std::nullopt, "director_officer"},
      {"RICHARD Q. ROE 1,000,000", true, "RICHARD Q. ROE", 1000000, std::nullopt,
       "director_officer"},
      {"Tom &amp; Jerry Fund 2,000,000 (3) 6.0%", true, "Tom & Jerry Fund", 2000000, 6.0,
       "5pct_holder"},
      // The name's references are decoded once it is cut out.
      {"Jos&eacute; Cruz&zwnj; 3,000 *", true, "Jos\u00E9 Cruz", 3000, std::nullopt,
       "director_officer"},
      {"Jos\xC3\xA9 \xC3\x85ngstr\xC3\xB6m 3,000 \xE2\x80\xA0", true,
       "Jos\xC3\xA9 \xC3\x85ngstr\xC3\xB6m", 3000, std::nullopt, "director_officer"},
      {"New York, NY 10001", false, "", 0, std::nullopt, ""},  // a state code ends the name
      {"Jane Doe 500 *", false, "", 0, std::nullopt, ""},      // fewer than 1000 shares
      {"1,234,567 5.2%", false, "", 0, std::nullopt, ""},      // no name
      {"RICHARD ROE 1,000,000", false, "", 0, std::nullopt, ""},  // capitals, two words
      {"Jo 1,000,000", false, "", 0, std::nullopt, ""},           // name shorter than 3 bytes
      {"Shares of common stock held 1,000,000", false, "", 0, std::nullopt, ""},  // prose
      {"Jane Doe 1,234.5", false, "", 0, std::nullopt, ""},  // a point is no share count
  };
  for (const Case& c : cases) {
    auto rows = parse_ownership_table(table_document({c.line}));
    if (!c.row) {
      EXPECT_THAT(rows, IsEmpty()) << c.line;
      continue;
    }
    ASSERT_EQ(rows.size(), 1u) << c.line;
    EXPECT_EQ(rows[0].holder_name, c.name);
    EXPECT_EQ(rows[0].shares, c.shares);
    EXPECT_EQ(rows[0].percent_of_class, c.percent) << c.line;
    EXPECT_EQ(rows[0].holder_class, c.holder_class) << c.line;
    EXPECT_EQ(rows[0].page, 1u);
    EXPECT_EQ(rows[0].line, 1u);
  }
}

TEST(OwnershipTableTest, NoHeadingOrOnlyAContentsEntry) {
  EXPECT_THAT(parse_ownership_table("<tr><td>Richard Roe 1,234,567 5.2%</td></tr>"), IsEmpty());
  EXPECT_THAT(parse_ownership_table(""), IsEmpty());
  EXPECT_THAT(parse_ownership_table("<p>Security Ownership of Certain Beneficial Owners and "
                                    "Management 45</p><p>Executive Compensation 47</p>"
                                    "<p>Richard Roe 1,234,567 5.2%</p>"),
              IsEmpty());
}

TEST(OwnershipTableTest, StopLinesEndTheTable) {
  auto rows = parse_ownership_table(table_document({
      "Richard Roe 1,234,567 5.2%",
      "Section 16 filer Jane Doe 1,234,567 5.2%",  // more than 5 digits: no stop, a row
      "Item 13. Certain Relationships",
      "Bob Smith 2,000,000 6%",
  }));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].holder_name, "Section 16 filer Jane Doe");
}

TEST(OwnershipTableTest, DuplicatesPagesAndLines) {
  std::string doc = "<hr><p>cover</p><HR>" + table_document({
                                                 "Richard Roe 1,234,567 5.2%",
                                                 "<hr>",
                                                 "Richard Roe 1,234,567 5.2%",
                                                 "Richard Roe 2,000,000 6.2%",
                                             });
  auto rows = parse_ownership_table(doc);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].page, 3u);  // two rules before the heading
  EXPECT_EQ(rows[0].line, 1u);
  EXPECT_EQ(rows[1].shares, 2000000u);
  EXPECT_EQ(rows[1].page, 4u);
  EXPECT_EQ(rows[1].line, 6u);  // row, rule (a line feed, the marker, a line feed), duplicate
}

TEST(OwnershipTableTest, ConversionKeepsLines) {
  // Carriage returns, line breaks in capitals, closing headings and entities.
  std::string doc = "<H2>Principal Stockholders</h2>\r\nRichard Roe 1,234,567 5.2%\r\n"
                    "<BR>Jane &quot;JD&quot; Doe 2,000,000<br/>Bob&nbsp;Smith&#160;Jr 3,000,000";
  auto rows = parse_ownership_table(doc);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].holder_name, "Jane \"JD\" Doe");
  EXPECT_EQ(rows[2].holder_name, "Bob Smith Jr");
  EXPECT_EQ(rows[2].line, 5u);  // a tag line feed next to a source line feed leaves an empty line
}

TEST(OwnershipTableTest, OnlyFiveHundredLinesAfterTheHeading) {
  std::string doc = kHeading;
  for (int i = 0; i < 499; ++i) doc += "filler\n";
  doc += "Richard Roe 1,234,567\nJane Doe 2,345,678\n";
  auto rows = parse_ownership_table(doc);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].line, 500u);
}

TEST(OwnershipTableTest, UnclosedTagDropsTheRest) {
  auto rows = parse_ownership_table(table_document({"Richard Roe 1,234,567"}) +
                                    "<td Jane Doe 2,345,678");
  EXPECT_EQ(rows.size(), 1u);
}

TEST(ClassifyHolderTest, Classes) {
  EXPECT_EQ(classify_holder("Named Executives as a group"), "group_total");
  EXPECT_EQ(classify_holder("BlackRock, Inc."), "5pct_holder");
  EXPECT_EQ(classify_holder("Vanguard Group"), "5pct_holder");
  EXPECT_EQ(classify_holder("Acme LP"), "5pct_holder");
  EXPECT_EQ(classify_holder("Jane Trustee"), "5pct_holder");  // "Trust" is a plain substring
  EXPECT_EQ(classify_holder("acme llc"), "director_officer");  // case-sensitive
  EXPECT_EQ(classify_holder("Jane Doe"), "director_officer");
}

TEST(IsProseLineTest, Cases) {
  EXPECT_TRUE(is_prose_line(std::string(71, 'a')));
  EXPECT_FALSE(is_prose_line(std::string(70, 'a')));
  EXPECT_TRUE(is_prose_line("Based solely on a Schedule 13G"));
  EXPECT_TRUE(is_prose_line("100 Main Street, Boston, MA"));
  EXPECT_TRUE(is_prose_line("Boston, MA "));
  EXPECT_FALSE(is_prose_line("Example Widgets, Inc."));
  EXPECT_FALSE(is_prose_line("Boston, Ma"));
}

TEST(OwnershipTableTest, CabotProxyHasNoneOfTheHeadings) {
  // Its table is headed "Beneficial Stock Ownership of Directors, Executive
  // Officers and Persons Owning More Than Five Percent of Common Stock".
  EXPECT_THAT(parse_ownership_table(testing_support::ReadFixture("sec/def14a-cabot.html")),
              IsEmpty());
}

}  // namespace
}  // namespace sec::parsers
