/*
 * Tests extract_ownership_xml, which reads the XML of ownership filings and writes person, role,
 * insider transaction, holding, planned sale and offering rows depending on the form. It keeps
 * separate counts for Forms 3, 4, 5, 144 and D in one OwnershipStats. The tests run real fixtures
 * and statements built by statement(). They check ids, lots, links, exact totals, which files are
 * read or count as errors, and the CIK filter.
 */
#include "sec/extract/forms/ownership_xml.h"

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

// Collects one named cell from each row, keeping row order.
std::vector<std::string> column(const std::vector<TableRow>& rows, const std::string& name) {
  std::vector<std::string> cells;
  for (const TableRow& row : rows) cells.push_back(row.at(name));
  return cells;
}

// Keeps the rows whose source_form equals form, so tests need not rely on the order filings are
// read.
std::vector<TableRow> of_form(const std::vector<TableRow>& rows, const std::string& form) {
  std::vector<TableRow> kept;
  for (const TableRow& row : rows) {
    if (row.at("source_form") == form) kept.push_back(row);
  }
  return kept;
}

TEST(OwnershipXmlTest, Form4OfARealFiling) {
  ExtractWorkdir dir;
  dir.add_fixture("1402349", "000140234922000003", "form4.xml", "sec/form4-snowflake-2022.xml",
                  "4");
  dir.index_filing("000140234922000003", "4", "xslF345X03/wf-form4_167097.xml");
  OwnershipStats stats = dir.run_step(extract_ownership_xml);
  EXPECT_EQ(stats.form4.files_read, 1u);
  // 23 rows: one role, seven transactions and fifteen holdings; the person row is not counted.
  EXPECT_EQ(stats.form4.rows_written, 23u);
  EXPECT_EQ(stats.form4.parse_errors, 0u);

  std::vector<TableRow> people = dir.rows("person");
  ASSERT_EQ(people.size(), 1u);
  EXPECT_EQ(people[0], (TableRow{{"person_nid", "cik-1402349"},
                                 {"display_name", "Scarpelli Michael"},
                                 {"cik", "1402349"}}));

  std::vector<TableRow> roles = dir.rows("role");
  ASSERT_EQ(roles.size(), 1u);
  // Role ids join the unpadded owner CIK, the unpadded issuer CIK and the role type.
  EXPECT_EQ(roles[0]["role_nid"], "1402349-1640147-officer");
  EXPECT_EQ(roles[0]["role_type"], "officer");
  EXPECT_EQ(roles[0]["officer_title"], "Chief Financial Officer");
  EXPECT_EQ(roles[0]["since_date"], "");
  EXPECT_EQ(roles[0]["source_form"], "4");
  EXPECT_EQ(roles[0]["source_lot"], "");
  // The link names the raw XML of the filing's primary document, not the stored name.
  EXPECT_EQ(roles[0]["source_document"], "form4.xml");
  EXPECT_EQ(roles[0]["source_url"],
            "/Archives/edgar/data/1402349/000140234922000003/wf-form4_167097.xml");

  std::vector<TableRow> transactions = dir.rows("insider_transaction");
  ASSERT_EQ(transactions.size(), 7u);
  EXPECT_THAT(column(transactions, "direction"),
              testing::ElementsAre("purchase", "sale", "sale", "sale", "sale", "sale", "purchase"));
  // Transaction ids join the dashed accession, the transaction's position and its direction.
  EXPECT_EQ(transactions[0]["transaction_nid"], "0001402349-22-000003-0-purchase");
  EXPECT_EQ(transactions[0]["issuer_cik"], "1640147");
  EXPECT_EQ(transactions[0]["transaction_code"], "M");
  EXPECT_EQ(transactions[0]["shares"], "200000");
  // The first total is 200000 x 8.88 = 1776000; the option at position 6 has no price, so its
  // total is empty.
  EXPECT_EQ(transactions[0]["price_per_share"], "8.88");
  EXPECT_EQ(transactions[0]["is_derivative"], "0");
  EXPECT_EQ(transactions[1]["transaction_nid"], "0001402349-22-000003-1-sale");
  EXPECT_EQ(transactions[1]["price_per_share"], "150.841");
  // Totals are the exact products of the texts.
  EXPECT_THAT(column(transactions, "total_value"),
              testing::ElementsAre("1776000", "11037035.97", "11371931.298", "6409372.83",
                                   "845680.512", "687289.16", ""));
  EXPECT_EQ(transactions[6]["transaction_nid"], "0001402349-22-000003-6-purchase");
  EXPECT_EQ(transactions[6]["security_title"], "Stock Option (Right to Buy)");
  EXPECT_EQ(transactions[6]["is_derivative"], "1");
  EXPECT_EQ(transactions[6]["price_per_share"], "");
  EXPECT_EQ(transactions[6]["total_value"], "");
  EXPECT_EQ(transactions[6]["source_lot"], "6");
  for (const TableRow& row : transactions) {
    EXPECT_EQ(row.at("person_nid"), "cik-1402349");
    EXPECT_EQ(row.at("equity_swap"), "");
    EXPECT_EQ(row.at("source_extracted_at"), ExtractWorkdir::kStamp);
  }

  std::vector<TableRow> holdings = dir.rows("holding");
  ASSERT_EQ(holdings.size(), 15u);
  // Holdings come in two runs. First comes one per transaction, with an id ending in the
  // transaction's position and -h. Then come eight standalone holdings numbered from zero with
  // -sh-. source_lot runs on across both, from 0 to 14.
  std::vector<std::string> ids = column(holdings, "holding_nid");
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(ids[i], "0001402349-22-000003-" + std::to_string(i) + "-h");
  }
  for (int j = 0; j < 8; ++j) {
    EXPECT_EQ(ids[7 + j], "0001402349-22-000003-sh-" + std::to_string(j));
  }
  for (int lot = 0; lot < 15; ++lot) EXPECT_EQ(holdings[lot]["source_lot"], std::to_string(lot));
  EXPECT_EQ(holdings[0]["shares"], "301097");
  EXPECT_EQ(holdings[0]["as_of_date"], "2022-12-13");
  EXPECT_EQ(holdings[7]["shares"], "577218");
  EXPECT_EQ(holdings[7]["as_of_date"], "2022-12-13");
  // The standalone holding keeps its indirect ownership code, and percent_of_class stays empty.
  EXPECT_EQ(holdings[7]["direct_indirect"], "I");
  EXPECT_EQ(holdings[7]["percent_of_class"], "");
}

TEST(OwnershipXmlTest, Form3HoldingsAndInitialRoles) {
  ExtractWorkdir dir;
  dir.add_fixture("1246215", "000124621520000001", "form4.xml", "sec/form3-snowflake.xml", "3");
  OwnershipStats stats = dir.run_step(extract_ownership_xml);
  EXPECT_EQ(stats.form3.files_read, 1u);
  // Seven rows: one role and six holdings, with no transactions for Form 3.
  EXPECT_EQ(stats.form3.rows_written, 7u);
  EXPECT_EQ(stats.form4.files_read, 0u);

  std::vector<TableRow> roles = dir.rows("role");
  ASSERT_EQ(roles.size(), 1u);
  // A Form 3 role carries initial in its id and a since_date, which is empty on the Form 4 role.
  EXPECT_EQ(roles[0]["role_nid"], "1246215-1640147-initial-director");
  EXPECT_EQ(roles[0]["since_date"], "2020-09-15");
  EXPECT_EQ(roles[0]["source_form"], "3");

  std::vector<TableRow> holdings = dir.rows("holding");
  ASSERT_EQ(holdings.size(), 6u);
  for (size_t j = 0; j < holdings.size(); ++j) {
    // Form 3 holdings are numbered -h-j from zero, unlike the -sh-j of standalone Form 4 holdings,
    // and all share one as-of date.
    EXPECT_EQ(holdings[j]["holding_nid"], "0001246215-20-000001-h-" + std::to_string(j));
    EXPECT_EQ(holdings[j]["as_of_date"], "2020-09-15");
    EXPECT_EQ(holdings[j]["source_lot"], std::to_string(j));
    EXPECT_EQ(holdings[j]["source_form"], "3");
  }
  EXPECT_EQ(holdings[0]["security_title"], "Series E Preferred Stock");
  EXPECT_EQ(holdings[0]["is_derivative"], "1");
  EXPECT_EQ(dir.rows("insider_transaction").size(), 0u);
}

TEST(OwnershipXmlTest, Form144Notice) {
  ExtractWorkdir dir;
  dir.add_fixture("1161286", "000116128622000001", "primary_doc.xml", "sec/form144-sec-sample.xml",
                  "144");
  OwnershipStats stats = dir.run_step(extract_ownership_xml);
  EXPECT_EQ(stats.form144.files_read, 1u);
  // Three rows: two planned sales and one past sale written as an insider transaction; the person
  // row is not counted.
  EXPECT_EQ(stats.form144.rows_written, 3u);

  std::vector<TableRow> people = dir.rows("person");
  ASSERT_EQ(people.size(), 1u);
  EXPECT_EQ(people[0]["person_nid"], "cik-1161286");
  EXPECT_EQ(people[0]["display_name"], "van der Velden Jan");
  EXPECT_EQ(people[0]["cik"], "1161286");

  std::vector<TableRow> sales = dir.rows("planned_sale");
  ASSERT_EQ(sales.size(), 2u);
  // Each row carries the broker and market value of its own block, and the
  // acquisition of its class (the first) or position (the second).
  EXPECT_EQ(sales[0]["planned_sale_nid"], "0001161286-22-000001-plan-0");
  EXPECT_EQ(sales[0]["shares"], "17087");
  EXPECT_EQ(sales[0]["security_class"], "Common stock");
  EXPECT_EQ(sales[0]["issuer_cik"], "1118676");
  EXPECT_EQ(sales[0]["broker_name"], "Virtu Financial");
  EXPECT_EQ(sales[0]["aggregate_market_value"], "1282000");
  EXPECT_EQ(sales[0]["securities_acquired_date"], "08/27/2022");
  EXPECT_EQ(sales[0]["nature_of_acquisition"], "Employee Stock Award");
  EXPECT_EQ(sales[0]["source_lot"], "0");
  EXPECT_EQ(sales[1]["planned_sale_nid"], "0001161286-22-000001-plan-1");
  EXPECT_EQ(sales[1]["shares"], "18000");
  EXPECT_EQ(sales[1]["broker_name"], "Virtu Financial 1");
  EXPECT_EQ(sales[1]["aggregate_market_value"], "126500000");
  EXPECT_EQ(sales[1]["securities_acquired_date"], "01/01/1933");
  EXPECT_EQ(sales[1]["nature_of_acquisition"], "Employee Stock Award -1");
  EXPECT_EQ(sales[1]["source_lot"], "1");
  for (const TableRow& row : sales) {
    EXPECT_EQ(row.at("source_form"), "144");
    EXPECT_EQ(row.at("payment_date"), "");
    EXPECT_EQ(row.at("source_url"),
              "/Archives/edgar/data/1161286/000116128622000001/primary_doc.xml");
  }
  std::vector<TableRow> past = dir.rows("insider_transaction");
  ASSERT_EQ(past.size(), 1u);
  // Past sales get -hist- ids and continue the lot count after the planned sales, so the only one
  // has lot 2.
  EXPECT_EQ(past[0]["transaction_nid"], "0001161286-22-000001-hist-0");
  EXPECT_EQ(past[0]["direction"], "sale");
  EXPECT_EQ(past[0]["transaction_code"], "S");
  EXPECT_EQ(past[0]["source_lot"], "2");
}

TEST(OwnershipXmlTest, FormDNotice) {
  ExtractWorkdir dir;
  // Stored under the ownership fetcher's name; the catalogue names the
  // filing's XSL rendering.
  dir.add_fixture("1961089", "000196108923000001", "form4.xml", "sec/formd-1685reit.xml", "D");
  // The index entry overrides the stored form, giving D/A rather than D. Its primary document,
  // without the XSL folder, gives the link, while source_document stays the stored name.
  dir.index_filing("000196108923000001", "D/A", "xslFormDX01/primary_doc.xml");
  OwnershipStats stats = dir.run_step(extract_ownership_xml);
  EXPECT_EQ(stats.formd.files_read, 1u);
  std::vector<TableRow> offerings = dir.rows("offering");
  ASSERT_EQ(offerings.size(), 1u);
  // The Form D offering id is the dashed accession plus -d.
  EXPECT_EQ(offerings[0]["offering_nid"], "0001961089-23-000001-d");
  EXPECT_EQ(offerings[0]["issuer_cik"], "1961089");
  EXPECT_EQ(offerings[0]["offering_type"], "private_placement");
  EXPECT_EQ(offerings[0]["gross_proceeds"], "125000");
  EXPECT_EQ(offerings[0]["net_proceeds"], "125000");
  EXPECT_EQ(offerings[0]["currency"], "USD");
  EXPECT_EQ(offerings[0]["is_overallotment_exercised"], "0");
  EXPECT_EQ(offerings[0]["source_form"], "D/A");
  EXPECT_EQ(offerings[0]["source_document"], "form4.xml");
  EXPECT_EQ(offerings[0]["source_url"],
            "/Archives/edgar/data/1961089/000196108923000001/primary_doc.xml");
  // rows_written counts the offering plus each use_of_proceeds row.
  EXPECT_EQ(stats.formd.rows_written, 1 + dir.rows("use_of_proceeds").size());
}

}  // namespace
}  // namespace sec::extract

namespace sec::extract {
namespace {

// One non-derivative trade for statement(): code is the acquired-or-disposed code. The other
// fields are inserted as text unchanged, so tests can pass malformed numbers.
struct Trade {
  std::string code;
  std::string shares;
  std::string price;
  std::string owned_after;
};

// A Form 3/4/5 statement of owner 0000098765 about issuer 0000012345.
std::string statement(std::string_view type, std::vector<Trade> trades, int holdings,
                      std::string_view relationship = "<isDirector>1</isDirector>") {
  // Builds a document with one reporting owner whose relationship is raw XML, by default a
  // director. Every trade is on Common with transaction code P and direct ownership, and each
  // standalone holding owns 500 shares.
  std::string xml = "<ownershipDocument><documentType>" + std::string(type) +
                    "</documentType><periodOfReport>2024-03-31</periodOfReport>"
                    "<issuer><issuerCik>0000012345</issuerCik></issuer>"
                    "<reportingOwner><reportingOwnerId><rptOwnerCik>0000098765</rptOwnerCik>"
                    "<rptOwnerName>Doe Jane</rptOwnerName></reportingOwnerId>"
                    "<reportingOwnerRelationship>" +
                    std::string(relationship) +
                    "</reportingOwnerRelationship></reportingOwner><nonDerivativeTable>";
  for (const Trade& trade : trades) {
    xml +=
        "<nonDerivativeTransaction><securityTitle><value>Common</value></securityTitle>"
        "<transactionDate><value>2024-03-30</value></transactionDate>"
        "<transactionCoding><transactionCode>P</transactionCode></transactionCoding>"
        "<transactionAmounts><transactionShares><value>" +
        trade.shares + "</value></transactionShares><transactionPricePerShare><value>" +
        trade.price +
        "</value></transactionPricePerShare><transactionAcquiredDisposedCode><value>" + trade.code +
        "</value></transactionAcquiredDisposedCode></transactionAmounts>"
        "<postTransactionAmounts><sharesOwnedFollowingTransaction><value>" +
        trade.owned_after +
        "</value></sharesOwnedFollowingTransaction></postTransactionAmounts>"
        "<ownershipNature><directOrIndirectOwnership><value>D</value>"
        "</directOrIndirectOwnership></ownershipNature></nonDerivativeTransaction>";
  }
  for (int j = 0; j < holdings; ++j) {
    xml +=
        "<nonDerivativeHolding><securityTitle><value>Common</value></securityTitle>"
        "<postTransactionAmounts><sharesOwnedFollowingTransaction><value>500</value>"
        "</sharesOwnedFollowingTransaction></postTransactionAmounts></nonDerivativeHolding>";
  }
  return xml + "</nonDerivativeTable></ownershipDocument>";
}

TEST(OwnershipXmlTest, TransactionsAndHoldingsOfAStatement) {
  ExtractWorkdir dir;
  dir.add_document("12345", "000001234524000007", "form4.xml",
                   statement("4",
                             {{"A", "100", "10.5", "0"},
                              {"d", "5", "2", "95"},
                              {"D", "20", "0", "75"},
                              {"", "1", "1", "74"}},
                             1),
                   "4");
  OwnershipStats stats = dir.run_step(extract_ownership_xml);
  // One role, two transactions, four holdings after them and one more.
  EXPECT_EQ(stats.form4.rows_written, 8u);

  // Only codes A and D make transactions: lower-case d and the empty code are skipped, yet all
  // four trades still give a holding.
  std::vector<TableRow> transactions = dir.rows("insider_transaction");
  ASSERT_EQ(transactions.size(), 2u);
  EXPECT_EQ(transactions[0]["transaction_nid"], "0000012345-24-000007-0-purchase");
  EXPECT_EQ(transactions[0]["shares"], "100");
  EXPECT_EQ(transactions[0]["price_per_share"], "10.5");
  EXPECT_EQ(transactions[0]["total_value"], "1050");
  // The sale keeps its position 2 among the trades in both id and source_lot; its price of 0
  // leaves price and total empty.
  EXPECT_EQ(transactions[1]["transaction_nid"], "0000012345-24-000007-2-sale");
  EXPECT_EQ(transactions[1]["price_per_share"], "");
  EXPECT_EQ(transactions[1]["total_value"], "");
  EXPECT_EQ(transactions[1]["source_lot"], "2");

  std::vector<TableRow> holdings = dir.rows("holding");
  EXPECT_THAT(column(holdings, "holding_nid"),
              testing::ElementsAre("0000012345-24-000007-0-h", "0000012345-24-000007-1-h",
                                   "0000012345-24-000007-2-h", "0000012345-24-000007-3-h",
                                   "0000012345-24-000007-sh-0"));
  EXPECT_THAT(column(holdings, "source_lot"), testing::ElementsAre("0", "1", "2", "3", "4"));
  // A holding after a trade leaving zero shares has empty shares; the standalone holding takes the
  // period of report as its as-of date.
  EXPECT_EQ(holdings[0]["shares"], "");
  EXPECT_EQ(holdings[4]["as_of_date"], "2024-03-31");

  std::vector<TableRow> roles = dir.rows("role");
  ASSERT_EQ(roles.size(), 1u);
  // A director relationship gives a role id ending in director; the person id is cik- plus the
  // unpadded owner CIK.
  EXPECT_EQ(roles[0]["role_nid"], "98765-12345-director");
  EXPECT_EQ(roles[0]["person_nid"], "cik-98765");
  // The catalogue names no primary document: the link is the filing's folder.
  EXPECT_EQ(roles[0]["source_url"], "/Archives/edgar/data/98765/000001234524000007/");
}

TEST(OwnershipXmlTest, TotalValueIsTheExactProductOfTheTexts) {
  // A valid decimal whose 400 zeros make it too long for the exact product.
  const std::string one_with_zeros = "1." + std::string(400, '0');
  const struct Case {
    std::string shares, price, total;
  } cases[] = {
      {"200000", "8.88", "1776000"},
      {"100", "10.5", "1050"},
      {"3", "0.333", "0.999"},
      {"0.5", ".5", "0.25"},
      {"0100.50", "2", "201"},
      {"12.", "3", "36"},
      {"123456789012345678901234567890", "1.5", "185185183518518518351851851835"},
      {"0.1", "0.2", "0.02"},
      // Texts that are no plain decimal fall back to the product of the numbers.
      {"1E3", "2.5", "2500"},
      {"+4", "2", "8"},
      {one_with_zeros, "2", "2"},  // too long for an exact product
      // Nothing unless both are numbers above zero.
      {"-5", "2", ""},
      {"5", "-2", ""},
      {"0", "2", ""},
      {"1,000", "2", ""},
      {"abc", "2", ""},
      {"", "2", ""},
  };
  // Every trade uses code A, so each case gives one transaction in case order, even when it has no
  // usable total.
  std::vector<Trade> trades;
  for (const Case& c : cases) trades.push_back({"A", c.shares, c.price, "1"});
  ExtractWorkdir dir;
  dir.add_document("12345", "000001234524000007", "a.xml", statement("4", trades, 0), "4");
  dir.run_step(extract_ownership_xml);
  std::vector<TableRow> transactions = dir.rows("insider_transaction");
  // Two traced cases: 3 x 0.333 = 0.999 exactly, and 0100.50 x 2 = 201 with leading and trailing
  // zeros dropped.
  ASSERT_EQ(transactions.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(transactions[i]["total_value"], cases[i].total)
        << cases[i].shares << " x " << cases[i].price;
  }
}

TEST(OwnershipXmlTest, KindsAndInitialRoles) {
  ExtractWorkdir dir;
  // The folder name is already a dashed accession, and source_accession keeps it in that form.
  dir.add_document("12345", "0000012345-24-000001", "a.xml",
                   statement("3", {{"A", "1", "1", "1"}}, 2,
                             "<isDirector>true</isDirector><isOfficer>1</isOfficer>"
                             "<officerTitle>Chief Financial Officer</officerTitle>"),
                   "3");
  dir.add_document("12345", "000001234524000002", "b.xml", statement("5/A", {}, 1), "5/A");
  // The count follows the document's own type: this 4/A statement, indexed as 10-K, is counted
  // under Form 4.
  dir.add_document("12345", "000001234524000003", "c.xml", statement("4/A", {}, 0), "10-K");
  OwnershipStats stats = dir.run_step(extract_ownership_xml);
  // A trade inside a Form 3 yields neither a transaction nor a holding; isDirector true counts
  // like 1, and the officer flag adds a second role.
  EXPECT_EQ(stats.form3.files_read, 1u);
  EXPECT_EQ(stats.form3.rows_written, 4u);  // two roles, two holdings; no transaction
  EXPECT_EQ(stats.form5.files_read, 1u);
  // The amended Form 5 gives one role and one holding.
  EXPECT_EQ(stats.form5.rows_written, 2u);
  EXPECT_EQ(stats.form4.files_read, 1u);
  // One owner across three filings gives one person row.
  EXPECT_EQ(dir.rows("person").size(), 1u);

  // Filings come in directory-listing order: pick the rows by their form.
  std::vector<TableRow> roles = dir.rows("role");
  // Four roles: two initial ones from Form 3 and one each from the 5/A and the 4/A.
  ASSERT_EQ(roles.size(), 4u);
  std::vector<TableRow> initial = of_form(roles, "3");
  ASSERT_EQ(initial.size(), 2u);
  EXPECT_EQ(initial[0]["role_nid"], "98765-12345-initial-director");
  EXPECT_EQ(initial[0]["officer_title"], "");
  EXPECT_EQ(initial[0]["since_date"], "2024-03-31");
  EXPECT_EQ(initial[1]["role_nid"], "98765-12345-initial-officer");
  EXPECT_EQ(initial[1]["officer_title"], "Chief Financial Officer");
  EXPECT_EQ(initial[1]["source_accession"], "0000012345-24-000001");
  std::vector<TableRow> amended = of_form(roles, "5/A");
  ASSERT_EQ(amended.size(), 1u);
  // Roles from later forms have no initial in the id and no since_date.
  EXPECT_EQ(amended[0]["role_nid"], "98765-12345-director");
  EXPECT_EQ(amended[0]["since_date"], "");
  EXPECT_EQ(dir.rows("insider_transaction").size(), 0u);
}

TEST(OwnershipXmlTest, WhichFilesAreReadAndCounted) {
  ExtractWorkdir dir;
  std::string form4 = statement("4", {}, 1);
  dir.add_document("12345", "000001234524000001", "FORM4.XML", form4, "4");
  dir.add_document("12345", "000001234524000001", "notes.htm", form4, "4");
  dir.add_document("12345", "000001234524000002", ".xml", form4, "4");
  dir.add_document("12345", "000001234524000003", "form4.xml", form4, "");  // not indexed
  dir.add_fixture("12345", "000001234524000004", "infotable.xml",
                  "sec/13f-infotable-sec-sample.xml", "13F-HR");
  dir.add_document("12345", "000001234524000005", "broken.xml", "<ownershipDocument>", "4");
  // A directory with a document's name, indexed as Form 4.
  std::filesystem::create_directories(dir.root() / "raw/filings/12345/000001234524000006/d.xml");
  dir.index_filing("000001234524000006", "4");
  OwnershipStats stats = dir.run_step(extract_ownership_xml);
  // Of the seven entries, only .xml is read, giving a role and a holding. Three others count as
  // parse errors, and the rest are skipped without being counted.
  EXPECT_EQ(stats.form4.files_read, 1u);
  EXPECT_EQ(stats.form4.parse_errors, 3u);
  EXPECT_EQ(stats.form4.rows_written, 2u);
  std::vector<TableRow> holdings = dir.rows("holding");
  ASSERT_EQ(holdings.size(), 1u);
  // A file named only .xml is still read, and its rows record that name as source_document.
  EXPECT_EQ(holdings[0]["source_document"], ".xml");
}

TEST(OwnershipXmlTest, IssuerOutsideTheCikSetIsNotCounted) {
  ExtractWorkdir dir;
  // The directory names another company: the issuer inside the document counts.
  dir.add_document("98765", "000009876524000001", "form4.xml", statement("4", {}, 1), "4");
  dir.filter.ciks = std::set<uint64_t>{99999};
  OwnershipStats stats = dir.run_step(extract_ownership_xml);
  // A statement outside the CIK set counts neither as read nor as an error.
  EXPECT_EQ(stats.form4.files_read, 0u);
  EXPECT_EQ(stats.form4.parse_errors, 0u);
  EXPECT_EQ(dir.rows("holding").size(), 0u);

  ExtractWorkdir kept;
  kept.add_document("98765", "000009876524000001", "form4.xml", statement("4", {}, 1), "4");
  // Filtering on the issuer's CIK instead of the folder's keeps the same filing.
  kept.filter.ciks = std::set<uint64_t>{12345};
  EXPECT_EQ(kept.run_step(extract_ownership_xml).form4.files_read, 1u);
}

TEST(OwnershipXmlTest, NoFilingsDirectory) {
  ExtractWorkdir dir;
  // With the raw tree removed there is no filings directory, and the step still returns stats with
  // zero counts.
  std::filesystem::remove_all(dir.root() / "raw");
  OwnershipStats stats = dir.run_step(extract_ownership_xml);
  EXPECT_EQ(stats.form4.files_read + stats.form4.parse_errors, 0u);
}

}  // namespace
}  // namespace sec::extract
