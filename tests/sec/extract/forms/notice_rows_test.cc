/*
 * Tests how Form 144 notices become planned_sale rows, above all how each planned sale picks its
 * broker, market value and acquisition from the notice's blocks. The helpers build notices in the
 * SEC's layout. The table-driven test runs each case through extract_ownership_xml in a fresh
 * workdir and compares each row's cells. The last test calls acquisition_of_sale directly on a
 * Form144Doc.
 */
#include "sec/extract/forms/notice_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sec/extract/steps.h"
#include "support/extract_workdir.h"

namespace sec::extract {
namespace {

using testing_support::ExtractWorkdir;
using testing_support::TableRow;

// Every notice names filer CIK 0000098765 and issuer CIK 0000012345 around the given body.
std::string notice(const std::string& body) {
  return "<edgarSubmission><filerCik>0000098765</filerCik><issuerCik>0000012345</issuerCik>" +
         body + "</edgarSubmission>";
}

// A securitiesInformation block of the SEC's layout.
std::string sale(const std::string& klass, const std::string& broker,
                 const std::string& market_value) {
  std::string xml = "<securitiesInformation><securitiesClassTitle>" + klass +
                    "</securitiesClassTitle>";
  // An empty broker or market value leaves its element out, which is how the cases make a block
  // fall back to the document's cells.
  if (!broker.empty()) {
    xml += "<brokerOrMarketmakerDetails><name>" + broker + "</name></brokerOrMarketmakerDetails>";
  }
  xml += "<noOfUnitsSold>10</noOfUnitsSold>";
  if (!market_value.empty()) {
    xml += "<aggregateMarketValue>" + market_value + "</aggregateMarketValue>";
  }
  return xml + "<approxSaleDate>01/02/2024</approxSaleDate></securitiesInformation>";
}

// A securitiesToBeSold block: how the shares of a class were acquired.
std::string acquisition(const std::string& klass, const std::string& date,
                        const std::string& nature) {
  return "<securitiesToBeSold><securitiesClassTitle>" + klass +
         "</securitiesClassTitle><acquiredDate>" + date +
         "</acquiredDate><natureOfAcquisitionTransaction>" + nature +
         "</natureOfAcquisitionTransaction></securitiesToBeSold>";
}

// The cells a planned sale takes from its blocks: broker, market value,
// acquired date and nature of acquisition, joined by "|".
std::string block_cells(const TableRow& row) {
  return row.at("broker_name") + "|" + row.at("aggregate_market_value") + "|" +
         row.at("securities_acquired_date") + "|" + row.at("nature_of_acquisition");
}

// Market values lose commas, trailing zeros and a dollar sign, so 1,000.50 becomes 1000.5 and $300
// becomes 300. When a class occurs twice or no class matches, position decides the acquisition. A
// zero market value stays empty instead of taking the document's, and in the older layout every
// record takes the document-level broker, value, date and nature.
TEST(NoticeRowsTest, EachPlannedSaleTakesTheCellsOfItsBlocks) {
  // Each case holds a label for failure messages, the notice body and the expected block_cells of
  // each planned_sale row, in row order.
  const struct Case {
    const char* what;
    std::string body;
    std::vector<std::string> rows;
  } cases[] = {
      {"blocks of each kind in the same order",
       sale("Common", "First", "1,000.50") + sale("Preferred", "Second", "2000") +
           acquisition("Common", "01/01/2020", "Award") +
           acquisition("Preferred", "02/02/2021", "Purchase"),
       {"First|1000.5|01/01/2020|Award", "Second|2000|02/02/2021|Purchase"}},
      {"acquisitions in the other order are found by their class, in any case",
       sale("Common", "First", "1") + sale("Preferred", "Second", "2") +
           acquisition("PREFERRED", "02/02/2021", "Purchase") +
           acquisition("Common", "01/01/2020", "Award"),
       {"First|1|01/01/2020|Award", "Second|2|02/02/2021|Purchase"}},
      {"one class twice: the acquisition at the same position",
       sale("Common", "First", "1") + sale("Common", "Second", "2") +
           acquisition("Common", "01/01/2020", "Award") +
           acquisition("Common", "02/02/2021", "Purchase"),
       {"First|1|01/01/2020|Award", "Second|2|02/02/2021|Purchase"}},
      {"no class in common: the acquisition at the same position",
       sale("Common", "First", "1") + sale("Preferred", "Second", "2") +
           acquisition("Class A", "01/01/2020", "Award") +
           acquisition("Class B", "02/02/2021", "Purchase"),
       {"First|1|01/01/2020|Award", "Second|2|02/02/2021|Purchase"}},
      {"a sale beyond the acquisitions takes the document's cells",
       sale("Common", "First", "1") + sale("Preferred", "Second", "2") +
           acquisition("Class A", "01/01/2020", "Award") +
           "<securitiesAcquiredDate>03/03/2022</securitiesAcquiredDate>",
       {"First|1|01/01/2020|Award", "Second|2|03/03/2022|Award"}},
      {"a block without broker or market value takes the document's",
       sale("Common", "First", "1") + sale("Preferred", "", "") +
           acquisition("Common", "01/01/2020", "Award"),
       {"First|1|01/01/2020|Award", "First|1|01/01/2020|Award"}},
      {"a market value of zero is the block's own",
       sale("Common", "First", "5") + sale("Preferred", "Second", "0"),
       {"First|5||", "Second|||"}},
      {"the older layout: records without broker, value or acquisition",
       "<securitiesToBeSoldInfo><securitiesClassTitle>Common</securitiesClassTitle>"
       "<noOfUnitsToBeSold>10</noOfUnitsToBeSold></securitiesToBeSoldInfo>"
       "<securitiesToBeSoldInfo><securitiesClassTitle>Preferred</securitiesClassTitle>"
       "<noOfUnitsToBeSold>20</noOfUnitsToBeSold></securitiesToBeSoldInfo>"
       "<brokerName>Broker</brokerName><aggregateMarketValue>$300</aggregateMarketValue>"
       "<securitiesAcquiredDate>04/04/2023</securitiesAcquiredDate>"
       "<natureOfAcquisitionTransaction>Gift</natureOfAcquisitionTransaction>",
       {"Broker|300|04/04/2023|Gift", "Broker|300|04/04/2023|Gift"}},
  };
  // Each case gets its own workdir so no rows carry over; the notice is stored as form4.xml in
  // folder 12345 and indexed as form 144.
  for (const Case& c : cases) {
    ExtractWorkdir dir;
    dir.add_document("12345", "000009876524000001", "form4.xml", notice(c.body), "144");
    // The Form 144 count equals the number of planned sales, so these notices yield no other
    // counted rows.
    EXPECT_EQ(dir.run_step(extract_ownership_xml).form144.rows_written, c.rows.size()) << c.what;
    std::vector<TableRow> rows = dir.rows("planned_sale");
    ASSERT_EQ(rows.size(), c.rows.size()) << c.what;
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(block_cells(rows[i]), c.rows[i]) << c.what;
  }
}

// Sale 0 (Common) matches no class and takes acquisition 0 by position. Sale 1 (Preferred) matches
// preferred regardless of case and takes acquisition 0, not the Other at its own position. Sale 2
// (Warrants) matches nothing and has no acquisition at position 2, so it gets null, as every sale
// does once the list is empty.
TEST(NoticeRowsTest, AcquisitionOfASale) {
  parsers::Form144Doc doc;
  for (const char* security_class : {"Common", "Preferred", "Warrants"}) {
    doc.securities_to_be_sold.emplace_back().security_class = security_class;
  }
  for (const char* security_class : {"preferred", "Other"}) {
    doc.acquisitions.emplace_back().security_class = security_class;
  }
  EXPECT_EQ(acquisition_of_sale(doc, 0), &doc.acquisitions[0]);  // by position
  EXPECT_EQ(acquisition_of_sale(doc, 1), &doc.acquisitions[0]);  // by class
  EXPECT_EQ(acquisition_of_sale(doc, 2), nullptr);
  doc.acquisitions.clear();
  EXPECT_EQ(acquisition_of_sale(doc, 0), nullptr);
}

}  // namespace
}  // namespace sec::extract
