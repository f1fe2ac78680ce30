/*
 * Tests the 13F extraction step, which reads information-table XML from a filing tree and writes
 * manager, security and holding tables. Each test builds an ExtractWorkdir and adds documents
 * under the form the index gives them. It then runs extract_13f and checks both the returned
 * FormStats and the rows written. Together the tests fix which file names count as tables, how
 * holding ids and links are formed, how securities are shared, and which files count as read or
 * failed.
 */
#include "sec/extract/forms/form13f.h"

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

// Wraps each holding fragment in its own infoTable inside one informationTable; an empty list
// gives an informationTable with no holdings.
std::string info_table(const std::vector<std::string>& holdings) {
  std::string xml = "<informationTable>";
  for (const std::string& holding : holdings) xml += "<infoTable>" + holding + "</infoTable>";
  return xml + "</informationTable>";
}

// Matching depends on case: lower-case infotable.xml is a table but InfoTable.xml is not, and
// neither a primary document nor an HTML file qualifies.
TEST(Form13fTest, TableNames) {
  for (const char* name : {"form13fInfoTable.xml", "13F_table.xml", "infotable.xml"}) {
    EXPECT_TRUE(is_info_table_name(name)) << name;
  }
  for (const char* name : {"primary_doc.xml", "InfoTable.xml", "form13f.XML", "13f.htm"}) {
    EXPECT_FALSE(is_info_table_name(name)) << name;
  }
}

TEST(Form13fTest, RealInformationTable) {
  ExtractWorkdir dir;
  dir.add_fixture("0000054321", "000005432124000001", "form13fInfoTable.xml",
                  "sec/13f-infotable-sec-sample.xml", "13F-HR");
  FormStats stats = dir.run_step(extract_13f);
  EXPECT_EQ(stats.files_read, 1u);
  // rows_written counts only holding rows: 169 holdings against 168 securities, since one CUSIP
  // appears in two holdings and gets a single security row, as checked at the end.
  EXPECT_EQ(stats.rows_written, 169u);
  EXPECT_EQ(stats.parse_errors, 0u);

  EXPECT_EQ(dir.text("institutional_manager"), "manager_cik,name\n54321,54321\n");
  std::vector<TableRow> securities = dir.rows("security");
  ASSERT_EQ(securities.size(), 168u);
  EXPECT_EQ(securities[0],
            (TableRow{{"cusip", "02079K107"}, {"name", "AT&T INC"}, {"title_of_class", "COM"}}));

  std::vector<TableRow> holdings = dir.rows("institutional_holding");
  ASSERT_EQ(holdings.size(), 169u);
  // The id joins the dashed accession, the holding's position and its CUSIP: 000005432124000001
  // splits 10-2-6 into 0000054321-24-000001, followed by lot 0 and 02079K107.
  EXPECT_EQ(holdings[0]["institutional_holding_nid"], "0000054321-24-000001-0-02079K107");
  EXPECT_EQ(holdings[0]["manager_cik"], "54321");
  EXPECT_EQ(holdings[0]["figi"], "02079K107743");
  EXPECT_EQ(holdings[0]["value"], "7454547777");
  EXPECT_EQ(holdings[0]["shares"], "79296");
  EXPECT_EQ(holdings[0]["shares_type"], "SH");
  EXPECT_EQ(holdings[0]["investment_discretion"], "SOLE");
  EXPECT_EQ(holdings[0]["voting_sole"], "");
  EXPECT_EQ(holdings[0]["voting_none"], "79296");
  EXPECT_EQ(holdings[0]["quarter"], "");
  EXPECT_EQ(holdings[0]["source_form"], "13F-HR");
  EXPECT_EQ(holdings[0]["source_lot"], "0");
  EXPECT_EQ(holdings[0]["source_url"],
            "/Archives/edgar/data/54321/000005432124000001/form13fInfoTable.xml");
  // source_lot is the holding's zero-based position in the table, so the last of 169 holdings has
  // lot 168.
  EXPECT_EQ(holdings[168]["source_lot"], "168");
  int at_and_t = 0;
  for (const TableRow& row : holdings) at_and_t += row.at("cusip") == "02079K107";
  EXPECT_EQ(at_and_t, 2);
}

TEST(Form13fTest, TheFetchedTableLinksToItsFilingsFolder) {
  ExtractWorkdir dir;
  dir.add_fixture("0000054321", "000005432124000001", "13f-infotable.xml",
                  "sec/13f-infotable-sec-sample.xml", "13F-HR");
  // The catalogue names the cover page, not the information table.
  dir.index_filing("000005432124000001", "13F-HR/A", "xslForm13F_X02/primary_doc.xml");
  // When the index names another primary document, every row takes its form from that index entry,
  // 13F-HR/A over the 13F-HR given with the fixture, and links to the filing's folder instead of a
  // file.
  EXPECT_EQ(dir.run_step(extract_13f).rows_written, 169u);
  for (const TableRow& row : dir.rows("institutional_holding")) {
    EXPECT_EQ(row.at("source_form"), "13F-HR/A");
    EXPECT_EQ(row.at("source_document"), "13f-infotable.xml");
    EXPECT_EQ(row.at("source_url"), "/Archives/edgar/data/54321/000005432124000001/");
  }
}

TEST(Form13fTest, HoldingsWithoutCusipAndSharedSecurities) {
  ExtractWorkdir dir;
  dir.add_document(
      "54321", "000005432124000001", "infotable.xml",
      info_table({"<nameOfIssuer>A</nameOfIssuer><cusip>912345AB7</cusip>"
                  "<value>1,234,567</value><shrsOrPrnAmt><sshPrnamt>0</sshPrnamt></shrsOrPrnAmt>"
                  "<votingAuthority><Sole>1500.5</Sole></votingAuthority>",
                  "<cusip>111111111</cusip><otherManagers><otherManager>1</otherManager>"
                  "<otherManager>4</otherManager></otherManagers>",
                  "<nameOfIssuer>no cusip</nameOfIssuer>", "<cusip>222222222</cusip>"}),
      "13F-HR");
  dir.add_document("67890", "000006789024000001", "infotable.xml",
                   info_table({"<nameOfIssuer>A again</nameOfIssuer><cusip>912345AB7</cusip>"}),
                   "13F-HR");
  FormStats stats = dir.run_step(extract_13f);
  EXPECT_EQ(stats.files_read, 2u);
  // The holding without a CUSIP is dropped, leaving four holdings, and the CUSIP filed by both
  // managers yields one security row, so there are three securities.
  EXPECT_EQ(stats.rows_written, 4u);
  EXPECT_EQ(dir.rows("security").size(), 3u);
  EXPECT_EQ(dir.rows("institutional_manager").size(), 2u);

  std::vector<TableRow> holdings = dir.rows("institutional_holding");
  std::vector<TableRow> first;
  for (const TableRow& row : holdings) {
    if (row.at("manager_cik") == "54321") first.push_back(row);
  }
  ASSERT_EQ(first.size(), 3u);
  // Thousands separators are stripped from value, a zero share amount leaves shares empty, and the
  // fractional Sole vote is kept as written.
  EXPECT_EQ(first[0]["value"], "1234567");
  EXPECT_EQ(first[0]["shares"], "");
  EXPECT_EQ(first[0]["voting_sole"], "1500.5");
  EXPECT_EQ(first[1]["other_managers"], "1,4");
  // Lots are not renumbered after the dropped holding: CUSIP 222222222 was fourth in its table, so
  // it keeps lot 3 in both its id and source_lot.
  EXPECT_EQ(first[2]["institutional_holding_nid"], "0000054321-24-000001-3-222222222");
  EXPECT_EQ(first[2]["source_lot"], "3");
}

TEST(Form13fTest, WhatIsCounted) {
  ExtractWorkdir dir;
  dir.add_document("54321", "000005432124000001", "infotable.xml", "<informationTable><infoTable>",
                   "13F-HR");
  dir.add_document("54321", "000005432124000002", "infotable.xml", "<informationTable/>", "13F-HR");
  dir.add_document("67890", "000006789024000001", "infotable.xml",
                   info_table({"<cusip>912345AB7</cusip>"}), "13F-HR");
  dir.add_document("12345", "000001234524000001", "infotable.xml",
                   info_table({"<cusip>912345AB7</cusip>"}), "");  // not indexed
  dir.add_document("12345", "000001234524000002", "primary_doc.xml",
                   info_table({"<cusip>912345AB7</cusip>"}), "13F-HR");
  // Only CIK 54321 is kept, so no other manager's document counts. Of its two filings, the
  // unterminated table is one parse error, and the empty informationTable is neither read nor an
  // error, so nothing is written.
  dir.filter.ciks = std::set<uint64_t>{54321};
  FormStats stats = dir.run_step(extract_13f);
  EXPECT_EQ(stats.parse_errors, 1u);
  EXPECT_EQ(stats.files_read, 0u);
  EXPECT_EQ(stats.rows_written, 0u);
  EXPECT_EQ(dir.rows("security").size(), 0u);
}

}  // namespace
}  // namespace sec::extract
