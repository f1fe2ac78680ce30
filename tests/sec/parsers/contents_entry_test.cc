#include "sec/parsers/contents_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sec/parsers/html_text.h"

namespace sec::parsers {
namespace {

TEST(IsPageReference, ReadsPageNumbersOnly) {
  for (std::string_view page : {"76", "1", "999", "S-26", "s-26", "A-1", "F-104", "II-3"}) {
    EXPECT_TRUE(is_page_reference(page)) << page;
  }
  for (std::string_view other :
       {"", "0", "07", "1000", "2024", "S-", "-26", "ABCD-1", "S-0", "S26", "1,234", "ii", "$76",
        "76.", "A-1-2"}) {
    EXPECT_FALSE(is_page_reference(other)) << other;
  }
}

struct LineCase {
  std::string text;  // the phrase is "use of proceeds" at the start
  bool contents;
};

TEST(IsContentsLine, NeedsAPageReferenceAfterLeadersOnly) {
  const LineCase cases[] = {
      {"use of proceeds ........ S-26\nplan of distribution", true},
      {"use of proceeds\t76", true},
      {"use of proceeds &#8203; &#8203;&#160; s-26 &#8203;", true},
      {"use of proceeds \xE2\x80\x94 76 \xE2\x80\xA6", true},
      {"use of proceeds - - - 12 -\n", true},
      {"use of proceeds\nwe intend to use the net proceeds", false},
      {"use of proceeds\n76", false},  // the page is on the next line
      {"use of proceeds s-26 plan of distribution s-27", false},
      {"use of proceeds 12 14", false},
      {"use of proceeds 2024", false},
      {"use of proceeds.", false},
      {"use of proceeds", false},
      {"use of proceeds  \n", false},
      {"use of proceeds &amp; 12", false},
      {"use of proceeds" + std::string(79, '.') + " 76", false},  // beyond 80 bytes
      {"use of proceeds" + std::string(78, '.') + " 76", true},  // starts within, read whole
      {"use of proceeds, 76 of which", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_contents_line(c.text, 15), c.contents) << c.text;
  }
  EXPECT_FALSE(is_contents_line("short", 9));
}

// A table of contents as filers write it: an empty spacer cell on either side
// of every row, a header row and one row without a page.
constexpr std::string_view kContentsTable =
    "<table><tr><td></td><td>Page</td></tr>"
    "<tr><td>&#8203;</td><td><a>USE OF PROCEEDS </a></td><td><a>S-26</a></td>"
    "<td>&#8203;</td></tr>\n"
    "<tr><td>&#8203;</td><td>PLAN OF DISTRIBUTION</td><td>S-27</td><td>&#8203;</td></tr>"
    "<tr><td>Prospectus</td></tr>"
    "<tr><td>RISK FACTORS</td><td>3</td></tr></TABLE>";

TEST(ContentsTables, FindsTablesWhoseRowsEndInPages) {
  std::string html = "<p>Intro</p>" + std::string(kContentsTable) + "<p>USE OF PROCEEDS</p>";
  std::vector<ByteRange> tables = contents_tables(html);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(html.substr(tables[0].begin, tables[0].end - tables[0].begin), kContentsTable);
}

struct TableCase {
  std::string html;
  size_t tables;
};

TEST(ContentsTables, LeavesOtherTables) {
  const TableCase cases[] = {
      // Amounts, years and zeros are no pages.
      {"<table><tr><td>Revenue</td><td>$1,234</td></tr><tr><td>Net income</td><td>(12)</td>"
       "</tr><tr><td>Shares</td><td>5,000</td></tr></table>",
       0},
      {"<table><tr><td>Fiscal</td><td>2023</td></tr><tr><td>Prior</td><td>2022</td></tr></table>",
       0},
      // Small amounts: after a "$" cell, or going back down the column.
      {"<table><tr><td>Income</td><td>$</td><td>451</td></tr><tr><td>Less</td><td>$</td>"
       "<td>29</td></tr><tr><td>EBIT</td><td>$</td><td>607</td></tr></table>",
       0},
      {"<table><tr><td>Income</td><td>451</td></tr><tr><td>Less</td><td>29</td></tr><tr><td>EBIT"
       "</td><td>607</td></tr></table>",
       0},
      // Pages count up within each prefix, whatever the other prefixes do.
      {"<table><tr><td>A</td><td>S-1</td></tr><tr><td>B</td><td>S-20</td></tr><tr><td>C</td>"
       "<td>1</td></tr><tr><td>D</td><td>7</td></tr></table>",
       1},
      {"<table><tr><td>Sole voting power</td><td>0</td></tr><tr><td>Shared</td><td>0</td></tr>"
       "</table>",
       0},
      // One page row is not enough; nor are half of the rows.
      {"<table><tr><td>Use of proceeds</td><td>12</td></tr></table>", 0},
      {"<table><tr><td>A</td><td>12</td></tr><tr><td>B</td><td>14</td></tr><tr><td>C</td>"
       "<td>x</td></tr><tr><td>D</td><td>y</td></tr></table>",
       0},
      // Inside a layout table only the inner table of contents counts.
      {"<table><tr><td>Layout " + std::string(kContentsTable) + "</td></tr><tr><td>Body</td>"
       "</tr></table>",
       1},
      // An unclosed table of contents runs to the end of the document.
      {"<table><tr><td>A</td><td>1</td></tr><tr><td>B</td><td>2</td></tr>", 1},
      {"<!-- <table> --><tablet><tr><td>A</td><td>1</td></tr><tr><td>B</td><td>2</td></tr>", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(contents_tables(c.html).size(), c.tables) << c.html;
  }
}

TEST(ContentsTables, NestedContentsTablesGiveTheOuterOnce) {
  std::string inner = "<table><tr><td>A</td><td>1</td></tr><tr><td>B</td><td>2</td></tr></table>";
  std::string html = "<table><tr><td>X</td><td>3</td></tr><tr><td>" + inner +
                     "</td><td>4</td></tr><tr><td>Y</td><td>5</td></tr></table>";
  std::vector<ByteRange> tables = contents_tables(html);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].begin, 0u);
  EXPECT_EQ(tables[0].end, html.size());
}

TEST(ConvertedRanges, MapsTablesIntoTheConvertedText) {
  std::string html = "<p>Intro &amp; more</p>" + std::string(kContentsTable) +
                     "<p>USE OF PROCEEDS</p>" + std::string(kContentsTable) + "<p>end</p>";
  std::vector<ByteRange> tables = contents_tables(html);
  ASSERT_EQ(tables.size(), 2u);
  std::string text = html_to_text(html);
  std::vector<ByteRange> ranges = converted_ranges(
      html, tables, [](std::string_view piece) { return html_to_text(piece).size(); });
  ASSERT_EQ(ranges.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(text.substr(ranges[i].begin, ranges[i].end - ranges[i].begin),
              html_to_text(kContentsTable));
  }
}

TEST(EndsAsContentsLine, PageAfterTheLastWord) {
  struct Case {
    std::string text;
    bool contents;
  } cases[] = {
      {"Security Ownership of Management ....... 45", true},
      {"Use of Proceeds\u2003S-26", true},
      {"Audit Fees 76\nnext", true},  // the line ends at its line feed
      {"Proposal 1 \u2014 Election of Directors", false},
      {"Fiscal 2023", false},  // a year is no page
      {"Election of Directors 19 Certain Information", false},
      {"19", false},  // no word before the page
  };
  for (const Case& c : cases) {
    size_t end = c.text.find('\n');
    EXPECT_EQ(ends_as_contents_line(c.text, 0, end == std::string::npos ? c.text.size() : end),
              c.contents)
        << c.text;
  }
  // Only [begin, end) is read.
  EXPECT_FALSE(ends_as_contents_line("Heading 12", 0, 7));
  EXPECT_TRUE(ends_as_contents_line("x\nHeading 12", 2, 12));
}

struct SearchCase {
  std::string text;
  std::vector<ByteRange> contents;
  size_t found;
};

TEST(FindOutsideContents, SkipsContentsEntries) {
  const SearchCase cases[] = {
      {"contents\nuse of proceeds .... 12\nplan 14\nuse of proceeds\nwe intend", {}, 41},
      {"use of proceeds 12\nuse of proceeds s-3\n", {}, std::string_view::npos},
      {"use of proceeds\n12\nuse of proceeds\nwe", {{0, 19}}, 19},
      {"use of proceeds\n12\nuse of proceeds\nwe", {{0, 2}, {10, 12}}, 19},
      {"x use of proceeds\nwe", {{0, 1}, {30, 40}}, 2},
      {"nothing here", {}, std::string_view::npos},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_outside_contents(c.text, "use of proceeds", 0, c.contents), c.found) << c.text;
  }
  EXPECT_EQ(find_outside_contents("use of proceeds\nuse of proceeds\n", "use of proceeds", 1), 16u);
}

}  // namespace
}  // namespace sec::parsers
