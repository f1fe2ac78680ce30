#include "sec/parsers/proxy_governance.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/utf8.h"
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
  EXPECT_EQ(proposals[2].description, "\u2014 Say on Pay");  // decoded once cut out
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
      {"Proposal 1: Report. This stockholder proposal asks for a report.", "", "shareholder"},
      {"Proposal 1: Report. The shareholder proposal follows.", "", "shareholder"},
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

TEST(ProxyGovernanceTest, CabotProxyAsTheRulesReadIt) {
  std::string doc = testing_support::ReadFixture("sec/def14a-cabot.html");

  // The ratio comes from the disclosure; the first "median employee" and
  // "our CEO" have no dollar amount within 400 bytes; the first "pay ratio"
  // is the contents entry, next to the "2024 PROXY STATEMENT" running title.
  auto ratio = parse_pay_ratio(doc);
  ASSERT_TRUE(ratio);
  EXPECT_EQ(ratio->ratio, 136);
  EXPECT_FALSE(ratio->median_employee_comp);
  EXPECT_FALSE(ratio->ceo_total_comp);
  EXPECT_EQ(ratio->fiscal_year, "2024");

  // The first mention of each proposal is its contents entry; the em dash
  // entity is decoded once the description is cut out, and a later contents
  // line names shareholder proposals within the window of proposals 2 to 4.
  auto proposals = parse_proposals(doc);
  ASSERT_EQ(proposals.size(), 4u);
  const char* expected[] = {
      "\u2014 Election of Directors 19 Certain Information Regarding Directors 20 Other "
      "Governance Policies and Prac",
      "\u2014 Advisory Approval of Executive Compensation 71 Proposal 3 \u2014 Approval of the "
      "Cabot Corporation 20",
      "\u2014 Approval of the Cabot Corporation 2024 Non-Employee Director Plan 72 Audit "
      "Committee Matters 75 Audit",
      "\u2014 Ratification of Appointment of Independent Registered Public Accounting Firm 77 "
      "Other Information 78 E",
  };
  for (size_t i = 0; i < proposals.size(); ++i) {
    EXPECT_EQ(proposals[i].proposal_number, std::to_string(i + 1));
    EXPECT_EQ(proposals[i].description, expected[i]);
    EXPECT_EQ(proposals[i].board_recommendation, "");
    EXPECT_EQ(proposals[i].proposal_type, i == 0 ? "company" : "shareholder");
  }

  // The first "audit fees" is the contents entry, with no amount after it.
  EXPECT_FALSE(parse_audit_fees(doc));
}

}  // namespace
}  // namespace sec::parsers
