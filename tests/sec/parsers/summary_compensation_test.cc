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

TEST(SummaryCompensationTest, OtherCountsUnderUnnamedColumnsGiveSalaryAndTotalOnly) {
  // No heading names the amount columns: the first amount is the salary,
  // the last the total.
  auto rows = parse_summary_compensation(
      "<p>Summary Compensation Table: salary and total</p>" +
      table_html({{"Name and Principal Position", "Year"},
                  {"John Q. Public", "2023", "1", "2", "3", "4", "5", "6", "7", "8", "9"},
                  {"Ann Lee, CFO", "2023", "$750,000"}}));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].salary, 1);
  EXPECT_EQ(rows[0].total, 9);
  EXPECT_FALSE(rows[0].bonus);
  EXPECT_FALSE(rows[0].other_compensation);
  EXPECT_EQ(rows[0].position_title, "");
  EXPECT_EQ(rows[1].salary, 750000);
  EXPECT_EQ(rows[1].total, 750000);
}

// The amounts of a row as (salary, bonus, stock, option, non-equity,
// pension, other, total), -1 for an absent one.
std::vector<double> amounts_of(const CompensationRow& row) {
  std::vector<double> out;
  for (const std::optional<double>& v :
       {row.salary, row.bonus, row.stock_awards, row.option_awards, row.non_equity_incentive,
        row.pension_change, row.other_compensation, row.total}) {
    out.push_back(v.value_or(-1));
  }
  return out;
}

TEST(SummaryCompensationTest, NameTitleAndColumnsByHeading) {
  // Tables laid out as filers lay them out: spacer cells, headings over two
  // columns each, the officer's cell spanning three rows with the name and
  // the title in paragraphs of their own, fewer or more than eight columns,
  // headings spread over header rows.
  const std::string cabot_like =
      "<p>Summary Compensation Table</p><table>"
      "<tr><td>Name and Principal Position</td><td>&#160;</td><td colspan=\"2\">Year</td>"
      "<td colspan=\"2\">Salary ($)<sup>(2)</sup></td><td colspan=\"2\">Stock Awards ($)</td>"
      "<td colspan=\"2\">Non-Equity Incentive Plan Compensation ($)</td>"
      "<td colspan=\"2\">All Other Compensation ($)</td><td colspan=\"3\">Total ($)</td></tr>"
      "<tr><td colspan=\"13\"></td></tr>"
      "<tr><td rowspan=\"2\"><p>Sean&#160;D.&#160;Keohane</p>\n<p>President and CEO</p></td>"
      "<td>&#160;</td><td>&#160;</td><td>2023</td><td>&#160;</td><td>1,083,750</td>"
      "<td>&#160;</td><td>3,509,911</td><td>&#160;</td><td>1,045,704</td><td>&#160;</td>"
      "<td>235,251</td><td>&#160;</td><td>5,874,616</td></tr>"
      "<tr><td>&#160;</td><td>&#160;</td><td>2022</td><td>&#160;</td><td>1,035,000</td>"
      "<td>&#160;</td><td>&#8212;</td><td>&#160;</td><td>1,838,657</td><td>&#160;</td>"
      "<td>308,354</td><td>&#160;</td><td>3,182,011</td></tr></table>";
  const std::string spread =
      "<p>Summary Compensation Table</p><table>"
      "<tr><td></td><td></td><td></td><td>Stock</td><td>Option</td>"
      "<td>Non-Equity Incentive Plan</td>"
      "<td>Change in Pension Value</td><td></td></tr>"
      "<tr><td>Name</td><td>Year</td><td>Salary</td><td>Awards</td><td>Awards</td>"
      "<td>Compensation</td><td>and Deferred Earnings</td><td>Total</td></tr>"
      "<tr><td>Jane Doe<br>Chief Executive Officer</td><td>2023</td><td>$500,000</td>"
      "<td>$200,000</td><td>$100,000</td><td>$50,000</td><td>$1,000</td><td>$851,000</td></tr>"
      "<tr><td>Jeff Zhu<sup>(1)</sup><br/>Executive&#160;Vice President, Asia</td><td>2023</td>"
      "<td>$400,000</td><td>$0</td><td>$0</td><td>$10,000</td><td>-</td><td>$410,000</td>"
      "</tr></table>";
  const std::string nine =
      "<p>Summary Compensation Table</p><table>"
      "<tr><th>Name and Principal Position</th><th>Year</th><th>Salary</th><th>Bonus</th>"
      "<th>Stock Awards</th><th>Option Awards</th><th>Non-Equity Incentive Plan Compensation</th>"
      "<th>Change in Pension Value and Nonqualified Deferred Compensation Earnings</th>"
      "<th>Perquisites</th><th>All Other Compensation</th><th>Total</th></tr>"
      "<tr><td>Jos&#233; Ni&#241;o, Chief Financial Officer</td><td>2023</td><td>1</td>"
      "<td>2</td><td>3</td><td>4</td><td>5</td><td>6</td><td>99</td><td>7</td><td>28</td></tr>"
      // A blank cell leaves seven amounts, each still under its heading.
      "<tr><td></td><td>2022</td><td>1</td><td></td><td>3</td><td>4</td><td>5</td><td>6</td>"
      "<td>-</td><td>7</td><td>26</td></tr></table>";
  struct Case {
    std::string name, title, year;
    std::vector<double> amounts;
  };
  struct Table {
    const std::string* html;
    std::vector<Case> rows;
  } tables[] = {
      {&cabot_like,
       {{"Sean D. Keohane", "President and CEO", "2023",
         {1083750, -1, 3509911, -1, 1045704, -1, 235251, 5874616}},
        {"Sean D. Keohane", "President and CEO", "2022",
         {1035000, -1, 0, -1, 1838657, -1, 308354, 3182011}}}},
      {&spread,
       {{"Jane Doe", "Chief Executive Officer", "2023",
         {500000, -1, 200000, 100000, 50000, 1000, -1, 851000}},
        {"Jeff Zhu", "Executive Vice President, Asia", "2023",
         {400000, -1, 0, 0, 10000, 0, -1, 410000}}}},
      {&nine,
       {{"Jos\u00e9 Ni\u00f1o", "Chief Financial Officer", "2023", {1, 2, 3, 4, 5, 6, 7, 28}},
        {"Jos\u00e9 Ni\u00f1o", "Chief Financial Officer", "2022", {1, -1, 3, 4, 5, 6, 7, 26}}}},
  };
  for (const Table& table : tables) {
    auto rows = parse_summary_compensation(*table.html);
    ASSERT_EQ(rows.size(), table.rows.size()) << *table.html;
    for (size_t i = 0; i < rows.size(); ++i) {
      const Case& c = table.rows[i];
      EXPECT_EQ(rows[i].person_name, c.name);
      EXPECT_EQ(rows[i].position_title, c.title) << c.name;
      EXPECT_EQ(rows[i].fiscal_year, c.year) << c.name;
      EXPECT_EQ(amounts_of(rows[i]), c.amounts) << c.name << " " << c.year;
    }
  }
}

TEST(SummaryCompensationTest, NameIsTheFirstLineOfItsCell) {
  struct Case {
    std::string cell;
    std::string name, title;  // name empty: no row
  } cases[] = {
      {"Jane Doe<br>Chief Executive Officer", "Jane Doe", "Chief Executive Officer"},
      {"<p>Jane Doe, CEO</p><p>and Chair</p>", "Jane Doe", "CEO and Chair"},
      {"<div><b>Jane Doe</b></div><div>Chief Executive Officer</div>", "Jane Doe",
       "Chief Executive Officer"},
      {"Jane Doe (1) *<br>CFO", "Jane Doe", "CFO"},
      {"Jane Doe 2<br>CFO", "Jane Doe", "CFO"},  // a marker set in its own superscript
      {"O&#8217;Brien Smith<br>Chief Operating Officer &#8212; Europe", "O\u2019Brien Smith",
       "Chief Operating Officer \u2014 Europe"},
      // The rule on words and digits reads the first line: the title may
      // hold digits and many words.
      {"Ann Lee<br>Executive Vice President of the Americas Region since 2019", "Ann Lee",
       "Executive Vice President of the Americas Region since 2019"},
      // A first line of one word, or of seven words before a comma, names no one.
      {"Madonna<br>Chief Executive Officer", "", ""},
      {"Sean D. Keohane President and Chief Executive Officer", "", ""},
  };
  for (const Case& c : cases) {
    auto rows = parse_summary_compensation(
        compensation_document({{c.cell, "2023", "$1", "$2"}}));
    if (c.name.empty()) {
      EXPECT_THAT(rows, IsEmpty()) << c.cell;
      continue;
    }
    ASSERT_EQ(rows.size(), 1u) << c.cell;
    EXPECT_EQ(rows[0].person_name, c.name) << c.cell;
    EXPECT_EQ(rows[0].position_title, c.title) << c.cell;
  }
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

TEST(SummaryCompensationTest, CabotProxyEveryOfficerAndColumn) {
  std::string doc = testing_support::ReadFixture("sec/def14a-cabot.html");
  auto rows = parse_summary_compensation(doc);
  // Seven amount columns (no bonus); each officer's cell holds the name and
  // the title in two paragraphs and spans the officer's three years. The
  // figures are those of the table; a dash reads 0.
  const std::string kKalksteinTitle =
      "Executive Vice President & President, Reinforcement Materials Segment & Americas "
      "Region, & executive responsible for Digital";
  const std::string kZhuTitle =
      "Executive Vice President and President, Performance Chemicals Segment & Asia Pacific "
      "Region";
  struct Expected {
    std::string name, title, year;
    std::vector<double> amounts;
  } expected[] = {
      {"Sean D. Keohane", "President and CEO", "2023",
       {1083750, -1, 3509911, 1890051, 1045704, 26843, 235251, 7791510}},
      {"Sean D. Keohane", "President and CEO", "2022",
       {1035000, -1, 3087436, 1662485, 1838657, 16097, 308354, 7948029}},
      {"Sean D. Keohane", "President and CEO", "2021",
       {1026250, -1, 3087459, 1662151, 2118852, 12074, 335701, 8242487}},
      {"Erica McLaughlin", "Executive Vice President, CFO, & Head of Corp Strategy", "2023",
       {571069, -1, 812388, 437500, 415303, 41, 119184, 2355485}},
      {"Erica McLaughlin", "Executive Vice President, CFO, & Head of Corp Strategy", "2022",
       {543809, -1, 666201, 358748, 608939, 0, 132266, 2309963}},
      {"Erica McLaughlin", "Executive Vice President, CFO, & Head of Corp Strategy", "2021",
       {518174, -1, 649948, 349921, 678006, 0, 136088, 2332137}},
      {"Karen A. Kalita", "Senior Vice President and General Counsel", "2023",
       {496662, -1, 487417, 262495, 287161, 1040, 95927, 1630702}},
      {"Karen A. Kalita", "Senior Vice President and General Counsel", "2022",
       {453300, -1, 422457, 227495, 422052, 1240, 104139, 1630683}},
      {"Karen A. Kalita", "Senior Vice President and General Counsel", "2021",
       {412499, -1, 406218, 218697, 461189, 1780, 97086, 1597469}},
      {"Hobart C. Kalkstein", kKalksteinTitle, "2023",
       {546818, -1, 682356, 367514, 372067, 7080, 100533, 2076368}},
      {"Hobart C. Kalkstein", kKalksteinTitle, "2022",
       {517603, -1, 601230, 323737, 540316, 5735, 115142, 2103763}},
      {"Hobart C. Kalkstein", kKalksteinTitle, "2021",
       {499772, -1, 584969, 314928, 599204, 7138, 111440, 2117451}},
      {"Jeff Zhu", kZhuTitle, "2023", {546631, -1, 682356, 367514, 267026, 0, 1062763, 2926290}},
      {"Jeff Zhu", kZhuTitle, "2022", {517426, -1, 601230, 323737, 540131, 0, 1046492, 3029016}},
      {"Jeff Zhu", kZhuTitle, "2021", {501762, -1, 584969, 314928, 599000, 0, 958427, 2959086}},
  };
  ASSERT_EQ(rows.size(), std::size(expected));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].person_name, expected[i].name);
    EXPECT_EQ(rows[i].position_title, expected[i].title);
    EXPECT_EQ(rows[i].fiscal_year, expected[i].year);
    EXPECT_EQ(amounts_of(rows[i]), expected[i].amounts)
        << expected[i].name << " " << expected[i].year;
  }
}

}  // namespace
}  // namespace sec::parsers
