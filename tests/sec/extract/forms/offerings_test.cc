/*
 * Tests extract_offerings, which scans HTML filings of a chosen set of forms for offering terms,
 * selling stockholders, underwriters and use of proceeds. Each test opens the workdir with
 * start(), runs one or more form sets through run_offering_step, and calls finish() before reading
 * tables. Two runs between the same start and finish write into the same tables and share person
 * rows.
 */
#include "sec/extract/forms/offerings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sec/extract/steps.h"
#include "support/extract_workdir.h"

namespace sec::extract {
namespace {

using testing_support::ExtractWorkdir;
using testing_support::TableRow;

// The forms one run reads; a form outside the set, such as 424B6, is never read by that run.
constexpr std::string_view kS1Forms[] = {"S-1", "S-1/A"};
constexpr std::string_view kProspectusForms[] = {"424B1", "424B2", "424B3", "424B4",
                                                 "424B5", "424B7", "424B8"};

FormStats run_offering_step(ExtractWorkdir& dir, std::span<const std::string_view> forms,
                            std::string_view label) {
  // An error result fails the test with its message and yields zeroed stats, so the later count
  // checks fail as well.
  SecResult<FormStats> stats = extract_offerings(dir.run(), forms, label);
  EXPECT_TRUE(stats.has_value()) << message(stats.error());
  return stats.value_or(FormStats{});
}

// A prospectus with terms, two selling holders, one underwriter and a use of
// proceeds.
const std::string kProspectus =
    "<p>prospectus</p><p>we are offering 5,000,000 shares at $12.50 per share; the gross "
    "proceeds are $62,500,000 and the net proceeds $0.</p>"
    "<p>Use of Proceeds</p><p>We will use about $10 million for research and development.</p>"
    "<p>Selling Stockholders</p><table>"
    "<tr><td>Name of Selling Stockholder</td><td>Shares Owned Before</td></tr>"
    "<tr><td>John A. Smith</td><td>1,250,000</td><td>250,000</td><td>1,000,000</td></tr>"
    "<tr><td>JOHN A SMITH</td><td>50,000</td><td>50,000</td></tr></table>"
    "<p>Underwriting</p><p>Goldman Sachs &amp; Co. LLC</p>";

TEST(OfferingsTest, RowsOfAProspectus) {
  ExtractWorkdir dir;
  dir.add_document("0001234567", "000123456723000045", "d1.htm", kProspectus, "S-1/A");
  dir.start();
  FormStats stats = run_offering_step(dir, kS1Forms, "S-1");
  dir.finish();
  EXPECT_EQ(stats.files_read, 1u);
  // Five rows: one offering, two selling holders, one underwriter and one use of proceeds; the
  // person row is not counted.
  EXPECT_EQ(stats.rows_written, 5u);

  std::vector<TableRow> offerings = dir.rows("offering");
  ASSERT_EQ(offerings.size(), 1u);
  EXPECT_EQ(offerings[0]["offering_nid"], "0001234567-23-000045-offering");
  EXPECT_EQ(offerings[0]["issuer_cik"], "1234567");
  EXPECT_EQ(offerings[0]["shares_offered"], "5000000");
  EXPECT_EQ(offerings[0]["price_per_share"], "12.5");
  // Net proceeds of $0 leave the cell empty, while $12.50 is written as 12.5.
  EXPECT_EQ(offerings[0]["net_proceeds"], "");
  EXPECT_EQ(offerings[0]["currency"], "USD");
  EXPECT_EQ(offerings[0]["is_overallotment_exercised"], "");
  EXPECT_EQ(offerings[0]["source_form"], "S-1/A");
  EXPECT_EQ(offerings[0]["source_url"], "/Archives/edgar/data/1234567/000123456723000045/d1.htm");

  // Two names with one slug: one person, two selling-stockholder rows.
  EXPECT_EQ(dir.text("person"), "person_nid,display_name,cik\np-john-a-smith,John A. Smith,\n");
  std::vector<TableRow> holders = dir.rows("selling_stockholder");
  ASSERT_EQ(holders.size(), 2u);
  EXPECT_EQ(holders[0]["ss_nid"], "0001234567-23-000045-ss-0");
  // The first holder row has three share cells; the second has only two numbers and leaves
  // shares_after and pct_before empty. Both rows point to one person, named by the first spelling.
  EXPECT_EQ(holders[0]["shares_after"], "1000000");
  EXPECT_EQ(holders[1]["ss_nid"], "0001234567-23-000045-ss-1");
  EXPECT_EQ(holders[1]["person_nid"], "p-john-a-smith");
  EXPECT_EQ(holders[1]["holder_name"], "JOHN A SMITH");
  EXPECT_EQ(holders[1]["shares_after"], "");
  EXPECT_EQ(holders[1]["pct_before"], "");

  std::vector<TableRow> underwriters = dir.rows("underwriter");
  ASSERT_EQ(underwriters.size(), 1u);
  EXPECT_EQ(underwriters[0]["underwriter_nid"], "0001234567-23-000045-uw-0");
  // The underwriter name is cut before its trailing entity suffix, and the use of proceeds turns
  // $10 million into 10000000.
  EXPECT_EQ(underwriters[0]["underwriter_name"], "Goldman Sachs");
  EXPECT_EQ(underwriters[0]["shares_underwritten"], "");

  std::vector<TableRow> uses = dir.rows("use_of_proceeds");
  ASSERT_EQ(uses.size(), 1u);
  EXPECT_EQ(uses[0]["uop_nid"], "0001234567-23-000045-uop");
  EXPECT_EQ(uses[0]["amount_usd"], "10000000");
  EXPECT_EQ(uses[0]["category"], "");
}

TEST(OfferingsTest, TwoRunsShareTheTablesAndPersons) {
  ExtractWorkdir dir;
  dir.add_document("0001234567", "000123456723000045", "d1.htm", kProspectus, "S-1");
  dir.add_fixture("0000765880", "000110465924000001", "424b2.htm", "sec/424b2-healthpeak.html",
                  "424B2");
  dir.add_document("0001234567", "000123456723000046", "d2.htm", kProspectus, "424B4");
  dir.add_document("0001234567", "000123456723000047", "d3.htm", kProspectus, "424B6");
  dir.add_document("0001234567", "000123456723000048", "bad.htm", "\xff", "424B5");
  dir.start();
  // The S-1 run reads only d1. The 424B run reads the 424B2 fixture and the 424B4 copy, counts
  // bad.htm as one parse error and never opens the 424B6 copy. The holder slug is shared across
  // both runs, so person has one row.
  FormStats s1 = run_offering_step(dir, kS1Forms, "S-1");
  FormStats prospectus = run_offering_step(dir, kProspectusForms, "424B");
  dir.finish();
  EXPECT_EQ(s1.files_read, 1u);
  EXPECT_EQ(prospectus.files_read, 2u);
  EXPECT_EQ(prospectus.parse_errors, 1u);
  EXPECT_EQ(dir.rows("person").size(), 1u);

  int healthpeak = 0;
  for (const char* table : {"offering", "use_of_proceeds", "underwriter"}) {
    for (const TableRow& row : dir.rows(table)) {
      if (row.at("issuer_cik") != "765880") continue;
      ++healthpeak;
      EXPECT_EQ(row.at("source_form"), "424B2");
      EXPECT_EQ(row.at("source_accession"), "0001104659-24-000001");
    }
  }
  EXPECT_GE(healthpeak, 1);
  for (const TableRow& row : dir.rows("offering")) {
    EXPECT_NE(row.at("source_accession"), "0001234567-23-000047");  // 424B6 is not selected
  }
}

TEST(OfferingsTest, NothingFoundOrFilteredOut) {
  ExtractWorkdir dir;
  dir.add_document("12345", "000001234523000001", "price.htm",
                   "<p>prospectus for an initial public offering at $15 per share</p>", "S-1");
  dir.add_document("67890", "000006789023000001", "d.htm", kProspectus, "S-1");
  dir.filter.ciks = std::set<uint64_t>{12345};
  dir.start();
  FormStats stats = run_offering_step(dir, kS1Forms, "S-1");
  dir.finish();
  // The 12345 filing gives only a price, so it writes nothing and is not counted as read; the full
  // 67890 filing lies outside the CIK set, so every count stays zero.
  EXPECT_EQ(stats.files_read + stats.parse_errors + stats.rows_written, 0u);
  EXPECT_EQ(dir.rows("offering").size(), 0u);
}

}  // namespace
}  // namespace sec::extract
