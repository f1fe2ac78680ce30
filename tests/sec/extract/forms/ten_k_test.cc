/*
 * Tests the annual-report step. It takes subsidiaries from Exhibit 21 documents picked by name,
 * and Item 12 ownership holdings and related-party transactions from the main document. Exhibit
 * documents count in files_read and parse_errors, while annual-report parsing adds only to
 * rows_written. Each row's source_form is its filing's form type.
 */
#include "sec/extract/forms/ten_k.h"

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

// The group line has no percent, and the closing paragraph sits after an Item 13 heading.
const std::string kAnnualReport =
    "<p>Item 12. Security Ownership of Certain Beneficial Owners and Management</p>"
    "<table><tr><td>Jane Q. Doe 1,234,567 5%</td></tr>"
    "<tr><td>All directors and executive officers as a group 2,000,000</td></tr></table>"
    "<p>Item 13. Certain Relationships.</p>"
    "<p>Mr. Lee, a director, was paid $120,000 in fees during 2021.</p>";

TEST(TenKTest, RealExhibit21InA10kAndInAn8k) {
  ExtractWorkdir dir;
  dir.add_document("0000320193", "000032019323000106", "a10-k20239302023.htm", kAnnualReport,
                   "10-K");
  dir.add_fixture("0000320193", "000032019323000106", "a10-kexhibit2118302023.htm",
                  "sec/ex21-apple.html", "10-K");
  dir.add_fixture("0000320193", "000032019324000001", "ex21.htm", "sec/ex21-apple.html", "8-K");
  // A filing with an empty form type yields nothing: the 38 subsidiaries are 19 from the 10-K and
  // 19 from the 8-K.
  dir.add_fixture("0000320193", "000032019324000002", "ex21.htm", "sec/ex21-apple.html", "");
  FormStats stats = dir.run_step(extract_ten_k);
  EXPECT_EQ(stats.files_read, 2u);
  EXPECT_EQ(stats.parse_errors, 0u);

  std::vector<TableRow> subsidiaries = dir.rows("subsidiary");
  ASSERT_EQ(subsidiaries.size(), 38u);
  // Each row is labelled with its filing's form type.
  std::vector<TableRow> of_10k;
  for (const TableRow& row : subsidiaries) {
    bool in_10k = row.at("source_accession") == "0000320193-23-000106";
    EXPECT_EQ(row.at("source_form"), in_10k ? "10-K" : "8-K");
    EXPECT_EQ(row.at("parent_cik"), "320193");
    if (in_10k) of_10k.push_back(row);
  }
  ASSERT_EQ(of_10k.size(), 19u);
  // Subsidiary ids join the unpadded parent CIK, the dashed accession and the row's position.
  EXPECT_EQ(of_10k[0]["subsidiary_nid"], "320193-0000320193-23-000106-0");
  EXPECT_EQ(of_10k[18]["subsidiary_nid"], "320193-0000320193-23-000106-18");
  EXPECT_EQ(of_10k[0]["source_document"], "a10-kexhibit2118302023.htm");
  EXPECT_EQ(of_10k[0]["source_page"], "");
  // The main document gives two holdings and a transaction; the exhibit, also
  // offered to their parsers, none.
  EXPECT_EQ(dir.rows("holding").size(), 2u);
  // 38 subsidiaries + 2 holdings + 1 transaction = 41.
  EXPECT_EQ(stats.rows_written, 41u);
}

TEST(TenKTest, OwnershipTableAndRelatedParties) {
  ExtractWorkdir dir;
  dir.add_document("0000012345", "000001234524000001", "10k.htm", kAnnualReport, "10-K/A");
  dir.add_document("0000012345", "000001234524000001", "10k.txt", kAnnualReport, "10-K/A");
  // A broken 10-K main document adds no parse error, since annual reports count only rows.
  dir.add_document("0000012345", "000001234524000002", "bad.htm", "\xff", "10-K");
  FormStats stats = dir.run_step(extract_ten_k);
  // Annual reports count rows only: no file read, no parse error.
  EXPECT_EQ(stats.files_read, 0u);
  EXPECT_EQ(stats.parse_errors, 0u);
  // Each copy gives two holdings and one transaction.
  EXPECT_EQ(stats.rows_written, 6u);

  std::vector<TableRow> holdings = dir.rows("holding");
  ASSERT_EQ(holdings.size(), 4u);
  // Item 12 holdings use an -it12- infix, and the second copy repeats the same ids.
  EXPECT_EQ(holdings[0]["holding_nid"], "0000012345-24-000001-it12-0");
  EXPECT_EQ(holdings[0]["person_nid"], "p-jane-q-doe");
  EXPECT_EQ(holdings[0]["percent_of_class"], "5");
  EXPECT_EQ(holdings[0]["shares"], "1234567");
  EXPECT_EQ(holdings[0]["source_form"], "10-K/A");
  EXPECT_EQ(holdings[0]["source_page"], "1");
  EXPECT_EQ(holdings[0]["source_paragraph"], "1");
  EXPECT_EQ(holdings[1]["holding_nid"], "0000012345-24-000001-it12-1");
  EXPECT_EQ(holdings[1]["person_nid"], "p-all-directors-and-executive-officers-as-a-group");
  EXPECT_EQ(holdings[1]["percent_of_class"], "");
  EXPECT_EQ(holdings[1]["source_paragraph"], "2");
  EXPECT_EQ(holdings[2]["holding_nid"], "0000012345-24-000001-it12-0");
  EXPECT_EQ(dir.rows("person").size(), 2u);

  std::vector<TableRow> related = dir.rows("related_party_transaction");
  ASSERT_EQ(related.size(), 2u);
  EXPECT_EQ(related[0]["rpt_nid"], "0000012345-24-000001-rpt-0");
  EXPECT_EQ(related[0]["amount_usd"], "120000");
  EXPECT_EQ(related[0]["source_form"], "10-K/A");
  EXPECT_EQ(related[0]["source_paragraph"], "");
  // Unlike the proxy step, the annual-report ownership table produces no role rows.
  EXPECT_EQ(dir.rows("role").size(), 0u);
}

TEST(TenKTest, Exhibit21DocumentsCountedAndFiltered) {
  ExtractWorkdir dir;
  dir.add_document("12345", "000001234524000001", "EX-21.TXT", "\xff", "10-K");
  // The unreadable EX-21.TXT gives the one parse error; the PDF and the empty exhibit21.htm add
  // neither an error nor a read.
  dir.add_document("12345", "000001234524000001", "ex21.pdf", "x", "10-K");
  dir.add_document("12345", "000001234524000002", "exhibit21.htm", "<p></p>", "10-K");
  // This filing's CIK is outside the filter, so its valid exhibit yields no rows.
  dir.add_fixture("67890", "000006789024000001", "ex21.htm", "sec/ex21-apple.html", "10-K");
  dir.filter.ciks = std::set<uint64_t>{12345};
  FormStats stats = dir.run_step(extract_ten_k);
  EXPECT_EQ(stats.parse_errors, 1u);
  EXPECT_EQ(stats.files_read, 0u);
  EXPECT_EQ(dir.rows("subsidiary").size(), 0u);
}

TEST(TenKTest, ExhibitNames) {
  // exhibit21 buried inside a longer name is still recognised.
  EXPECT_TRUE(is_exhibit21_document("a10-kexhibit2118302023.htm"));
  // A missing directory gives an empty list rather than an error.
  std::vector<std::filesystem::path> none = list_exhibit21_documents("/nonexistent", {});
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace sec::extract
