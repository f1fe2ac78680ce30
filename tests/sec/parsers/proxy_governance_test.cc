#include "sec/parsers/proxy_governance.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/utf8.h"
#include "text/white_space.h"
#include "support/fixtures.h"

namespace sec::parsers {
namespace {

using ::testing::IsEmpty;

TEST(CleanTextTest, OneLineOfText) {
  EXPECT_EQ(clean_text("<p>Audit&nbsp;Fees</p>\n<td>$1,000</td> &amp; &#8212; x>y"),
            "Audit Fees $1,000 & &#8212; x y");
  EXPECT_EQ(clean_text("  "), "");
  EXPECT_TRUE(text::is_valid_utf8(clean_text("a\xFF\xC3")));
}

TEST(DollarAmountInTest, FirstAmountInTheWindow) {
  struct Case {
    std::string text;
    size_t pos, window;
    std::optional<double> amount;
  } cases[] = {
      {"fees were $ 1,234,567.50 in", 0, 100, 1234567.5},
      {"fees $65,432", 0, 400, 65432},
      {"no dollars here", 0, 100, std::nullopt},
      {"fees $abc", 0, 100, std::nullopt},
      {"fees $1.2.3", 0, 100, std::nullopt},
      {"fees $1,234", 0, 6, std::nullopt},  // the '$' lies outside the window
      {"fees $1,234", 0, 8, 1},             // the window cuts the figure
      {"x $5", 99, 10, std::nullopt},       // a start past the end
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dollar_amount_in(c.text, c.pos, c.window), c.amount) << c.text;
  }
}

TEST(FindYearTest, LargestYearOfItsOwn) {
  EXPECT_EQ(find_year("fiscal 2022 and 2023", 0, 100), "2023");
  EXPECT_EQ(find_year("in 2009 and 2100", 0, 100), std::nullopt);
  EXPECT_EQ(find_year("id 120231 and 20235", 0, 100), std::nullopt);  // touched by digits
  EXPECT_EQ(find_year("x12023", 2, 4), "2023");  // the window's edge counts as a non-digit
  EXPECT_EQ(find_year("202", 0, 100), std::nullopt);
  EXPECT_EQ(find_year("2023", 0, 3), std::nullopt);
}

TEST(PayRatioTest, RatioCases) {
  struct Case {
    std::string text;
    std::optional<double> ratio;
  } cases[] = {
      {"The ratio of CEO pay to median employee pay was 245 to 1.", 245},
      {"Our pay ratio is 1,234:1 this year.", 1234},
      {"the pay ratio is 52-to-1.", 52},
      {"pay ratio: 1 to 1 and later the ratio was 80:1", 80},
      {"pay ratio in 2023 to 1 other; ratio 77 to 1", 77},
      {"the pay ratio was 245 : 1 as computed", std::nullopt},
  };
  for (const Case& c : cases) {
    auto ratio = parse_pay_ratio("<p>" + c.text + "</p>");
    if (!c.ratio) {
      EXPECT_FALSE(ratio) << c.text;
      continue;
    }
    ASSERT_TRUE(ratio) << c.text;
    EXPECT_EQ(ratio->ratio, c.ratio) << c.text;
  }
}

TEST(PayRatioTest, AmountsAndYear) {
  auto ratio = parse_pay_ratio(
      "<p>CEO Pay Ratio for 2022 and 2023.</p><p>The annual total compensation of our CEO was "
      "$5,000,000 and of the median employee was $65,432; the ratio was 76 to 1.</p>");
  ASSERT_TRUE(ratio);
  EXPECT_EQ(ratio->ratio, 76);
  EXPECT_EQ(ratio->median_employee_comp, 65432);
  EXPECT_EQ(ratio->ceo_total_comp, 5000000);
  EXPECT_EQ(ratio->fiscal_year, "2023");
}

TEST(PayRatioTest, NoDisclosure) {
  EXPECT_FALSE(parse_pay_ratio("<p>A ratio of 5 to 1 of something else.</p>"));
  // A CEO amount alone makes no record.
  EXPECT_FALSE(parse_pay_ratio("<p>pay ratio: our CEO earned $5,000,000.</p>"));
}

TEST(ProposalsTest, NumbersDescriptionsAndLimits) {
  auto proposals = parse_proposals(
      "<p>Proposal 1: Election of Directors.</p>"
      "<p>PROPOSAL Two: Ratification of the Appointment of the auditor.</p>" +
      std::string(160, 'x') +  // no digit 2 within the number window
      "<p>Proposal No. 3 Approval of a plan.</p>"
      "<p>Proposal 21 Something big.</p><p>Proposal 0 Nothing.</p>"
      "<p>Proposal 1: Election again.</p>"
      "<p>Proposal 4: Go.</p>"  // description too short; the number stays free
      "<p>Proposal #4 &#8212; Say on Pay.</p>"
      "<p>proposal " + std::string("\xE2\x80\x94") + " 5) " + std::string(150, 'w') + "</p>");
  ASSERT_EQ(proposals.size(), 4u);
  EXPECT_EQ(proposals[0].proposal_number, "1");
  EXPECT_EQ(proposals[0].description, "Election of Directors");
  EXPECT_EQ(proposals[0].proposal_type, "company");
  EXPECT_EQ(proposals[1].proposal_number, "2");
  EXPECT_EQ(proposals[1].description, "Two: Ratification of the Appointment of the auditor");
  EXPECT_EQ(proposals[2].proposal_number, "4");
  EXPECT_EQ(proposals[2].description, "Say on Pay");  // the dash decoded, then skipped
  EXPECT_EQ(proposals[3].proposal_number, "5");
  EXPECT_EQ(proposals[3].description, std::string(110, 'w'));
}

TEST(ProposalsTest, AtMostTwenty) {
  std::string doc;
  for (int i = 1; i <= 20; ++i) doc += "<p>Proposal " + std::to_string(i) + ": Item number x.</p>";
  doc += "<p>Proposal one: Again a title.</p>";
  auto proposals = parse_proposals(doc + doc);
  ASSERT_EQ(proposals.size(), 20u);
  EXPECT_EQ(proposals[19].proposal_number, "20");
}

TEST(ProposalsTest, RecommendationAndType) {
  struct Case {
    std::string text;
    std::string recommendation;
    std::string type;
  } cases[] = {
      {"Proposal 1: Election. The Board recommends a vote FOR each nominee.", "FOR", "company"},
      {"Proposal 1: Report. The Board recommends a vote AGAINST this proposal.", "AGAINST",
       "company"},
      {"Proposal 1: Report. The Board recommends you vote against it.", "AGAINST", "company"},
      // Only the heading or the recommendation says whose proposal it is.
      {"Proposal 1: Report. This stockholder proposal asks for a report.", "", "company"},
      {"Proposal 1: Stockholder Proposal on a Report. The Board recommends a vote AGAINST.",
       "AGAINST", "shareholder"},
      {"Proposal 1: Report. The Board recommends a vote AGAINST this shareholder proposal.",
       "AGAINST", "shareholder"},
      {"Proposal 1: Report. The Board recommends a vote &#8220;FOR&#8221; the plan.", "FOR",
       "company"},
      {"Proposal 1: Plan. The Board of Directors recommends voting for it.", "FOR", "company"},
      // A recommendation that names no vote decides nothing.
      {"Proposal 1: Plan. The Committee recommends changes for the plan.", "", "company"},
      // The sentence after "recommends that" decides.
      {"Proposal 1: Report. The Board recommends that shareholders vote against.", "AGAINST",
       "company"},
      {"Proposal 1: Election. The Board recommends that you vote for all nominees.", "FOR",
       "company"},
      {"Proposal 1: Plan. The Board recommends that you vote for it. Vote against is wrong.",
       "FOR", "company"},
      {"Proposal 1: Plan. The Board unanimously recommends that you vote therefore against it.",
       "AGAINST", "company"},
  };
  for (const Case& c : cases) {
    auto proposals = parse_proposals("<p>" + c.text + "</p>");
    ASSERT_EQ(proposals.size(), 1u) << c.text;
    EXPECT_EQ(proposals[0].board_recommendation, c.recommendation) << c.text;
    EXPECT_EQ(proposals[0].proposal_type, c.type) << c.text;
  }
}

TEST(ProposalsTest, LaterProposalDoesNotDecideAnEarlierOne) {
  auto proposals = parse_proposals(
      "<p>Proposal 1: Election of Directors.</p>"
      "<p>Proposal 2: Shareholder Report. The Board recommends a vote AGAINST this proposal.</p>");
  ASSERT_EQ(proposals.size(), 2u);
  EXPECT_EQ(proposals[0].board_recommendation, "");
  EXPECT_EQ(proposals[1].board_recommendation, "AGAINST");
  // A mention of the same proposal again does not end its window.
  proposals = parse_proposals(
      "<p>Proposal 1: Election of Directors. More on proposal 1 below. The Board recommends a "
      "vote FOR.</p>");
  ASSERT_EQ(proposals.size(), 1u);
  EXPECT_EQ(proposals[0].board_recommendation, "FOR");
}

TEST(AuditFeesTest, FeesAuditorAndYear) {
  auto fees = parse_audit_fees(
      "<p>Fees for fiscal 2022 and 2023 billed by Ernst &amp; Young LLP; KPMG was not engaged.</p>"
      "<table><tr><td>Audit Fees</td><td>$1,234,567</td></tr>"
      "<tr><td>Audit-Related Fees</td><td>$74,600</td></tr>"
      "<tr><td>Tax Fees</td><td>$38,000</td></tr>"
      "<tr><td>All Other Fees</td><td>$2,000</td></tr></table>"
      "<p>Other fees: $9 spent elsewhere.</p>");
  ASSERT_TRUE(fees);
  EXPECT_EQ(fees->audit_fees, 1234567);
  EXPECT_EQ(fees->audit_related_fees, 74600);
  EXPECT_EQ(fees->tax_fees, 38000);
  EXPECT_EQ(fees->other_fees, 2000);
  EXPECT_EQ(fees->auditor_name, "Ernst & Young");
  EXPECT_EQ(fees->fiscal_year, "2023");
}

TEST(AuditFeesTest, GateAndAuditorOrder) {
  EXPECT_FALSE(parse_audit_fees("<p>Audit Fees $45,000</p>"));
  EXPECT_FALSE(parse_audit_fees("<p>Audit Fees were paid.</p>"));
  EXPECT_FALSE(parse_audit_fees("<p>No fees at all.</p>"));
  auto fees = parse_audit_fees("<p>Audit Fees $60,000 Deloitte &amp; Touche LLP</p>");
  ASSERT_TRUE(fees);
  EXPECT_EQ(fees->auditor_name, "Deloitte & Touche");
  EXPECT_EQ(fees->fiscal_year, "");
  EXPECT_FALSE(fees->tax_fees);
  fees = parse_audit_fees("<p>Audit related fees $1 Audit Fees $60,000 Other Fees $3</p>");
  ASSERT_TRUE(fees);
  EXPECT_EQ(fees->audit_related_fees, 1);
  EXPECT_EQ(fees->other_fees, 3);
}

// `got` holds what `want` holds, field by field.
void expect_pay_ratio(const std::optional<PayRatio>& got, const PayRatio& want) {
  ASSERT_TRUE(got);
  EXPECT_EQ(got->ratio, want.ratio);
  EXPECT_EQ(got->ceo_total_comp, want.ceo_total_comp);
  EXPECT_EQ(got->median_employee_comp, want.median_employee_comp);
  EXPECT_EQ(got->fiscal_year, want.fiscal_year);
}

void expect_audit_fees(const std::optional<AuditFees>& got, const AuditFees& want) {
  ASSERT_TRUE(got);
  EXPECT_EQ(got->audit_fees, want.audit_fees);
  EXPECT_EQ(got->audit_related_fees, want.audit_related_fees);
  EXPECT_EQ(got->tax_fees, want.tax_fees);
  EXPECT_EQ(got->other_fees, want.other_fees);
  EXPECT_EQ(got->fiscal_year, want.fiscal_year);
  EXPECT_EQ(got->auditor_name, want.auditor_name);
}

void expect_proposals(const std::vector<Proposal>& got, const std::vector<Proposal>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].proposal_number, want[i].proposal_number);
    EXPECT_EQ(got[i].description, want[i].description);
    EXPECT_EQ(got[i].board_recommendation, want[i].board_recommendation);
    EXPECT_EQ(got[i].proposal_type, want[i].proposal_type);
  }
}

// A proxy statement cut to the parts the three parsers read, laid out as
// filers lay them out: a table of contents, the notice's list of proposals,
// the voting standards with run-in headings, then the body.
std::string governance_statement() {
  return "<table>"
         "<tr><td><a href=\"#p1\">Proposal 1 &#8212; Election of Directors</a></td><td>19</td></tr>"
         "<tr><td>CEO Pay Ratio</td><td>66</td></tr>"
         "<tr><td>Proposal 2 &#8212; Advisory Approval of Executive Compensation</td>"
         "<td>71</td></tr>"
         "<tr><td>Audit Fees</td><td>76</td></tr>"
         "<tr><td>Proposal 3 &#8212; Stockholder Proposal on Simple Majority Vote</td>"
         "<td>77</td></tr></table>"
         "<p>2025 PROXY STATEMENT</p>"
         "<table><tr><td>&#8226;</td><td><p>Proposal 1: Election of Jane A. Doe and John B. Roe "
         "(<i>see page 19</i>);</p></td></tr>"
         "<tr><td>&#8226;</td><td><p>Proposal 2: Advisory approval of our executive "
         "compensation (<i>see page 71</i>);</p></td></tr></table>"
         "<p><i>Proposal 1 &#8212; Election of Directors</i>. A nominee is elected by a majority "
         "of the votes cast.</p>"
         "<p id=\"p1\">Proposal 1&#160;&#8212;&#160;Election of Directors </p>"
         "<p>Our Board has nine members." + std::string(900, ' ') + "</p>"
         "<p>Recommendation</p><p>The Board of Directors recommends that you vote &#8220; FOR "
         "&#8221; the election of each nominee.</p>"
         "<p>CEO Pay Ratio</p><p>The median employee&#8217;s annual total compensation is the "
         "amount reported for fiscal 2023. The annual total compensation of our CEO is the amount "
         "in the Summary Compensation Table on page 53. For fiscal 2023, our CEO&#8217;s annual "
         "total compensation was $7,791,510 and the median of the annual total compensation of all "
         "employees (excluding our CEO) was $57,350. Based on this information, our pay ratio is "
         "approximately 136 to 1.</p>"
         "<p>PROPOSAL 2</p><p>ADVISORY APPROVAL OF EXECUTIVE COMPENSATION</p>"
         "<p>The Board believes that the compensation is appropriate and recommends a vote "
         "&#8220;FOR&#8221; the approval of the compensation of our named executive officers.</p>"
         "<p>We appoint the auditor for fiscal 2025.</p><p>Audit Fees</p>"
         "<p>Fees for services rendered by Deloitte &amp; Touche LLP for fiscal 2024 and 2023 "
         "were as follows:</p>"
         "<table><tr><td></td><td>Fiscal 2024</td><td>Fiscal 2023</td></tr>"
         "<tr><td>Audit Fees</td><td>$ 4,775,800</td><td>$ 5,121,000</td></tr>"
         "<tr><td>Audit-Related Fees</td><td>$ 74,600</td><td>$ 170,600</td></tr>"
         "<tr><td>Tax Fees</td><td>$ 38,000</td><td>$ 0</td></tr>"
         "<tr><td>All Other Fees</td><td>$ 2,000</td><td>$ 2,000</td></tr></table>"
         "<p>Other fees include subscriptions of $9.</p>"
         "<p>Proposal 3 &#8212; Stockholder Proposal on Simple Majority Vote</p>"
         "<p>Ms. Lee, an independent director, was a partner of KPMG LLP until 2010.</p>"
         "<p>The Board recommends a vote AGAINST this proposal.</p>"
         "<p>Deloitte &amp; Touche LLP will attend the meeting.</p>";
}

TEST(ProxyGovernanceTest, BodyNotContents) {
  std::string doc = governance_statement();

  // The ratio's sentences give both amounts and the year; the contents
  // entry and the running title's year are passed over.
  expect_pay_ratio(parse_pay_ratio(doc), {7791510, 57350, 136, "2023"});

  // Each proposal from its heading in the body, whether the title shares
  // its line or stands on the next; the recommendation from its own section,
  // however far below.
  expect_proposals(parse_proposals(doc),
                   {{"1", "Election of Directors", "FOR", "company"},
                    {"2", "ADVISORY APPROVAL OF EXECUTIVE COMPENSATION", "FOR", "company"},
                    {"3", "Stockholder Proposal on Simple Majority Vote", "AGAINST",
                     "shareholder"}});

  // The fees of the table below the body's "Audit Fees"; the year that heads
  // its first column; the auditor the statement keeps naming, not the firm
  // in a director's career.
  expect_audit_fees(parse_audit_fees(doc),
                    {4775800, 74600, 38000, 2000, "2024", "Deloitte & Touche"});
}

TEST(ProposalsTest, HeadingsOverMentions) {
  struct Case {
    std::string doc;
    std::string description;
  } cases[] = {
      // A list item ending in ';' or naming a page is no heading.
      {"<p>Proposal 1: Election of directors (see page 19);</p>"
       "<p>Proposal 1 &#8211; Election of Directors</p>",
       "Election of Directors"},
      // Without a heading, the first mention stands.
      {"<p>Proposal 1: Election of Directors. The nominees are listed.</p>"
       "<p>If Proposal 1 is approved, the term begins.</p>",
       "Election of Directors"},
      // A contents line in a paragraph, the page after leaders.
      {"<p>Proposal 1 &#8212; Election of Directors ........ 19</p>"
       "<p>Proposal 1 &#8212; Election of Nominees</p>",
       "Election of Nominees"},
      {"<p>PROPOSAL 1</p><p>Election of Directors 19</p><p>PROPOSAL 1</p>"
       "<p>ELECTION OF DIRECTORS</p>",
       "ELECTION OF DIRECTORS"},
  };
  for (const Case& c : cases) {
    auto proposals = parse_proposals(c.doc);
    ASSERT_EQ(proposals.size(), 1u) << c.doc;
    EXPECT_EQ(proposals[0].description, c.description) << c.doc;
  }
}

TEST(PayRatioTest, SentencesAroundTheRatio) {
  struct Case {
    std::string text;
    std::optional<double> ceo, median;
    std::string year;
  } cases[] = {
      // Amounts after the ratio, and a median named without "median employee";
      // what the CEO "earned" is no total compensation.
      {"Our 2023 pay ratio is 245 to 1. Our median employee earned $65,432 and our CEO earned "
       "$16,030,840.",
       std::nullopt, 65432, "2023"},
      {"Our 2023 pay ratio is 245 to 1. Our median employee earned $65,432 and our CEO's total "
       "compensation was $16,030,840.",
       16030840, 65432, "2023"},
      // A paragraph without a sentence end between the label and its amount.
      {"CEO Pay Ratio 2022 Annual total compensation of the Chief Executive Officer $ 5,000,000 "
       "Median of the annual total compensation of all employees $ 50,000 Ratio 100:1",
       5000000, 50000, "2022"},
      // "Mr. Smith" ends no sentence.
      {"For 2024, the compensation of our CEO, Mr. Smith, was $3,000,000 and that of the median "
       "employee was $60,000. The ratio is 50 to 1.",
       3000000, 60000, "2024"},
  };
  for (const Case& c : cases) {
    auto ratio = parse_pay_ratio("<p>" + c.text + "</p>");
    ASSERT_TRUE(ratio) << c.text;
    EXPECT_EQ(ratio->ceo_total_comp, c.ceo) << c.text;
    EXPECT_EQ(ratio->median_employee_comp, c.median) << c.text;
    EXPECT_EQ(ratio->fiscal_year, c.year) << c.text;
  }
}

TEST(PayRatioTest, AmountsGoToTheirRoles) {
  struct Case {
    std::string doc;
    std::optional<double> ceo, median;
  } cases[] = {
      // A salary in the compensation table above the section is no total.
      {"<table><tr><td>Name and Principal Position</td><td>Year</td><td>Salary</td></tr>"
       "<tr><td>Jane Doe, Chairman and Chief Executive Officer</td><td>2023</td>"
       "<td>$ 950,000</td></tr></table><p>CEO Pay Ratio</p><p>For 2023, the annual total "
       "compensation of our CEO was $8,412,300 and the annual total compensation of our median "
       "employee was $62,000. Our pay ratio is 136 to 1.</p>",
       8412300, 62000},
      // A CEO named only to be left out speaks of the median's pay.
      {"<p>The median of the annual total compensation of all employees (other than our CEO) "
       "was $57,350, and the annual total compensation of our CEO was $7,791,510. Our pay ratio "
       "is 136 to 1.</p>",
       7791510, 57350},
      // A sentence that gives its amounts "respectively" gives neither role one.
      {"<p>The annual total compensation of our CEO and of our median employee was $8,412,300 "
       "and $62,000, respectively, a pay ratio of 136 to 1.</p>",
       std::nullopt, std::nullopt},
      // A pay-ratio table: no cell is the CEO's total; the median's row holds its own.
      {"<p>The pay ratio is shown below.</p><table>"
       "<tr><td>Annual total compensation of our CEO</td><td>$</td><td>5,000,000</td></tr>"
       "<tr><td>Annual total compensation of our median employee</td><td>$</td>"
       "<td>50,000</td></tr><tr><td>Pay ratio</td><td>100:1</td></tr></table>",
       std::nullopt, 50000},
      // A row without an amount never takes the next row's.
      {"<p>The pay ratio is 100 to 1.</p><table><tr><td>Median employee</td><td>&#8212;</td>"
       "</tr><tr><td>Other</td><td>$ 50,000</td></tr></table>",
       std::nullopt, std::nullopt},
      // A sentence stops where a table starts.
      {"<p>The pay ratio is 100 to 1. The total compensation of our CEO was as follows:</p>"
       "<table><tr><td>Total</td><td>$ 5,000,000</td></tr></table>",
       std::nullopt, std::nullopt},
      // Without a ratio, the first mentions of the median employee and the CEO.
      {"<p>Pay ratio. The annual total compensation of our CEO was $5,000,000. The median "
       "employee was paid $50,000.</p>",
       5000000, 50000},
      // An amount belongs to the role named last before it; a CEO left out of
      // the median names no role.
      {"<p>Our pay ratio is 136 to 1. The median of the annual total compensation of all "
       "employees other than our CEO was $64,230, and the annual total compensation of our CEO "
       "was $9,876,543.</p>",
       9876543, 64230},
      {"<p>Our pay ratio is 136 to 1. The median of the annual total compensation of all "
       "employees, except for our Chief Executive Officer, was $64,230. The annual total "
       "compensation of our CEO was $9,876,543.</p>",
       9876543, 64230},
      {"<p>Our pay ratio is 136 to 1. The ratio of our CEO's annual total compensation to the "
       "annual total compensation of our median employee of $62,000 is shown above.</p>",
       std::nullopt, 62000},
      // "Other than" further before the CEO leaves no one out.
      {"<p>Our pay ratio is 136 to 1. Other than as noted, the annual total compensation of our "
       "CEO was $9,876,543.</p>",
       9876543, std::nullopt},
      // Each role takes its first amount.
      {"<p>Our pay ratio is 136 to 1. Our median employee's total compensation was $60,000 for "
       "2023 and $58,000 for 2022.</p>",
       std::nullopt, 60000},
  };
  for (const Case& c : cases) {
    auto ratio = parse_pay_ratio(c.doc);
    ASSERT_TRUE(ratio) << c.doc;
    EXPECT_EQ(ratio->ceo_total_comp, c.ceo) << c.doc;
    EXPECT_EQ(ratio->median_employee_comp, c.median) << c.doc;
  }
}

TEST(AuditFeesTest, TableValueStaysInItsRow) {
  struct Case {
    std::string rows;  // after an audit-fee row of $1,000,000
    std::optional<double> related, tax, other;
  } cases[] = {
      // A figure without "$" is read when above zero; a bare 0 is no fee.
      {"<tr><td>Audit-Related Fees</td><td>0</td></tr><tr><td>Tax Fees</td><td>41,500</td></tr>"
       "<tr><td>All Other Fees</td><td>$</td><td>2,250</td></tr>",
       std::nullopt, 41500, 2250},
      // A row without an amount, or with a dash, gives none.
      {"<tr><td>Audit-Related Fees</td></tr><tr><td>Tax Fees</td><td>$</td><td>&#8212;</td></tr>"
       "<tr><td>All Other Fees</td><td>&#8211;</td><td>$ 9,000</td></tr>",
       std::nullopt, std::nullopt, std::nullopt},
      // Footnote markers are passed over; "$ 0" is an amount; the first column counts.
      {"<tr><td>Audit-Related Fees (1)</td><td>$ 74,600</td></tr>"
       "<tr><td>Tax Fees</td><td>(2)</td><td>12,500(3)</td><td>$ 3,000</td></tr>"
       "<tr><td>All Other Fees</td><td>$ 0</td><td>$ 2,000</td></tr>",
       74600, 12500, 0},
      // The label's own cell gives an amount with "$" only.
      {"<tr><td>Audit-Related Fees: $5,500</td></tr><tr><td>Tax Fees 2023</td></tr>"
       "<tr><td>All Other Fees</td><td>$ 1,000</td></tr>",
       5500, std::nullopt, 1000},
      // The layout of a real statement: padding cells and "$" in its own cell.
      {"<tr><td><p>Audit-Related Fees</p></td><td>&#160;&#160;</td><td></td><td>0</td>"
       "<td>&#160;</td></tr><tr><td><p>Tax Fees</p></td><td>&#160;&#160;</td><td></td>"
       "<td align=\"right\">41,500</td><td>&#160;</td></tr><tr><td><p>All Other Fees</p></td>"
       "<td>&#160;&#160;</td><td>$</td><td align=\"right\">2,250&#160;&#160;</td><td>&#160;</td>"
       "</tr>",
       std::nullopt, 41500, 2250},
  };
  for (const Case& c : cases) {
    std::string doc = "<table><tr><td>Audit Fees</td><td>$</td><td>1,000,000</td></tr>" + c.rows +
                      "</table><p>Tax fees were $77 in 2020.</p>";
    auto fees = parse_audit_fees(doc);
    ASSERT_TRUE(fees) << c.rows;
    EXPECT_EQ(fees->audit_fees, 1000000) << c.rows;
    EXPECT_EQ(fees->audit_related_fees, c.related) << c.rows;
    EXPECT_EQ(fees->tax_fees, c.tax) << c.rows;
    EXPECT_EQ(fees->other_fees, c.other) << c.rows;
  }
  // The audit fees themselves: a row without an amount gives no record;
  // prose reads its 160 bytes as before.
  EXPECT_FALSE(parse_audit_fees("<table><tr><td>Audit Fees</td></tr>"
                                "<tr><td>Total</td><td>$ 100,000</td></tr></table>"));
  EXPECT_FALSE(parse_audit_fees("<table><tr><td>Audit Fees</td><td>0</td></tr>"
                                "<tr><td>Total</td><td>$ 100,000</td></tr></table>"));
  auto fees = parse_audit_fees("<table><tr><td>Audit Fees</td><td>95,000</td></tr></table>");
  ASSERT_TRUE(fees);
  EXPECT_EQ(fees->audit_fees, 95000);
  fees = parse_audit_fees("<p>Audit Fees</p><table><tr><td>Fiscal 2023</td></tr>"
                          "<tr><td>Total</td><td>$ 100,000</td></tr></table>");
  ASSERT_TRUE(fees);
  EXPECT_EQ(fees->audit_fees, 100000);
}

// The rows as ranges of the cleaned text: a row whose end tag is left out
// ends where the next starts, and a table nested in a row ends that row.
TEST(ProxyTextTest, RowsOfTheCleanedText) {
  ProxyText doc = proxy_text(
      "<p>Intro</p><table><tr><td>A</td><td>$ 1</td></tr><TR><td>B</td><tr><td>C</td></tr>"
      "<tr><td><table><tr><td>D</td></tr></table></td></tr></table><p>End</p>");
  std::vector<std::string> rows;
  for (const ByteRange& row : doc.rows) {
    std::string_view cells = std::string_view(doc.text).substr(row.begin, row.end - row.begin);
    rows.emplace_back(text::trim(cells));
  }
  EXPECT_THAT(rows, ::testing::ElementsAre("A $ 1", "B", "C", "", "D"));
}

TEST(ProxyGovernanceTest, CabotProxy) {
  std::string doc = testing_support::ReadFixture("sec/def14a-cabot.html");

  // "For fiscal 2023, our CEO's annual total compensation was $7,791,510 and
  // the median of the annual total compensation of all employees of Cabot
  // (excluding our CEO) was $57,350. Based on this information, our pay
  // ratio is approximately 136 to 1."
  expect_pay_ratio(parse_pay_ratio(doc), {7791510, 57350, 136, "2023"});

  // The body's headings, past the contents, the notice's list and the run-in
  // headings of the voting standards; each section's "recommends ... vote
  // FOR" sentence.
  expect_proposals(
      parse_proposals(doc),
      {{"1", "Election of Directors", "FOR", "company"},
       {"2", "Advisory Approval of Executive Compensation", "FOR", "company"},
       {"3", "Approval of the Cabot Corporation 2024 Non-Employee Director Plan", "FOR",
        "company"},
       {"4", "Ratification of Appointment of Independent Registered Public Accounting Firm",
        "FOR", "company"}});

  // "Fiscal 2023 Fiscal 2022 Audit Fees $ 4,775,800 $ 5,121,000 Audit-Related
  // Fees $ 74,600 ... Tax Fees $ 38,000 ... All Other Fees $ 2,000"; the
  // auditor is Deloitte & Touche, a director's former firm named once is not.
  expect_audit_fees(parse_audit_fees(doc),
                    {4775800, 74600, 38000, 2000, "2023", "Deloitte & Touche"});
}

}  // namespace
}  // namespace sec::parsers
