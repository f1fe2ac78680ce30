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

TEST(OwnershipTableTest, FootnoteMarksAfterTheNameAreDropped) {
  struct Case {
    std::string cells;  // the name's cell, then the share and percent cells
    std::string name;
  } cases[] = {
      {"<td>John Q. Doe (3)</td><td>1,234,567</td><td>5.2%</td>", "John Q. Doe"},
      {"<td>John Q. Doe(3)(12)</td><td>1,234,567</td><td>5.2%</td>", "John Q. Doe"},
      {"<td>John Q. Doe*</td><td>1,234,567</td><td>*</td>", "John Q. Doe"},
      {"<td>John Q. Doe<sup>3</sup></td><td>1,234,567</td><td>*</td>", "John Q. Doe"},
      {"<td>John Q. Doe&#8224;</td><td>1,234,567</td><td>*</td>", "John Q. Doe"},
      {"<td>BlackRock, Inc. (a)</td><td>1,234,567</td><td>5.2%</td>", "BlackRock, Inc."},
      // Words in parentheses are no marker.
      {"<td>All directors and executive officers as a group (12 persons)</td>"
       "<td>2,345,678</td><td>8.1%</td>",
       "All directors and executive officers as a group (12 persons)"},
  };
  for (const Case& c : cases) {
    auto rows = parse_ownership_table(std::string(kHeading) + "<table><tr>" + c.cells +
                                      "</tr></table>");
    ASSERT_EQ(rows.size(), 1u) << c.cells;
    EXPECT_EQ(rows[0].holder_name, c.name) << c.cells;
  }
  // Two rows that differ only in their marks are one.
  auto rows = parse_ownership_table(table_document({"Jane Doe (1) 12,345", "Jane Doe (2) 12,345"}));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].holder_name, "Jane Doe");
}

TEST(OwnershipTableTest, RowsBelongToTheirTable) {
  // Each case's document is the heading, an ownership table holding Richard
  // Roe, and what follows it; the names of the rows read are listed.
  const std::string owners =
      "<table><tr><td>Name</td><td>Shares</td><td>Percent</td></tr>"
      "<tr><td>Richard Roe</td><td>1,234,567</td><td>5.2%</td></tr></table>";
  struct Case {
    std::string after;
    std::vector<std::string> names;
  } cases[] = {
      // A table without an ownership heading of its own is not read.
      {"<p>Dollar Range of Equity Securities</p><table>"
       "<tr><td>Name of Director</td><td>Dollar Range</td></tr>"
       "<tr><td>Jane Roe</td><td>Over $100,000</td></tr>"
       "<tr><td>Bob Smith</td><td>12,345</td></tr></table>",
       {"Richard Roe"}},
      {"<table><tr><td>Bob Smith</td><td>12,345</td></tr></table>", {"Richard Roe"}},
      // Nor is the text below the table.
      {"<p>Bob Smith 12,345</p>", {"Richard Roe"}},
      // A table under an ownership heading is read, also after a page break
      // and the page's running header, and with its heading in a row.
      {"<p>Page 31</p><hr><table><tr><td>2024 Proxy Statement</td></tr></table>"
       "<p>Security Ownership of Management (continued)</p>"
       "<table><tr><td>Bob Smith</td><td>12,345</td><td>*</td></tr></table>",
       {"Richard Roe", "Bob Smith"}},
      {"<table><tr><td>Name of Beneficial Owner</td><td>Amount of Beneficial Ownership</td></tr>"
       "<tr><td>Bob Smith</td><td>12,345</td></tr></table>"
       "<table><tr><td>Jane Roe</td><td>23,456</td></tr></table>",
       {"Richard Roe", "Bob Smith"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const OwnershipRow& row : parse_ownership_table(kHeading + owners + c.after)) {
      names.push_back(row.holder_name);
    }
    EXPECT_EQ(names, c.names) << c.after;
  }
}

TEST(OwnershipTableTest, TableInsideALayoutTable) {
  // The table of the first row read is the innermost one around it: the
  // layout table that holds the page is no ownership table.
  std::string doc =
      "<table><tr><td>" + std::string(kHeading) +
      "<table><tr><td>Richard Roe</td><td>1,234,567</td></tr>"
      "<tr><td><table><tr><td>Jane Doe</td><td>12,345</td></tr></table></td></tr></table>"
      "<p>Director Compensation</p>"
      "<table><tr><td>Bob Smith</td><td>50,000</td></tr></table>"
      "</td></tr></table>";
  auto rows = parse_ownership_table(doc);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].holder_name, "Richard Roe");
  EXPECT_EQ(rows[1].holder_name, "Jane Doe");  // a table nested in the ownership table
}

TEST(OwnershipTableTest, DollarAmountsAreNoShareCount) {
  // A row whose share cell holds a dollar amount, a dollar range or no
  // figure is no holder's row, wherever it stands.
  for (std::string line : {"Jane Roe Over $100,000", "Jane Roe $10,001 - $50,000",
                           "Jane Roe $10,001-$50,000", "Jane Roe Over $ 100,000",
                           "Jane Roe None", "Jane Roe 12,345 $50,000"}) {
    EXPECT_THAT(parse_ownership_table(table_document({line})), IsEmpty()) << line;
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
  EXPECT_EQ(rows[2].line, 3u);  // in HTML the source's line feeds are spaces
}

TEST(OwnershipTableTest, OnlyFiveHundredLinesAfterTheHeading) {
  std::string doc = kHeading;
  for (int i = 0; i < 499; ++i) doc += "filler<br>\n";
  doc += "Richard Roe 1,234,567<br>\nJane Doe 2,345,678<br>\n";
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
  // Footnotes and address lines.
  EXPECT_TRUE(is_prose_line("8. Includes"));
  EXPECT_TRUE(is_prose_line("(12) Includes"));
  EXPECT_TRUE(is_prose_line("(a) Includes"));
  EXPECT_TRUE(is_prose_line("1180 Peachtree Street NE, Suite"));
  EXPECT_TRUE(is_prose_line("200 Clarendon St., 51st Floor"));
  EXPECT_FALSE(is_prose_line("1832 Asset Management L.P."));
  EXPECT_FALSE(is_prose_line("State Street Corporation"));
  EXPECT_FALSE(is_prose_line("J. Doe"));
}

TEST(OwnershipTableTest, HeadingCases) {
  // Each document holds one table row below whatever precedes it; a row read
  // means the table was found under the heading the case is about.
  const std::string row = "<table><tr><td>Richard Q. Roe</td><td>1,234,567</td></tr></table>";
  struct Case {
    std::string before;
    bool found;
  } cases[] = {
      // Cabot's heading, split over three paragraphs.
      {"<p>Beneficial Stock Ownership of Directors, Executive </p><p>Officers and Persons "
       "Owning More Than Five </p><p>Percent of Common Stock</p>",
       true},
      {"<h2>Stock Ownership of Certain Beneficial Owners and Management</h2>", true},
      {"<p>BENEFICIAL OWNERSHIP OF SECURITIES</p>", true},
      {"<p>Beneficially Owned Shares</p>", true},
      {"<p>Security Ownership</p>", true},
      {"<p>Principal Stockholders</p>", true},
      // Prose that speaks of beneficial owners heads nothing, nor does the
      // Section 16(a) heading.
      {"<p>brokers who hold shares for the beneficial owners of the shares</p>", false},
      {"<p>The calculation of percentage of ownership of each beneficial owner</p>", false},
      {"<p>Section 16(a) Beneficial Ownership Reporting Compliance</p>", false},
      {"<p>Stock Ownership Guidelines</p>", false},
  };
  for (const Case& c : cases) {
    auto rows = parse_ownership_table(c.before + row);
    EXPECT_EQ(rows.size(), c.found ? 1u : 0u) << c.before;
  }
}

TEST(OwnershipTableTest, ContentsEntriesAreNoHeading) {
  // A table of contents (rows ending in pages), then a contents line in a
  // paragraph, before the body's heading and table.
  std::string doc =
      "<table><tr><td><a href=\"#b\">Beneficial Ownership of Our Shares</a></td><td>31</td></tr>"
      "<tr><td>Executive Compensation</td><td>33</td></tr>"
      "<tr><td>Item 14. Audit Fees</td><td>76</td></tr></table>"
      "<p>Security Ownership of Management ........ 45</p>"
      "<p>Executive Compensation ........ 47</p>"
      "<p id=\"b\">Beneficial Ownership of Our Shares</p>"
      "<table><tr><td>Jane Doe</td><td>12,345</td></tr></table>";
  auto rows = parse_ownership_table(doc);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].holder_name, "Jane Doe");
  EXPECT_EQ(rows[0].line, 1u);
}

TEST(OwnershipTableTest, ContentsTablesFoundBeforehand) {
  // The tables of contents that a caller found give the rows the parser finds
  // alone, also where invalid bytes before them are repaired (which moves the
  // tables). Only the table tells that its first row is a contents entry.
  std::string doc =
      "<p>Cover</p>"
      "<table><tr><td>Beneficial Ownership of Our Shares</td><td>Part 5</td><td>31</td></tr>"
      "<tr><td>Executive Compensation</td><td>33</td></tr></table>"
      "<p>Executive Compensation ........ 47</p>"
      "<p>Beneficial Ownership of Our Shares</p>"
      "<table><tr><td>Jane Doe</td><td>12,345</td></tr></table>";
  for (const std::string& text : {doc, std::string(200, '\xFF') + doc}) {
    auto rows = parse_ownership_table(text, contents_tables(text));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].holder_name, "Jane Doe");
    EXPECT_EQ(rows[0].line, 1u);
  }
}

TEST(OwnershipTableTest, TableRowsReadAsOneLine) {
  // Cells holding paragraphs, cells on lines of their own in the source, the
  // percent sign in a cell of its own, footnote marks, address rows and the
  // footnotes below the table.
  std::string doc =
      "<p>Beneficial Stock Ownership</p>\n<table>\n"
      "<tr>\n <td><p>Name</p></td>\n <td><p>Total Number</p><p>of Shares</p></td>\n"
      " <td>Percent of</td></tr>\n"
      "<tr>\n <td><p>\n  BlackRock, Inc.</p></td>\n <td>&#160;&#160;</td>\n"
      " <td align=\"right\">6,888,619</td>\n <td><sup>(3)</sup>&#160;\n </td>\n"
      " <td>12.43</td>\n <td>%&#160;</td>\n</tr>\n"
      "<tr><td><p>1180 Peachtree Street NE, Suite 2300</p></td></tr>\n"
      "<tr><td><p>Atlanta, GA 30309</p></td></tr>\n"
      "<tr><td>FMR LLC</td><td>3,691,125</td><td>(6)</td><td>6.65</td><td>%</td></tr>\n"
      "<tr><td>S&#248;ren O&#8217;Neil</td><td>15,534</td><td>(8)</td><td>*</td></tr>\n"
      "<tr><td>RICHARD ROE</td><td>1,000,000</td></tr>\n"
      "</table>\n<table>"
      "<tr><td>8.</td><td>Includes 4,108 shares the receipt of which Dr. Arnold has deferred."
      "</td></tr>"
      "<tr><td>(a)</td><td>Includes 2,500 shares held in trust.</td></tr>"
      "</table>";
  auto rows = parse_ownership_table(doc);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].holder_name, "BlackRock, Inc.");
  EXPECT_EQ(rows[0].shares, 6888619u);
  EXPECT_EQ(rows[0].percent_of_class, 12.43);
  EXPECT_EQ(rows[0].holder_class, "5pct_holder");
  // Below the heading: each row is one line, and the source's line feeds
  // between the rows are spaces.
  EXPECT_EQ(rows[0].line, 2u);
  EXPECT_EQ(rows[1].holder_name, "FMR LLC");  // capitals and two words, but a firm
  EXPECT_EQ(rows[1].percent_of_class, 6.65);
  EXPECT_EQ(rows[2].holder_name, "S\u00f8ren O\u2019Neil");
  EXPECT_EQ(rows[2].shares, 15534u);
  EXPECT_EQ(rows[2].percent_of_class, std::nullopt);
}

TEST(OwnershipTableTest, CabotProxyTable) {
  auto rows = parse_ownership_table(testing_support::ReadFixture("sec/def14a-cabot.html"));
  // Headed "Beneficial Stock Ownership of Directors, Executive Officers and
  // Persons Owning More Than Five Percent of Common Stock", its contents
  // entry passed over; the table runs over two pages.
  struct Expected {
    std::string name;
    uint64_t shares;
    std::optional<double> percent;
    std::string holder_class;
  } expected[] = {
      {"BlackRock, Inc.", 6888619, 12.43, "5pct_holder"},
      {"The Vanguard Group", 6318067, 11.40, "5pct_holder"},
      {"Wellington Management Group LLP", 4798288, 8.65, "5pct_holder"},
      {"FMR LLC", 3691125, 6.65, "5pct_holder"},
      {"EARNEST Partners, LLC", 3113136, 5.61, "5pct_holder"},
      {"Cynthia A. Arnold", 15534, std::nullopt, "director_officer"},
      {"Douglas G. Del Grosso", 10993, std::nullopt, "director_officer"},
      {"Juan Enriquez", 41352, std::nullopt, "director_officer"},
      {"Karen A. Kalita", 47526, std::nullopt, "director_officer"},
      {"Hobart C. Kalkstein", 106270, std::nullopt, "director_officer"},
      {"Sean D. Keohane", 1035339, 1.84, "director_officer"},
      {"William C. Kirby", 25414, std::nullopt, "director_officer"},
      {"Erica McLaughlin", 119103, std::nullopt, "director_officer"},
      {"Michael M. Morrow", 18216, std::nullopt, "director_officer"},
      {"Raffiq Nathoo", 5180, std::nullopt, "director_officer"},
      {"Sue H. Rataj", 27460, std::nullopt, "director_officer"},
      {"Michelle E. Williams", 2690, std::nullopt, "director_officer"},
      {"Frank A. Wilson", 14466, std::nullopt, "director_officer"},
      {"Matthias L. Wolfgruber", 21755, std::nullopt, "director_officer"},
      {"Christine Y. Yan", 13085, std::nullopt, "director_officer"},
      {"Jeff Zhu", 233180, std::nullopt, "director_officer"},
      {"Directors and executive officers as a group (16 persons)", 1737563, 3.07,
       "group_total"},
  };
  ASSERT_EQ(rows.size(), std::size(expected));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].holder_name, expected[i].name);
    EXPECT_EQ(rows[i].shares, expected[i].shares) << expected[i].name;
    EXPECT_EQ(rows[i].percent_of_class, expected[i].percent) << expected[i].name;
    EXPECT_EQ(rows[i].holder_class, expected[i].holder_class) << expected[i].name;
  }
  EXPECT_EQ(rows.front().page + 1, rows.back().page);
}

}  // namespace
}  // namespace sec::parsers
