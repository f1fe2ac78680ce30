/*
 * Tests the ownership-filing parser: parse_xml_filing reads a fixture file and parse_xml_document
 * reads a string, and each returns an optional XmlFiling variant whose index 0 holds a Form4Doc
 * that the tests check field by field. Two small helpers build documents in memory. ownership_doc
 * wraps a body in a minimal document with a document type, an issuer CIK and one reporting owner.
 * transaction adds a 100-share non-derivative record whose price may carry a footnote reference.
 * Other cases cover the CIK filter, flag parsing, footnote price-range correction, text decoding,
 * and the free helpers numeric_prefix, footnote_price_range, parse_f64_or_zero and
 * strip_cik_zeros.
 */
#include "sec/parsers/form4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/fixtures.h"

namespace sec::parsers::form4 {
namespace {

using testing_support::FixturePath;

// A Form 4 with the given issuer CIK, owner block and body.
std::string ownership_doc(const std::string& body, const std::string& type = "4",
                          const std::string& issuer_cik = "0000320193") {
  // The issuer CIK is inserted exactly as given, so callers can pass padded, blank or all-zero
  // values. The body follows the fixed reporting owner, so an owner block passed in body is the
  // later one, and it is the one the parse keeps.
  return "<?xml version=\"1.0\"?>\n<ownershipDocument><documentType>" + type +
         "</documentType><issuer><issuerCik>" + issuer_cik +
         "</issuerCik><issuerName>Apple Inc.</issuerName></issuer>"
         "<reportingOwner><reportingOwnerId><rptOwnerCik>0001214156</rptOwnerCik>"
         "<rptOwnerName>COOK TIMOTHY D</rptOwnerName></reportingOwnerId></reportingOwner>" +
         body + "</ownershipDocument>";
}

// Shares are always 100, which is why shares_text checks expect "100". price_footnote sits inside
// transactionPricePerShare after the value, the place where a footnote reference has to be to
// affect the price.
std::string transaction(const std::string& price, const std::string& price_footnote = "") {
  return "<nonDerivativeTransaction><transactionAmounts><transactionShares><value>100</value>"
         "</transactionShares><transactionPricePerShare><value>" + price + "</value>" +
         price_footnote + "</transactionPricePerShare></transactionAmounts>"
         "</nonDerivativeTransaction>";
}

// Records a non-fatal failure and returns a default Form4Doc when the result is absent or another
// variant, so the caller's later checks still run; a nullptr filter applies no CIK filtering.
Form4Doc parse_form4(const std::string& xml, const CikFilter* filter = nullptr) {
  auto filing = parse_xml_document(filter, xml);
  if (!filing || !std::holds_alternative<Form4Doc>(*filing)) {
    ADD_FAILURE() << "not a Form 4: " << xml;
    return {};
  }
  return std::get<Form4Doc>(*filing);
}

TEST(Form4Test, SnowflakeForm4WithFootnotedSalePrices) {
  // The fixture holds one option exercise, five sales with code S and the option's derivative
  // line, plus eight indirect holdings.
  auto filing = parse_xml_filing(nullptr, FixturePath("sec/form4-snowflake-2022.xml"));
  ASSERT_TRUE(filing.has_value());
  const Form4Doc& doc = std::get<Form4Doc>(*filing);
  EXPECT_EQ(doc.document_type, "4");
  EXPECT_EQ(doc.period_of_report, "2022-12-13");
  EXPECT_EQ(doc.issuer_cik, "1640147");
  EXPECT_EQ(doc.issuer_name, "Snowflake Inc.");
  EXPECT_EQ(doc.issuer_trading_symbol, "SNOW");
  EXPECT_EQ(doc.rpt_owner_cik, "1402349");
  EXPECT_EQ(doc.rpt_owner_name, "Scarpelli Michael");
  EXPECT_EQ(doc.officer_title, "Chief Financial Officer");
  EXPECT_FALSE(doc.is_director);
  EXPECT_TRUE(doc.is_officer);
  EXPECT_FALSE(doc.is_ten_percent_owner);
  EXPECT_FALSE(doc.is_other);

  // Transactions keep the fixture's order: index 0 is the exercise, 1 to 5 are the sales and 6 is
  // the derivative record.
  ASSERT_EQ(doc.transactions.size(), 7u);
  const Form4Transaction& exercise = doc.transactions[0];
  EXPECT_EQ(exercise.security_title, "Class A Common Stock");
  EXPECT_EQ(exercise.transaction_date, "2022-12-13");
  EXPECT_EQ(exercise.transaction_code, "M");
  EXPECT_EQ(exercise.acquired_disposed_code, "A");
  EXPECT_EQ(exercise.direct_indirect, "D");
  EXPECT_EQ(exercise.shares, 200000);
  // Exact double comparison works because each decimal text parses to the same double as the
  // literal written here.
  EXPECT_EQ(exercise.price_per_share, 8.88);
  EXPECT_EQ(exercise.shares_text, "200000");
  EXPECT_EQ(exercise.price_text, "8.88");
  EXPECT_EQ(exercise.shares_owned_following, 301097);
  EXPECT_FALSE(exercise.is_derivative);
  // The five sales lie inside their footnoted ranges and keep their prices.
  const double sale_prices[] = {150.841, 151.814, 152.655, 153.872, 154.76};
  const double sale_shares[] = {73170, 74907, 41986, 5496, 4441};
  for (int i = 0; i < 5; ++i) {
    const Form4Transaction& sale = doc.transactions[1 + i];
    EXPECT_EQ(sale.transaction_code, "S");
    EXPECT_EQ(sale.acquired_disposed_code, "D");
    EXPECT_EQ(sale.price_per_share, sale_prices[i]);
    EXPECT_EQ(sale.shares, sale_shares[i]);
  }
  // The last sale's holdings follow from the exercise: 301097 after acquiring, minus 73170 + 74907
  // + 41986 + 5496 + 4441 = 200000 sold, leaves 101097.
  EXPECT_EQ(doc.transactions[5].shares_owned_following, 101097);
  const Form4Transaction& option = doc.transactions[6];
  EXPECT_TRUE(option.is_derivative);
  EXPECT_EQ(option.security_title, "Stock Option (Right to Buy)");
  EXPECT_EQ(option.shares, 200000);
  EXPECT_EQ(option.price_per_share, 0);
  EXPECT_EQ(option.shares_owned_following, 2219299);

  ASSERT_EQ(doc.holdings.size(), 8u);
  const double held[] = {577218, 178947, 9686, 2755, 9686, 2755, 9686, 2755};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(doc.holdings[i].security_title, "Class A Common Stock");
    EXPECT_EQ(doc.holdings[i].direct_indirect, "I");
    EXPECT_EQ(doc.holdings[i].shares_owned_following, held[i]);
    EXPECT_FALSE(doc.holdings[i].is_derivative);
  }
}

TEST(Form4Test, Form4With374WaterAwards) {
  // Two records come back, a non-derivative award with code A and a derivative line, and no
  // separate holdings.
  auto filing = parse_xml_filing(nullptr, FixturePath("sec/form4-374water.xml"));
  ASSERT_TRUE(filing.has_value());
  const Form4Doc& doc = std::get<Form4Doc>(*filing);
  EXPECT_EQ(doc.issuer_cik, "933972");
  EXPECT_EQ(doc.issuer_trading_symbol, "SCWO");
  EXPECT_EQ(doc.rpt_owner_cik, "2064133");
  EXPECT_EQ(doc.rpt_owner_name, "Melkote Rajesh Ramaswamy");
  EXPECT_TRUE(doc.is_officer);
  EXPECT_FALSE(doc.is_director);
  EXPECT_EQ(doc.officer_title, "Chief Technology Officer");
  ASSERT_EQ(doc.transactions.size(), 2u);
  EXPECT_EQ(doc.transactions[0].security_title, "Common Stock (restricted stock units)");
  EXPECT_EQ(doc.transactions[0].shares, 757756);
  EXPECT_EQ(doc.transactions[0].transaction_code, "A");
  EXPECT_TRUE(doc.transactions[1].is_derivative);
  EXPECT_EQ(doc.transactions[1].shares, 757576);
  EXPECT_EQ(doc.transactions[1].shares_owned_following, 757756);
  EXPECT_TRUE(doc.holdings.empty());
}

TEST(Form4Test, SnowflakeForm3DerivativeHoldingsCountUnderlyingShares) {
  // A Form 3 reports holdings only, so transactions stays empty, and each derivative holding's
  // shares_owned_following carries its count of underlying shares.
  auto filing = parse_xml_filing(nullptr, FixturePath("sec/form3-snowflake.xml"));
  ASSERT_TRUE(filing.has_value());
  const Form4Doc& doc = std::get<Form4Doc>(*filing);
  EXPECT_EQ(doc.document_type, "3");
  EXPECT_EQ(doc.period_of_report, "2020-09-15");
  EXPECT_EQ(doc.rpt_owner_cik, "1246215");
  EXPECT_EQ(doc.rpt_owner_name, "GARRETT MARK");
  EXPECT_TRUE(doc.is_director);
  EXPECT_FALSE(doc.is_officer);
  EXPECT_EQ(doc.officer_title, "");
  EXPECT_TRUE(doc.transactions.empty());
  ASSERT_EQ(doc.holdings.size(), 6u);
  const double underlying[] = {134018, 383594, 95898, 95898, 95898, 95898};
  const char* direct[] = {"I", "D", "I", "I", "I", "I"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(doc.holdings[i].is_derivative);
    EXPECT_EQ(doc.holdings[i].shares_owned_following, underlying[i]);
    EXPECT_EQ(doc.holdings[i].direct_indirect, direct[i]);
  }
  EXPECT_EQ(doc.holdings[0].security_title, "Series E Preferred Stock");
  EXPECT_EQ(doc.holdings[1].security_title, "Stock Option (Right to Buy)");
}

TEST(Form4Test, Form3WithNoSecuritiesAndForm5) {
  auto form3 = parse_xml_filing(nullptr, FixturePath("sec/form3-no-securities.xml"));
  ASSERT_TRUE(form3.has_value());
  const Form4Doc& empty = std::get<Form4Doc>(*form3);
  EXPECT_EQ(empty.issuer_cik, "867773");
  EXPECT_EQ(empty.issuer_name, "SUNPOWER CORP");
  EXPECT_EQ(empty.rpt_owner_name, "Hegde Vinayak");
  EXPECT_TRUE(empty.is_director);
  EXPECT_TRUE(empty.transactions.empty());
  EXPECT_TRUE(empty.holdings.empty());

  // A Form 5 is read into the same Form4Doc; its one transaction is a gift with code G.
  auto form5 = parse_xml_filing(nullptr, FixturePath("sec/form5-snowflake.xml"));
  ASSERT_TRUE(form5.has_value());
  const Form4Doc& doc = std::get<Form4Doc>(*form5);
  EXPECT_EQ(doc.document_type, "5");
  EXPECT_EQ(doc.rpt_owner_name, "McMahon John Dennis");
  ASSERT_EQ(doc.transactions.size(), 1u);
  EXPECT_EQ(doc.transactions[0].transaction_code, "G");
  EXPECT_EQ(doc.transactions[0].shares, 61386);
  EXPECT_EQ(doc.transactions[0].shares_owned_following, 54666);
  ASSERT_EQ(doc.holdings.size(), 2u);
  EXPECT_EQ(doc.holdings[0].shares_owned_following, 151188);
  EXPECT_EQ(doc.holdings[1].shares_owned_following, 125737);
}

// Index 0 is a Form4Doc, and 3 is the variant these tests get when a required CIK is blank or
// missing; an unknown document type, or none at all, gives no result. 4/A, 5 and a padded 3 are
// accepted, while 10 and 4a are not. The last case has an issuer CIK but no reporting-owner CIK
// and still gets index 3.
TEST(Form4Test, DocumentTypesAndRequiredCiks) {
  struct Case {
    std::string xml;
    int variant;  // index in XmlFiling; -1: absent
  } cases[] = {
      {ownership_doc("", "4/A"), 0},
      {ownership_doc("", "5"), 0},
      {ownership_doc("", " 3 "), 0},  // element text is trimmed
      {ownership_doc("", "10"), -1},
      {ownership_doc("", "4a"), -1},
      {"<ownershipDocument><issuer><issuerCik>1</issuerCik></issuer></ownershipDocument>", -1},
      {ownership_doc("", "4", "  "), 3},
      {"<ownershipDocument><documentType>4</documentType><issuer><issuerCik>1</issuerCik>"
       "</issuer></ownershipDocument>",
       3},
  };
  for (const Case& c : cases) {
    auto filing = parse_xml_document(nullptr, c.xml);
    EXPECT_EQ(filing ? static_cast<int>(filing->index()) : -1, c.variant) << c.xml;
  }
}

TEST(Form4Test, CikZerosAndIssuerFilter) {
  // Leading zeros are stripped, so 0000320193 becomes 320193, and an all-zero CIK keeps a single 0
  // rather than becoming empty.
  EXPECT_EQ(parse_form4(ownership_doc("")).issuer_cik, "320193");
  EXPECT_EQ(parse_form4(ownership_doc("", "4", "0000")).issuer_cik, "0");
  // A filter holds numeric CIKs that are compared after stripping. A matching issuer gives index 0
  // and any other issuer gives 3; nullptr accepts every issuer, while an empty filter accepts
  // none.
  CikFilter apple = {320193};
  CikFilter none;
  struct Case {
    const CikFilter* filter;
    std::string issuer;
    int variant;
  } cases[] = {
      {&apple, "0000320193", 0}, {&apple, "789019", 3}, {nullptr, "0000320193", 0},
      {nullptr, "789019", 0},    {&none, "0000320193", 3}, {&none, "789019", 3},
  };
  for (const Case& c : cases) {
    auto filing = parse_xml_document(c.filter, ownership_doc("", "4", c.issuer));
    ASSERT_TRUE(filing.has_value());
    EXPECT_EQ(static_cast<int>(filing->index()), c.variant) << c.issuer;
  }
}

// Only TRUE, true and 1, after trimming, set the flag; yes, 0, false and 01 all clear it.
TEST(Form4Test, RelationshipFlags) {
  struct Case {
    std::string text;
    bool director;
  } cases[] = {{"TRUE", true}, {"true", true}, {"1", true}, {" 1 ", true},
               {"yes", false}, {"0", false},   {"false", false}, {"01", false}};
  for (const Case& c : cases) {
    std::string owner = "<reportingOwner><reportingOwnerId><rptOwnerCik>7</rptOwnerCik>"
                        "</reportingOwnerId><reportingOwnerRelationship><isDirector>" +
                        c.text + "</isDirector></reportingOwnerRelationship></reportingOwner>";
    EXPECT_EQ(parse_form4(ownership_doc(owner)).is_director, c.director) << c.text;
  }
  // A flag whose text is only white space leaves the flag as it was.
  std::string blank = "<reportingOwnerRelationship><isDirector>1</isDirector>"
                      "<isDirector>  </isDirector></reportingOwnerRelationship>";
  EXPECT_TRUE(parse_form4(ownership_doc(blank)).is_director);
}

TEST(Form4Test, LastReportingOwnerKeepsOnlyItsOwnFields) {
  std::string owners =
      "<reportingOwner><reportingOwnerId><rptOwnerCik>0000000111</rptOwnerCik>"
      "<rptOwnerName>First Owner</rptOwnerName></reportingOwnerId>"
      "<reportingOwnerRelationship><isDirector>1</isDirector><isOfficer>1</isOfficer>"
      "<officerTitle>CEO</officerTitle></reportingOwnerRelationship></reportingOwner>"
      "<reportingOwner><reportingOwnerId><rptOwnerCik>0000000222</rptOwnerCik>"
      "<rptOwnerName>Second Fund LP</rptOwnerName></reportingOwnerId>"
      "<reportingOwnerRelationship><isTenPercentOwner>1</isTenPercentOwner>"
      "</reportingOwnerRelationship></reportingOwner>";
  Form4Doc doc = parse_form4(ownership_doc(owners));
  // The later owner replaces the CIK, the name and every relationship field, so the first owner's
  // director and officer flags and its title do not carry over.
  EXPECT_EQ(doc.rpt_owner_cik, "222");
  EXPECT_EQ(doc.rpt_owner_name, "Second Fund LP");
  EXPECT_TRUE(doc.is_ten_percent_owner);
  EXPECT_FALSE(doc.is_director);
  EXPECT_FALSE(doc.is_officer);
  EXPECT_EQ(doc.officer_title, "");
}

TEST(Form4Test, ValueElementsStandForTheirParent) {
  // -1 marks a missing transaction. The shares text goes through the plain number rule: a comma
  // makes 1,500 read as 0, a decimal part is kept and surrounding spaces are trimmed.
  auto shares_of = [](const std::string& text) {
    Form4Doc doc = parse_form4(ownership_doc(
        "<nonDerivativeTransaction><transactionAmounts><transactionShares><value>" + text +
        "</value></transactionShares></transactionAmounts></nonDerivativeTransaction>"));
    return doc.transactions.empty() ? -1.0 : doc.transactions[0].shares;
  };
  EXPECT_EQ(shares_of("1,500"), 0);
  EXPECT_EQ(shares_of("1500.25"), 1500.25);
  EXPECT_EQ(shares_of(" 42 "), 42);
  // A value outside any record, or a transaction field outside a transaction, is ignored.
  Form4Doc doc = parse_form4(ownership_doc(
      "<value>9</value><transactionShares><value>5</value></transactionShares>"));
  EXPECT_TRUE(doc.transactions.empty());
}

// The cases bear out a band from a tenth of the range's low to ten times its high. With 10.50 to
// 11.00, 1.00 lies under 1.05 and becomes the midpoint 10.75; 105 lies under 110 and is kept; 115
// lies over 110 and is replaced. A zero price, a low above the high, a zero low, or a footnote
// with no range leaves the price alone.
TEST(Form4Test, FootnotedPriceOutsideItsRangeIsCorrected) {
  const std::string footnote_ref = "<footnoteId id=\"F1\"/>";
  auto price_with = [&](const std::string& price, const std::string& footnote) {
    Form4Doc doc = parse_form4(ownership_doc(transaction(price, footnote_ref) +
                                             "<footnotes><footnote id=\"F1\">" + footnote +
                                             "</footnote></footnotes>"));
    return doc.transactions.empty() ? -1.0 : doc.transactions[0].price_per_share;
  };
  const std::string range = "Prices ranged from $10.50 to $11.00.";
  EXPECT_EQ(price_with("1.00", range), 10.75);
  EXPECT_EQ(price_with("105.00", range), 105.00);
  EXPECT_EQ(price_with("115.00", range), 10.75);
  EXPECT_EQ(price_with("0", range), 0);
  EXPECT_EQ(price_with("1.00", "Prices ranged from $12 to $10."), 1.00);
  EXPECT_EQ(price_with("1000", "Prices ranged from $0 to $5."), 1000);
  EXPECT_EQ(price_with("1000", "Prices ranged from $1,000.00 to $1,020.00"), 1000);
  // Commas inside footnote amounts are read: with 1,000.00 to 1,020.00, 1000 is inside the band,
  // while 1 lies under 100 and moves to the midpoint 1010.
  EXPECT_EQ(price_with("1", "Prices ranged from $1,000.00 to $1,020.00"), 1010);
  EXPECT_EQ(price_with("1.00", "No range given."), 1.00);
  // The reference must be an empty-element footnoteId inside the price element.
  Form4Doc written_out = parse_form4(ownership_doc(
      transaction("1.00", "<footnoteId id=\"F1\"></footnoteId>") +
      "<footnotes><footnote id=\"F1\">" + range + "</footnote></footnotes>"));
  EXPECT_EQ(written_out.transactions[0].price_per_share, 1.00);
  // A later footnote with the same id replaces the earlier one.
  // 5 is inside what the first F1 allows but below a tenth of the second's low.
  Form4Doc replaced = parse_form4(ownership_doc(
      transaction("5", footnote_ref) + "<footnotes><footnote id=\"F1\">" + range +
      "</footnote><footnote id=\"F1\">ranged from $100 to $120</footnote></footnotes>"));
  // 110 is the midpoint of the replacing footnote's 100 to 120.
  EXPECT_EQ(replaced.transactions[0].price_per_share, 110);
}

TEST(Form4Test, TransactionKeepsTheTextsOfItsSharesAndPrice) {
  // shares_text and price_text keep the trimmed source text, not a reformatted number. 1E2 stays
  // 1E2, and its value 100 lies inside the 1.05 to 110 band, so it is not replaced.
  auto texts_of = [](const std::string& price, const std::string& footnotes) {
    Form4Doc doc = parse_form4(ownership_doc(transaction(price, "<footnoteId id=\"F1\"/>") +
                                             "<footnotes><footnote id=\"F1\">" + footnotes +
                                             "</footnote></footnotes>"));
    const Form4Transaction& t = doc.transactions.at(0);
    return t.shares_text + " " + t.price_text;
  };
  const std::string range = "Prices ranged from $10.50 to $11.00.";
  EXPECT_EQ(texts_of(" 105.00 ", range), "100 105.00");
  EXPECT_EQ(texts_of("1E2", range), "100 1E2");
  // A price its footnote's range replaces has the text of the midpoint.
  EXPECT_EQ(texts_of("1.00", range), "100 10.75");
}

TEST(Form4Test, ElementTextIsTheDataAfterTheLastChild) {
  Form4Doc doc = parse_form4(ownership_doc(
      transaction("0.5", "<footnoteId id=\"F1\"/>") +
      "<footnotes><footnote id=\"F1\">ranged from $9<b></b> to $11 and from $10 to $12"
      "</footnote></footnotes>"));
  // The footnote's text is " to $11 and from $10 to $12", so the range is 10 to 12.
  EXPECT_EQ(doc.transactions[0].price_per_share, 11);
}

TEST(Form4Test, TextDecodingCdataAndReferences) {
  // Splices raw markup in place of the helper's fixed ten-character issuer name and reports
  // <absent> when parsing fails or yields a variant other than a Form4Doc.
  auto name_of = [](const std::string& raw) {
    auto filing = parse_xml_document(
        nullptr, ownership_doc("", "4") .replace(
                     ownership_doc("", "4").find("Apple Inc."), 10, raw));
    return filing && filing->index() == 0 ? std::get<Form4Doc>(*filing).issuer_name
                                          : std::string("<absent>");
  };
  EXPECT_EQ(name_of("AT&amp;T"), "AT&T");
  EXPECT_EQ(name_of("&#65;&#x42;"), "AB");
  EXPECT_EQ(name_of("<![CDATA[Kept & Co]]>"), "Kept & Co");
  EXPECT_EQ(name_of("A<!-- note -->B"), "AB");
  // XML predefines only five entities, so an undeclared one such as nbsp makes the whole document
  // fail.
  EXPECT_EQ(name_of("&nbsp;"), "<absent>");
}

TEST(Form4Test, UnreadableAndMalformedInputIsAbsent) {
  // A missing file, a zero-byte file, an unclosed root and input opening with bytes 0xFF 0xFE all
  // give an empty result rather than a document.
  EXPECT_FALSE(parse_xml_filing(nullptr, FixturePath("sec/no-such-file.xml")).has_value());
  std::filesystem::path empty = std::filesystem::temp_directory_path() / "form4_test_empty.xml";
  // Opening and closing an ofstream creates the empty file, which is removed once checked.
  std::ofstream(empty).close();
  EXPECT_FALSE(parse_xml_filing(nullptr, empty).has_value());
  std::filesystem::remove(empty);
  EXPECT_FALSE(parse_xml_document(nullptr, "<ownershipDocument>").has_value());
  EXPECT_FALSE(parse_xml_document(nullptr, "\xFF\xFE<a/>").has_value());
}

// The prefix takes digits, commas and at most one dot. A comma is kept only when at least three
// digits follow, so 1,23 stops at 1 and 7, at 7, while 1,0001 keeps all its digits. A second dot
// ends the prefix, and text with no leading digit or dot gives an empty one.
TEST(Form4Test, NumericPrefix) {
  struct Case {
    std::string text;
    std::string prefix;
  } cases[] = {{"1,234.50 per", "1,234.50"}, {"1,23", "1"},   {"12.5.6", "12.5"},
               {"abc", ""},                  {".5x", ".5"},   {"1,000,000", "1,000,000"},
               {"1,0001", "1,0001"},         {"7,", "7"},     {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(numeric_prefix(c.text), c.prefix) << c.text;
}

// A range needs a lowercase from, a dollar sign before each amount and a digit in each amount.
// Other words may sit between the low amount and to, as "up to" shows, and commas within amounts
// are read.
TEST(Form4Test, FootnotePriceRange) {
  using Range = std::optional<std::pair<double, double>>;
  struct Case {
    std::string text;
    Range range;
  } cases[] = {
      {"ranging from $150.300 to $151.295, inclusive", std::pair(150.3, 151.295)},
      {"from $1,000 to $1,200.5", std::pair(1000.0, 1200.5)},
      {"From $1 to $2", std::nullopt},
      {"from $1 to 2", std::nullopt},
      {"from $x to $2", std::nullopt},
      {"from $. to $2", std::nullopt},
      {"ranged from $3 up to $4", std::pair(3.0, 4.0)},
  };
  for (const Case& c : cases) EXPECT_EQ(footnote_price_range(c.text), c.range) << c.text;
}

TEST(Form4Test, NumberAndCikConversions) {
  // parse_f64_or_zero trims and reads plain, signed and exponent forms, including Infinity, but a
  // comma or a currency sign gives 0.
  EXPECT_EQ(parse_f64_or_zero(" 12.5 "), 12.5);
  EXPECT_EQ(parse_f64_or_zero("1,000"), 0);
  EXPECT_EQ(parse_f64_or_zero("$5"), 0);
  EXPECT_EQ(parse_f64_or_zero("-2e3"), -2000);
  EXPECT_TRUE(std::isinf(parse_f64_or_zero("Infinity")));
  // strip_cik_zeros trims, keeps one 0 for an all-zero CIK and returns text with a non-digit
  // unchanged.
  EXPECT_EQ(strip_cik_zeros(" 0000320193 "), "320193");
  EXPECT_EQ(strip_cik_zeros("0000"), "0");
  EXPECT_EQ(strip_cik_zeros("12a"), "12a");
}

}  // namespace
}  // namespace sec::parsers::form4
