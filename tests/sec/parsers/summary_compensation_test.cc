#include "sec/parsers/summary_compensation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.h"

namespace sec::parsers {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(CellTextTest, DropsTagsDecodesFiveEntitiesAndCollapsesSpace) {
  struct Case {
    std::string fragment;
    std::string text;
  } cases[] = {
      {"<td>a&#8212;b   c</td>", "a-b c"},
      {"x&#8211;y &amp; z", "x-y & z"},
      {"Net&nbsp;income&#160;2023", "Net income 2023"},
      {"one > two", "one two"},  // a stray '>' is a space
      {"&lt;b&gt; &quot;q&quot; &AMP;", "&lt;b&gt; &quot;q&quot; &AMP;"},
      {"  \n\t ", ""},
      {"<b>bold</b><i>", "bold"},
      {"keep <unclosed tag", "keep"},
      {"caf\xC3\xA9\xC2\xA0" "bar", "caf\xC3\xA9 bar"},  // no-break space is white space
      {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
  };
  for (const Case& c : cases) EXPECT_EQ(cell_text(c.fragment), c.text) << c.fragment;
}

TEST(RowCellsTest, CutsAtCellEndsAndDropsEmptyCells) {
  EXPECT_THAT(row_cells("<tr><td>Jane Doe</td><TH>2023</Th><td> </td><td>$1</td></tr>"),
              ElementsAre("Jane Doe", "2023", "$1"));
  // The last cell is empty: not in the result; text after the last end is.
  EXPECT_THAT(row_cells("<td>a</td><td></td>"), ElementsAre("a"));
  EXPECT_THAT(row_cells("<td>a</td>tail"), ElementsAre("a", "tail"));
  // A cell end without '>' leaves the rest as one remainder.
  EXPECT_THAT(row_cells("<td>a</td>b</td"), ElementsAre("a", "b"));
  EXPECT_THAT(row_cells(""), IsEmpty());
}

TEST(TableRowsTest, CutsAtRowEnds) {
  TableRows rows = table_rows("Intro <table><tr><td>a</td><td>b</td></tr><tr></tr><TR><td>c</TR>");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_THAT(rows[0], ElementsAre("Intro a", "b"));  // prose before the table joins the first cell
  EXPECT_THAT(rows[1], IsEmpty());                    // rows without cells are kept
  EXPECT_THAT(rows[2], ElementsAre("c"));
  // A fragment ending exactly with a row end has no row after it; a trailing
  // remainder is a row even without cells.
  EXPECT_EQ(table_rows("<tr><td>a</td></tr>").size(), 1u);
  EXPECT_EQ(table_rows("<tr><td>a</td></tr> ").size(), 2u);
  EXPECT_TRUE(table_rows("").empty());
}

TEST(NumericCellsTest, ReadsAmountsAndSkipsMarkers) {
  struct Case {
    std::string cell;
    std::optional<double> amount;
  } cases[] = {
      {"$1,234,567", 1234567},
      {"1,234.50", 1234.5},
      {"-", 0},
      {"\u2013", 0},
      {"\u2014", 0},
      {"(1)", std::nullopt},
      {"(12)", std::nullopt},
      {"()", std::nullopt},
      {"(1,234)", 1234},  // parentheses do not make it negative
      {"(123)", 123},     // three digits: no footnote marker
      {"$", std::nullopt},
      {"", std::nullopt},
      {"12%", std::nullopt},
      {"N/A", std::nullopt},
      {"-5", std::nullopt},
      {"1.2.3", std::nullopt},
      {"$ 2,000*", 2000},
      {"$3,000\u2020", 3000},
      // Footnote markers written after the figure are not part of it.
      {"$500,000(1)", 500000},
      {"$500,000 (a)", 500000},
      {"$500,000*", 500000},
      {"$500,000 1", 500000},  // a marker set in its own superscript tag
      {"$500,000(1)(2)", 500000},
      {"$ 12", 12},  // "$" then a figure: the 12 is the amount
  };
  for (const Case& c : cases) EXPECT_EQ(cell_amount(c.cell), c.amount) << c.cell;

  std::vector<std::string> cells = {"x", "$1", "(2)", "-", "3"};
  EXPECT_THAT(numeric_cells(cells), ElementsAre(1, 0, 3));
}

TEST(NumericCellsTest, SuperscriptMarkerAfterAmountInHtml) {
  TableRows rows = table_rows("<tr><td>$500,000<sup>(1)</sup></td><td>$7<sup>2</sup></td></tr>");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_THAT(numeric_cells(rows[0]), ElementsAre(500000, 7));
}

std::string table_html(const std::vector<std::vector<std::string>>& rows) {
  std::string html = "<table>";
  for (const auto& row : rows) {
    html += "<tr>";
    for (const std::string& cell : row) html += "<td>" + cell + "</td>";
    html += "</tr>\n";
  }
  return html + "</table>";
}

const std::vector<std::string> kHeader = {"Name and Principal Position", "Year", "Salary ($)",
                                          "Total ($)"};

std::string compensation_document(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::vector<std::string>> all = {kHeader};
  all.insert(all.end(), rows.begin(), rows.end());
  return "<p>Summary Compensation Table</p>" + table_html(all);
}

TEST(SummaryCompensationTest, EightAmountsFillEveryColumn) {
  auto rows = parse_summary_compensation(compensation_document({
      {"Jane Doe, Chief Executive Officer", "2023", "$900,000", "$100,000", "$2,000,000",
       "$500,000", "$300,000", "-", "$25,000", "$3,825,000"},
      {"", "2022", "$850,000", "&#8212;", "$1,000", "$2", "$3", "$4", "$5", "$6"},
  }));
  ASSERT_EQ(rows.size(), 2u);
  const CompensationRow& r = rows[0];
  EXPECT_EQ(r.person_name, "Jane Doe");
  EXPECT_EQ(r.position_title, "Chief Executive Officer");
  EXPECT_EQ(r.fiscal_year, "2023");
  EXPECT_EQ(r.salary, 900000);
  EXPECT_EQ(r.bonus, 100000);
  EXPECT_EQ(r.stock_awards, 2000000);
  EXPECT_EQ(r.option_awards, 500000);
  EXPECT_EQ(r.non_equity_incentive, 300000);
  EXPECT_EQ(r.pension_change, 0);
  EXPECT_EQ(r.other_compensation, 25000);
  EXPECT_EQ(r.total, 3825000);
  // The next year's row leaves the name cell empty and keeps the officer.
  EXPECT_EQ(rows[1].person_name, "Jane Doe");
  EXPECT_EQ(rows[1].position_title, "Chief Executive Officer");
  EXPECT_EQ(rows[1].fiscal_year, "2022");
  EXPECT_EQ(rows[1].bonus, 0);
  EXPECT_EQ(rows[1].total, 6);
}

TEST(SummaryCompensationTest, NameAndTitleAreDecoded) {
  auto rows = parse_summary_compensation(compensation_document({
      {"Jos&eacute; Cruz, Chief Executive Officer &mdash; Retired", "2023", "$900,000",
       "$3,825,000"},
  }));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].person_name, "Jos\u00E9 Cruz");
  EXPECT_EQ(rows[0].position_title, "Chief Executive Officer \u2014 Retired");
}

TEST(SummaryCompensationTest, OtherAmountCountsGiveSalaryAndTotalOnly) {
  auto rows = parse_summary_compensation(compensation_document({
      {"John Q. Public", "2023", "1", "2", "3", "4", "5", "6", "7", "8", "9"},
      {"Ann Lee, CFO", "2023", "$750,000"},
  }));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].salary, 1);
  EXPECT_EQ(rows[0].total, 9);
  EXPECT_FALSE(rows[0].bonus);
  EXPECT_FALSE(rows[0].other_compensation);
  EXPECT_EQ(rows[0].position_title, "");
  EXPECT_EQ(rows[1].salary, 750000);
  EXPECT_EQ(rows[1].total, 750000);
}

TEST(SummaryCompensationTest, RowsThatDoNotQualify) {
  auto rows = parse_summary_compensation(compensation_document({
      {"", "2023", "$1", "$2"},                      // nameless before any named row
      {"Jane Doe", "1994", "$1", "$2"},              // year out of range
      {"Jane Doe", "2100", "$1", "$2"},
      {"Jane Doe", "2023(1)", "$1", "$2"},           // year with a footnote mark
      {"Jane Doe", "2023"},                          // two cells
      {"Jane Doe", "2023", "(1)", "$"},              // no amount
      {"Madonna", "2023", "$1", "$2"},               // one word: no name, and nothing remembered
      {"Agent 99 Smith", "2023", "$1", "$2"},        // two digits: no name
  }));
  EXPECT_THAT(rows, IsEmpty());
}

TEST(SummaryCompensationTest, UnreadableNameDoesNotInheritThePreviousOfficer) {
  auto rows = parse_summary_compensation(compensation_document({
      {"Jane Doe, CEO", "2023", "$1", "$2"},
      {"Karen A. Kalita Senior Vice President and General Counsel", "2023", "$3", "$4"},
      {"", "2022", "$5", "$6"},
      {"Bob Roe, CFO", "2023", "$7", "$8"},
      {"(1)", "2022", "$9", "$10"},  // a marker cell names nobody: Bob Roe's year
  }));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].person_name, "Jane Doe");
  EXPECT_EQ(rows[1].person_name, "Bob Roe");
  EXPECT_EQ(rows[2].person_name, "Bob Roe");
  EXPECT_EQ(rows[2].total, 10);
}

TEST(SummaryCompensationTest, AnchorNeedsSalaryAndTotalNearby) {
  EXPECT_THAT(parse_summary_compensation("<p>no such table</p>"), IsEmpty());
  // A contents entry with neither word in the next 6000 bytes of text, then
  // the real table.
  std::string contents =
      "<p>Summary Compensation Table 53</p><p>" + std::string(6100, 'x') + "</p>";
  std::string doc = contents + compensation_document({{"Jane Doe, CEO", "2023", "$1", "$2"}});
  auto rows = parse_summary_compensation(doc);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].person_name, "Jane Doe");
}

TEST(SummaryCompensationTest, AnchorWordsMustStandInTheTextNotInTags) {
  // The first anchor's window holds "salary" and "total" only inside a tag;
  // thousands of anchors with neither word near them come before the table.
  std::string doc = "<p>Summary Compensation Table</p><div class=\"salary total\"></div>";
  for (int i = 0; i < 20000; ++i) doc += "<p>Summary Compensation Table</p>";
  doc += "<p>" + std::string(6100, 'x') + "</p>";
  doc += compensation_document({{"Jane Doe, CEO", "2023", "$1", "$2"}});
  auto rows = parse_summary_compensation(doc);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].person_name, "Jane Doe");
}

TEST(SummaryCompensationTest, WindowsCountTextNotMarkup) {
  // Heavy styling puts the header's "Total" far beyond 6000 raw bytes.
  std::string style(400, 'x');
  std::vector<std::vector<std::string>> rows = {kHeader};
  for (int i = 0; i < 60; ++i) {
    rows.push_back({"<span style=\"" + style + "\">Officer Number" + std::string(1, 'A' + i % 26) +
                        " Person, Title</span>",
                    "2023", "<span style=\"" + style + "\">$1,000</span>", "$2,000"});
  }
  std::string padding;
  for (int i = 0; i < 20; ++i) padding += "<div style=\"" + style + "\"></div>";
  std::string doc = "<p>Summary Compensation Table</p>" + padding + table_html(rows);
  ASSERT_GT(doc.find("Total"), 6000u);
  ASSERT_GT(doc.size(), 60000u);
  EXPECT_EQ(parse_summary_compensation(doc).size(), 60u);
}

TEST(SummaryCompensationTest, WindowEndInsideCharacterKeepsTextValid) {
  std::string doc =
      compensation_document({{"J\xC3\xB6rg M\xC3\xBCller, CEO", "2023", "$1", "$2"}}) +
                    std::string(50000, '\xC3');
  auto rows = parse_summary_compensation(doc);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].person_name, "J\xC3\xB6rg M\xC3\xBCller");
}

TEST(SummaryCompensationTest, CabotProxyAsTheRulesReadIt) {
  std::string doc = testing_support::ReadFixture("sec/def14a-cabot.html");
  auto rows = parse_summary_compensation(doc);
  // Names and titles share a cell without a comma for the CEO; the table has
  // seven amount columns, so only salary and total are filled. The other
  // three officers' name cells run past six words and their rows are dropped.
  struct Expected {
    std::string name, title, year;
    double salary, total;
  } expected[] = {
      {"Sean D. Keohane President and CEO", "", "2023", 1083750, 7791510},
      {"Sean D. Keohane President and CEO", "", "2022", 1035000, 7948029},
      {"Sean D. Keohane President and CEO", "", "2021", 1026250, 8242487},
      {"Erica McLaughlin Executive Vice President", "CFO, & Head of Corp Strategy", "2023", 571069,
       2355485},
      {"Erica McLaughlin Executive Vice President", "CFO, & Head of Corp Strategy", "2022", 543809,
       2309963},
      {"Erica McLaughlin Executive Vice President", "CFO, & Head of Corp Strategy", "2021", 518174,
       2332137},
  };
  ASSERT_EQ(rows.size(), std::size(expected));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].person_name, expected[i].name);
    EXPECT_EQ(rows[i].position_title, expected[i].title);
    EXPECT_EQ(rows[i].fiscal_year, expected[i].year);
    EXPECT_EQ(rows[i].salary, expected[i].salary);
    EXPECT_EQ(rows[i].total, expected[i].total);
    EXPECT_FALSE(rows[i].bonus);
  }
}

}  // namespace
}  // namespace sec::parsers
