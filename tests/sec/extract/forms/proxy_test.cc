/*
 * Drives the proxy extraction step end to end through a scratch work directory. Each test
 * registers documents with a CIK, an accession number, a name, text and a form type, runs
 * extract_proxy, and reads the output tables back as rows keyed by column. The checks fix how ids
 * are built from the dashed accession and row position, how amounts and percents are normalised,
 * and how a compensation-table name is matched to an ownership-table holder. They also fix how
 * FormStats counts files read, parse errors and rows written.
 */
#include "sec/extract/forms/proxy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sec/extract/steps.h"
#include "support/extract_workdir.h"

namespace sec::extract {
namespace {

using testing_support::ExtractWorkdir;
using testing_support::TableRow;

// A proxy statement with an ownership table, a compensation table, a pay
// ratio, audit fees and a related-person transaction.
std::string proxy_statement() {
  // Each ownership line packs name, share count and percent into one cell. The asterisk percent
  // and the group line cover blank and non-person holders, the $0 salary covers a zero amount, and
  // the closing paragraph sits after an Item 13 heading so the related-person parser sees it.
  return "<p>Security Ownership of Certain Beneficial Owners and Management</p>"
         "<table><tr><td>Jane Q. Doe 1,234,567 5.2%</td></tr>"
         "<tr><td>Example Widgets, Inc. 5,000,000 10%</td></tr>"
         "<tr><td>Richard Q. Roe 2,000 *</td></tr>"
         "<tr><td>All directors and executive officers as a group 9,000,000 12.5%</td></tr>"
         "</table><p>Executive Compensation</p>"
         "<p>Summary Compensation Table</p><table>"
         "<tr><td>Name and Principal Position</td><td>Year</td><td>Salary ($)</td>"
         "<td>Total ($)</td></tr>"
         "<tr><td>JANE Q DOE, Chief Executive Officer</td><td>2023</td><td>$0</td>"
         "<td>$3,825,000.50</td></tr></table>"
         "<p>The ratio of CEO pay to median employee pay was 245 to 1.</p>"
         "<table><tr><td>Audit Fees</td><td>$1,234,567</td></tr>"
         "<tr><td>Tax Fees</td><td>$38,000</td></tr></table>"
         "<p>Item 13. Certain Relationships.</p>"
         "<p>Mr. Lee, a director, was paid $120,000 in fees during 2021.</p>";
}

TEST(ProxyTest, RowsOfEveryKind) {
  ExtractWorkdir dir;
  // The padded CIK and the 18-digit accession come back as issuer_cik 12345 and as the dashed
  // 0000012345-24-000067 that prefixes every id below.
  dir.add_document("0000012345", "000001234524000067", "proxy.htm", proxy_statement(), "DEF 14A");
  FormStats stats = dir.run_step(extract_proxy);
  EXPECT_EQ(stats.files_read, 1u);
  EXPECT_EQ(stats.parse_errors, 0u);

  std::vector<TableRow> holdings = dir.rows("holding");
  ASSERT_EQ(holdings.size(), 4u);
  // Holding ids append the ownership line's position to the dashed accession, so the first line
  // gets suffix -0.
  EXPECT_EQ(holdings[0]["holding_nid"], "0000012345-24-000067-0");
  // Person ids are p- plus the lowercased name with punctuation dropped and spaces hyphenated:
  // Jane Q. Doe becomes p-jane-q-doe.
  EXPECT_EQ(holdings[0]["person_nid"], "p-jane-q-doe");
  EXPECT_EQ(holdings[0]["issuer_cik"], "12345");
  EXPECT_EQ(holdings[0]["security_title"], "Common Stock");
  EXPECT_EQ(holdings[0]["shares"], "1234567");
  // Commas and the percent sign are stripped, so 1,234,567 and 5.2% become 1234567 and 5.2, and
  // 10% becomes plain 10.
  EXPECT_EQ(holdings[0]["percent_of_class"], "5.2");
  EXPECT_EQ(holdings[0]["is_derivative"], "0");
  EXPECT_EQ(holdings[0]["source_page"], "1");
  EXPECT_EQ(holdings[0]["source_paragraph"], "1");
  EXPECT_EQ(holdings[0]["source_lot"], "");
  EXPECT_EQ(holdings[1]["percent_of_class"], "10");
  EXPECT_EQ(holdings[1]["source_paragraph"], "2");
  // An asterisk in the percent position yields an empty percent rather than a number.
  EXPECT_EQ(holdings[2]["percent_of_class"], "");
  EXPECT_EQ(holdings[3]["person_nid"], "p-all-directors-and-executive-officers-as-a-group");
  EXPECT_EQ(holdings[3]["percent_of_class"], "12.5");

  // Roles for directors and officers only; the entity and the group have none.
  std::vector<TableRow> roles = dir.rows("role");
  ASSERT_EQ(roles.size(), 2u);
  EXPECT_EQ(roles[0]["role_nid"], "0000012345-24-000067-0-p-jane-q-doe-role");
  EXPECT_EQ(roles[0]["role_type"], "director_or_officer");
  EXPECT_EQ(roles[0]["source_page"], "1");
  EXPECT_EQ(roles[1]["role_nid"], "0000012345-24-000067-2-p-richard-q-roe-role");

  // JANE Q DOE of the compensation table is the holder Jane Q. Doe.
  std::vector<TableRow> people = dir.rows("person");
  // One person per holding, entity and group included; the compensation row for JANE Q DOE
  // resolves to the existing id and adds no fifth person.
  ASSERT_EQ(people.size(), 4u);
  EXPECT_EQ(
      people[0],
      (TableRow{{"person_nid", "p-jane-q-doe"}, {"display_name", "Jane Q. Doe"}, {"cik", ""}}));

  std::vector<TableRow> pay = dir.rows("compensation");
  ASSERT_EQ(pay.size(), 1u);
  EXPECT_EQ(pay[0]["compensation_nid"], "0000012345-24-000067-comp-0");
  // person_name keeps the compensation table's spelling, while person_nid carries the matched
  // holder's id.
  EXPECT_EQ(pay[0]["person_name"], "JANE Q DOE");
  EXPECT_EQ(pay[0]["person_nid"], "p-jane-q-doe");
  EXPECT_EQ(pay[0]["position_title"], "Chief Executive Officer");
  EXPECT_EQ(pay[0]["fiscal_year"], "2023");
  // A $0 salary is written as empty; $3,825,000.50 loses its comma and trailing zero to become
  // 3825000.5.
  EXPECT_EQ(pay[0]["salary"], "");
  EXPECT_EQ(pay[0]["total"], "3825000.5");
  // Compensation rows carry no source page, unlike holdings.
  EXPECT_EQ(pay[0]["source_page"], "");

  std::vector<TableRow> ratio = dir.rows("ceo_pay_ratio");
  ASSERT_EQ(ratio.size(), 1u);
  EXPECT_EQ(ratio[0]["ceo_pay_ratio_nid"], "0000012345-24-000067-payratio");
  // Only the left side of 245 to 1 is stored.
  EXPECT_EQ(ratio[0]["ratio"], "245");

  std::vector<TableRow> fees = dir.rows("audit_fees");
  ASSERT_EQ(fees.size(), 1u);
  EXPECT_EQ(fees[0]["audit_fees_nid"], "0000012345-24-000067-auditfees");
  EXPECT_EQ(fees[0]["audit_fees"], "1234567");
  EXPECT_EQ(fees[0]["tax_fees"], "38000");

  std::vector<TableRow> related = dir.rows("related_party_transaction");
  ASSERT_EQ(related.size(), 1u);
  EXPECT_EQ(related[0]["rpt_nid"], "0000012345-24-000067-rpt-0");
  // $120,000 becomes 120000; the relationship comes from a director, and the year from during
  // 2021.
  EXPECT_EQ(related[0]["amount_usd"], "120000");
  EXPECT_EQ(related[0]["relationship"], "director");
  EXPECT_EQ(related[0]["year"], "2021");

  // Four holdings, two roles, one compensation row, the ratio, the fees and
  // one transaction.
  EXPECT_EQ(stats.rows_written, 10u);
  // proposal is empty for this statement, so only the other tables are checked here. The URL uses
  // the unpadded CIK, the undashed accession and the document name.
  for (const char* table : {"holding", "compensation", "ceo_pay_ratio", "proposal"}) {
    for (const TableRow& row : dir.rows(table)) {
      EXPECT_EQ(row.at("source_form"), "DEF 14A");
      EXPECT_EQ(row.at("source_url"), "/Archives/edgar/data/12345/000001234524000067/proxy.htm");
    }
  }
}

TEST(ProxyTest, RealProxyStatementInADefa14aFiling) {
  ExtractWorkdir dir;
  // A real statement filed under form type DEFA14A is still picked up by the proxy step.
  dir.add_fixture("0000016040", "000001604024000011", "def14a.htm", "sec/def14a-cabot.html",
                  "DEFA14A");
  FormStats stats = dir.run_step(extract_proxy);
  EXPECT_EQ(stats.files_read, 1u);

  std::vector<TableRow> holdings = dir.rows("holding");
  ASSERT_EQ(holdings.size(), 22u);
  EXPECT_EQ(holdings[0]["person_nid"], "p-blackrock-inc");
  EXPECT_EQ(holdings[0]["shares"], "6888619");
  EXPECT_EQ(holdings[0]["percent_of_class"], "12.43");
  EXPECT_EQ(dir.rows("role").size(), 16u);  // the directors and officers

  // Names without their titles: the officer of the compensation table is
  // the holder of the ownership table.
  std::vector<TableRow> pay = dir.rows("compensation");
  // Fifteen compensation rows collapse to five distinct officers below, so officers appear in more
  // than one row.
  ASSERT_EQ(pay.size(), 15u);
  EXPECT_EQ(pay[0]["person_name"], "Sean D. Keohane");
  EXPECT_EQ(pay[0]["person_nid"], "p-sean-d-keohane");
  EXPECT_EQ(pay[0]["position_title"], "President and CEO");
  EXPECT_EQ(pay[0]["fiscal_year"], "2023");
  const std::pair<const char*, const char*> keohane_2023[] = {
      {"salary", "1083750"},
      {"bonus", ""},
      {"stock_awards", "3509911"},
      {"option_awards", "1890051"},
      {"non_equity_incentive", "1045704"},
      {"pension_change", "26843"},
      {"other_compensation", "235251"},
      {"total", "7791510"},
  };
  // A blank bonus cell stays empty; every other amount loses its dollar sign and commas.
  for (const auto& [column, value] : keohane_2023) EXPECT_EQ(pay[0][column], value) << column;
  std::set<std::string> officers;
  for (TableRow& row : pay) officers.insert(row["person_nid"]);
  EXPECT_EQ(officers, (std::set<std::string>{"p-sean-d-keohane", "p-erica-mclaughlin",
                                             "p-karen-a-kalita", "p-hobart-c-kalkstein",
                                             "p-jeff-zhu"}));
  // Twenty-two persons for 22 holdings: every officer of the compensation table matched an
  // existing holder.
  EXPECT_EQ(dir.rows("person").size(), 22u);

  std::vector<TableRow> ratio = dir.rows("ceo_pay_ratio");
  ASSERT_EQ(ratio.size(), 1u);
  EXPECT_EQ(ratio[0]["ratio"], "136");
  // The CEO total equals the first compensation row's total, 7791510.
  EXPECT_EQ(ratio[0]["ceo_total_comp"], "7791510");
  EXPECT_EQ(ratio[0]["median_employee_comp"], "57350");
  EXPECT_EQ(ratio[0]["fiscal_year"], "2023");
  EXPECT_EQ(ratio[0]["source_form"], "DEFA14A");

  std::vector<TableRow> proposals = dir.rows("proposal");
  ASSERT_EQ(proposals.size(), 4u);
  EXPECT_EQ(proposals[0]["proposal_nid"], "0000016040-24-000011-prop-0");
  EXPECT_EQ(proposals[0]["proposal_number"], "1");
  EXPECT_EQ(proposals[0]["description"], "Election of Directors");
  EXPECT_EQ(proposals[0]["meeting_date"], "");
  for (TableRow& row : proposals) {
    EXPECT_EQ(row["board_recommendation"], "FOR");
    EXPECT_EQ(row["proposal_type"], "company");
  }

  std::vector<TableRow> fees = dir.rows("audit_fees");
  ASSERT_EQ(fees.size(), 1u);
  EXPECT_EQ(fees[0]["fiscal_year"], "2023");
  EXPECT_EQ(fees[0]["auditor_name"], "Deloitte & Touche");
  EXPECT_EQ(fees[0]["audit_fees"], "4775800");
  EXPECT_EQ(fees[0]["audit_related_fees"], "74600");
  EXPECT_EQ(fees[0]["tax_fees"], "38000");
  EXPECT_EQ(fees[0]["other_fees"], "2000");

  // 22 holdings + 16 roles + 15 compensation rows + 1 ratio + 4 proposals + 1 fee row = 59; person
  // rows are not counted in rows_written.
  EXPECT_EQ(stats.rows_written, 59u);
}

TEST(ProxyTest, SelectionAndCounting) {
  ExtractWorkdir dir;
  std::string statement = proxy_statement();
  dir.add_document("12345", "000001234524000001", "a.htm", statement, "PRE 14A");
  // Two documents under one accession act as two copies of the same filing.
  dir.add_document("12345", "000001234524000001", "a.txt", statement, "PRE 14A");
  dir.add_document("12345", "000001234524000002", "nothing.htm", "<p>Annual meeting</p>",
                   "DEF 14A");
  dir.add_document("12345", "000001234524000003", "bad.htm", "\xc3\x28", "DEF 14A");
  // A lowercase form type is not accepted: lower.htm, like nothing.htm with no extractable
  // content, adds nothing to files_read or rows_written.
  dir.add_document("12345", "000001234524000004", "lower.htm", statement, "def 14a");
  dir.add_document("67890", "000006789024000001", "bad.htm", "\xc3\x28", "DEFA14A");
  dir.add_document("67890", "000006789024000002", "other.htm", statement, "DEFA14A");
  // The CIK filter is numeric, so 12345 matches the filing's CIK string 12345 and excludes 67890's
  // readable document.
  dir.filter.ciks = std::set<uint64_t>{12345};
  FormStats stats = dir.run_step(extract_proxy);
  // Both copies of one filing give their rows, under the same ids; an
  // unreadable document counts even outside the CIK set.
  EXPECT_EQ(stats.files_read, 2u);
  EXPECT_EQ(stats.parse_errors, 2u);
  // Twenty rows are the ten of the first test, written once per copy.
  EXPECT_EQ(stats.rows_written, 20u);
  std::vector<TableRow> pay = dir.rows("compensation");
  ASSERT_EQ(pay.size(), 2u);
  EXPECT_EQ(pay[0]["compensation_nid"], pay[1]["compensation_nid"]);
  EXPECT_EQ(pay[0]["source_form"], "PRE 14A");
  // The two copies repeat the same four people, yet the person table keeps four rows.
  EXPECT_EQ(dir.rows("person").size(), 4u);
}

}  // namespace
}  // namespace sec::extract
