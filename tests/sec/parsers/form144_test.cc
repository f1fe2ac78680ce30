/*
 * Tests how form4::parse_xml_document and parse_xml_filing recognise a Form 144 and return it in
 * an XmlFiling variant. A CikFilter that excludes the filing gives XmlSkip, and input that is
 * rejected gives an empty result; read_form144 is checked for its error texts. Each
 * securitiesInformation or securitiesToBeSoldInfo block opens a sale record, each
 * securitiesToBeSold block opens an acquisition record, and each sellerDetails opens a seller. The
 * same fields outside any record fill the document itself, and the document keeps the broker and
 * acquisition fields of the last block. Builders compose notices, and the tables of cases compare
 * records field by field.
 */
#include "sec/parsers/form144.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sec/parsers/form4.h"
#include "support/fixtures.h"

namespace sec::parsers::form144 {
namespace {

using testing_support::FixturePath;

// Fails the test and returns a default document when parsing yields nothing or another
// alternative. The checks that follow then report mismatches instead of throwing from std::get.
Form144Doc accepted_form144(const std::string& xml) {
  auto filing = form4::parse_xml_document(nullptr, xml);
  if (!filing || !std::holds_alternative<Form144Doc>(*filing)) {
    ADD_FAILURE() << "not accepted as a Form 144: " << xml;
    return {};
  }
  return std::get<Form144Doc>(*filing);
}

// Supplies a filer CIK and an issuer CIK, so only the body decides acceptance. A notice without
// filerCik comes back as a different alternative.
std::string notice(const std::string& body) {
  return "<edgarSubmission><filerCik>0001</filerCik><issuerCik>0000320193</issuerCik>" + body +
         "</edgarSubmission>";
}

TEST(Form144Test, AppleNoticeWithPrefixesAndLeadingLineFeed) {
  // A null filter accepts the filing whatever its CIKs.
  auto filing = form4::parse_xml_filing(nullptr, FixturePath("sec/form144-apple.xml"));
  ASSERT_TRUE(filing.has_value());
  ASSERT_TRUE(std::holds_alternative<Form144Doc>(*filing));
  const Form144Doc& doc = std::get<Form144Doc>(*filing);
  EXPECT_EQ(doc.filer_cik, "0001513362");
  EXPECT_EQ(doc.filer_name, "Luca Maestri");
  EXPECT_EQ(doc.issuer_cik, "0000320193");
  EXPECT_EQ(doc.issuer_name, "Apple Inc.");
  // The class of the acquired securities, outside any record.
  EXPECT_EQ(doc.security_class, "Common");
  EXPECT_EQ(doc.broker_name, "Goldman Sachs & Co. LLC");
  EXPECT_EQ(doc.broker_address, "200 West Street, New York, NY, 10282");
  // The document-level shares and sale date stay empty because the fixture gives them only inside
  // a sale record, which holds 69996 shares.
  EXPECT_EQ(doc.shares, 0);
  EXPECT_EQ(doc.aggregate_market_value, 11588537.76);
  EXPECT_EQ(doc.approx_sale_date, "");
  EXPECT_EQ(doc.securities_acquired_date, "03/31/2023");
  EXPECT_EQ(doc.nature_of_acquisition, "Acquired as compensation Restricted Stock Units");
  EXPECT_EQ(doc.nature_of_payment, "Compensation");
  ASSERT_EQ(doc.securities_to_be_sold.size(), 1u);
  EXPECT_EQ(doc.securities_to_be_sold[0].security_class, "Common");
  EXPECT_EQ(doc.securities_to_be_sold[0].approx_sale_date, "04/13/2023");
  EXPECT_EQ(doc.securities_to_be_sold[0].shares, 69996);
  EXPECT_EQ(doc.securities_to_be_sold[0].broker_name, "Goldman Sachs & Co. LLC");
  EXPECT_EQ(doc.securities_to_be_sold[0].aggregate_market_value, 11588537.76);
  ASSERT_EQ(doc.acquisitions.size(), 1u);
  EXPECT_EQ(doc.acquisitions[0].security_class, "Common");
  EXPECT_EQ(doc.acquisitions[0].acquired_date, "03/31/2023");
  EXPECT_EQ(doc.acquisitions[0].nature_of_acquisition,
            "Acquired as compensation Restricted Stock Units");
  ASSERT_EQ(doc.sellers.size(), 1u);
  EXPECT_EQ(doc.sellers[0].name, "Luca Maestri");
  EXPECT_EQ(doc.sellers[0].security_class, "Common");
  EXPECT_EQ(doc.sellers[0].sale_date, "04/06/2023");
  EXPECT_EQ(doc.sellers[0].amount_sold, 200);
  EXPECT_EQ(doc.sellers[0].gross_proceeds, 32932);
  // A filter matching neither the filer's CIK nor the issuer's turns the same file into XmlSkip
  // rather than an error.
  CikFilter other = {789019};
  auto skipped = form4::parse_xml_filing(&other, FixturePath("sec/form144-apple.xml"));
  ASSERT_TRUE(skipped.has_value());
  EXPECT_TRUE(std::holds_alternative<XmlSkip>(*skipped));
}

TEST(Form144Test, SecSampleNotice) {
  auto filing = form4::parse_xml_filing(nullptr, FixturePath("sec/form144-sec-sample.xml"));
  ASSERT_TRUE(filing.has_value());
  ASSERT_TRUE(std::holds_alternative<Form144Doc>(*filing));
  const Form144Doc& doc = std::get<Form144Doc>(*filing);
  EXPECT_EQ(doc.filer_cik, "0001161286");
  EXPECT_EQ(doc.filer_name, "van der Velden Jan");
  EXPECT_EQ(doc.issuer_cik, "0001118676");
  EXPECT_EQ(doc.issuer_name, "RUFUS TEST CO");
  // Two securitiesInformation blocks, one record each with its own broker
  // and market value; those of the later block remain on the document.
  ASSERT_EQ(doc.securities_to_be_sold.size(), 2u);
  EXPECT_EQ(doc.securities_to_be_sold[0].security_class, "Common stock");
  EXPECT_EQ(doc.securities_to_be_sold[0].approx_sale_date, "08/27/2022");
  EXPECT_EQ(doc.securities_to_be_sold[0].shares, 17087);
  EXPECT_EQ(doc.securities_to_be_sold[0].broker_name, "Virtu Financial");
  EXPECT_EQ(doc.securities_to_be_sold[0].aggregate_market_value, 1282000);
  EXPECT_EQ(doc.securities_to_be_sold[1].security_class, "Common stock1");
  EXPECT_EQ(doc.securities_to_be_sold[1].approx_sale_date, "08/27/2022");
  EXPECT_EQ(doc.securities_to_be_sold[1].shares, 18000);
  EXPECT_EQ(doc.securities_to_be_sold[1].broker_name, "Virtu Financial 1");
  EXPECT_EQ(doc.securities_to_be_sold[1].aggregate_market_value, 126500000);
  EXPECT_EQ(doc.broker_name, "Virtu Financial 1");
  EXPECT_EQ(doc.broker_address, "One Liberty Plaza 1, 165 Broadway 1, New York, NY, 10006");
  EXPECT_EQ(doc.aggregate_market_value, 126500000);
  // As in the other fixture, shares and sale date exist only inside records, so the document-level
  // ones stay unset.
  EXPECT_EQ(doc.shares, 0);
  EXPECT_EQ(doc.approx_sale_date, "");
  // Two securitiesToBeSold blocks (how the shares were acquired), one
  // acquisition record each; the later one's fields remain on the document.
  ASSERT_EQ(doc.acquisitions.size(), 2u);
  EXPECT_EQ(doc.acquisitions[0].security_class, "Common stock");
  EXPECT_EQ(doc.acquisitions[0].acquired_date, "08/27/2022");
  EXPECT_EQ(doc.acquisitions[0].nature_of_acquisition, "Employee Stock Award");
  EXPECT_EQ(doc.acquisitions[1].security_class, "Common stock - 2");
  EXPECT_EQ(doc.acquisitions[1].acquired_date, "01/01/1933");
  EXPECT_EQ(doc.acquisitions[1].nature_of_acquisition, "Employee Stock Award -1");
  EXPECT_EQ(doc.security_class, "Common stock - 2");
  EXPECT_EQ(doc.securities_acquired_date, "01/01/1933");
  EXPECT_EQ(doc.nature_of_acquisition, "Employee Stock Award -1");
  EXPECT_EQ(doc.nature_of_payment, "CASH-25");
  ASSERT_EQ(doc.sellers.size(), 1u);
  EXPECT_EQ(doc.sellers[0].name, "Virtu Financial");
  EXPECT_EQ(doc.sellers[0].security_class, "Common Stock");
  EXPECT_EQ(doc.sellers[0].sale_date, "08/27/2022");
  EXPECT_EQ(doc.sellers[0].amount_sold, 0);
  // This seller record has no amount or proceeds set, and both read 0.
  EXPECT_EQ(doc.sellers[0].gross_proceeds, 0);
}

// Builds one sale block with a class, a broker name plus an optional address fragment, units and a
// sale date. aggregateMarketValue is written only when market_value is non-empty, which is how a
// record without its own value is built.
std::string sec_block(const std::string& klass, const std::string& broker,
                      const std::string& address, const std::string& units,
                      const std::string& date, const std::string& market_value = "") {
  std::string value;
  if (!market_value.empty()) {
    value = "<aggregateMarketValue>" + market_value + "</aggregateMarketValue>";
  }
  return "<securitiesInformation><securitiesClassTitle>" + klass +
         "</securitiesClassTitle><brokerOrMarketmakerDetails><name>" + broker + "</name>" +
         address + "</brokerOrMarketmakerDetails><noOfUnitsSold>" + units +
         "</noOfUnitsSold>" + value + "<approxSaleDate>" + date +
         "</approxSaleDate></securitiesInformation>";
}

// Builds a securitiesToBeSold block, which the parser reads as an acquisition record, not a sale.
std::string acquisition(const std::string& klass, const std::string& date,
                        const std::string& amount, const std::string& nature,
                        const std::string& payment) {
  return "<securitiesToBeSold><securitiesClassTitle>" + klass +
         "</securitiesClassTitle><acquiredDate>" + date +
         "</acquiredDate><natureOfAcquisitionTransaction>" + nature +
         "</natureOfAcquisitionTransaction><amountOfSecuritiesAcquired>" + amount +
         "</amountOfSecuritiesAcquired><natureOfPayment>" + payment +
         "</natureOfPayment></securitiesToBeSold>";
}

// Each case lists the expected sale records and acquisition records, followed by the expected
// document-level broker, class, acquisition date, nature and payment.
TEST(Form144Test, SecLayoutSaleBlocksAndAcquisitions) {
  const std::string first_address =
      "<address><street1>1 First St</street1><city>Austin</city></address>";
  // Units "1,500" parse to 1500 and "$15,000.50" to 15000.5, so a dollar sign is dropped as well
  // as commas. A literal "0" gives a present value of 0, not nullopt. The document address is the
  // last block's, which here has only street1.
  struct Case {
    std::string body;
    std::vector<Form144SecurityInfo> records;
    std::vector<Form144Acquisition> acquisitions;
    std::string broker_name, broker_address, security_class, acquired, nature, payment;
  } cases[] = {
      // Two sale blocks and two acquisitions: a record per block of each
      // kind; the later acquisition's fields and the later block's broker
      // remain on the document.
      {sec_block("Common", "First Broker", first_address, "1,500", "01/02/2024", "$15,000.50") +
           sec_block("Preferred", "Second Broker",
                     "<address><street1>2 Second St</street1></address>", "700", "02/03/2024",
                     "0") +
           acquisition("Common", "03/31/2020", "9999", "Stock award", "None") +
           acquisition("Preferred", "04/30/2021", "8888", "Purchase", "Cash"),
       {{"Common", "01/02/2024", 1500, "First Broker", 15000.5},
        {"Preferred", "02/03/2024", 700, "Second Broker", 0}},
       {{"Common", "03/31/2020", "Stock award"}, {"Preferred", "04/30/2021", "Purchase"}},
       "Second Broker", "2 Second St", "Preferred", "04/30/2021", "Purchase", "Cash"},
      // The last broker block has no address: none from an earlier block. A
      // block without a market value has none of its own.
      {sec_block("Common", "First Broker", first_address, "10", "01/02/2024") +
           sec_block("Common", "Second Broker", "", "20", "01/03/2024"),
       {{"Common", "01/02/2024", 10, "First Broker", std::nullopt},
        {"Common", "01/03/2024", 20, "Second Broker", std::nullopt}},
       {}, "Second Broker", "", "", "", "", ""},
      // An acquisition alone opens no sale record.
      {acquisition("Common", "03/31/2020", "9999", "Stock award", "None"), {},
       {{"Common", "03/31/2020", "Stock award"}}, "", "", "Common", "03/31/2020", "Stock award",
       "None"},
  };
  for (const Case& c : cases) {
    // The two sellerDetails appended to every body each open a seller record, so every case is
    // accepted. This includes the acquisition-only case, which the acceptance test below rejects
    // without them.
    auto filing = form4::parse_xml_document(nullptr, notice(c.body + "<sellerDetails/>"
                                                            "<sellerDetails></sellerDetails>"));
    ASSERT_TRUE(filing && std::holds_alternative<Form144Doc>(*filing)) << c.body;
    const Form144Doc& doc = std::get<Form144Doc>(*filing);
    ASSERT_EQ(doc.securities_to_be_sold.size(), c.records.size()) << c.body;
    for (size_t i = 0; i < c.records.size(); ++i) {
      EXPECT_EQ(doc.securities_to_be_sold[i].security_class, c.records[i].security_class);
      EXPECT_EQ(doc.securities_to_be_sold[i].approx_sale_date, c.records[i].approx_sale_date);
      EXPECT_EQ(doc.securities_to_be_sold[i].shares, c.records[i].shares);
      EXPECT_EQ(doc.securities_to_be_sold[i].broker_name, c.records[i].broker_name);
      EXPECT_EQ(doc.securities_to_be_sold[i].aggregate_market_value,
                c.records[i].aggregate_market_value);
    }
    ASSERT_EQ(doc.acquisitions.size(), c.acquisitions.size()) << c.body;
    for (size_t i = 0; i < c.acquisitions.size(); ++i) {
      EXPECT_EQ(doc.acquisitions[i].security_class, c.acquisitions[i].security_class);
      EXPECT_EQ(doc.acquisitions[i].acquired_date, c.acquisitions[i].acquired_date);
      EXPECT_EQ(doc.acquisitions[i].nature_of_acquisition,
                c.acquisitions[i].nature_of_acquisition);
    }
    EXPECT_EQ(doc.broker_name, c.broker_name) << c.body;
    EXPECT_EQ(doc.broker_address, c.broker_address) << c.body;
    EXPECT_EQ(doc.security_class, c.security_class) << c.body;
    EXPECT_EQ(doc.securities_acquired_date, c.acquired) << c.body;
    EXPECT_EQ(doc.nature_of_acquisition, c.nature) << c.body;
    EXPECT_EQ(doc.nature_of_payment, c.payment) << c.body;
    // Every case gives shares and sale date only inside sale blocks, so the document-level pair
    // stays unset throughout.
    EXPECT_EQ(doc.shares, 0) << c.body;
    EXPECT_EQ(doc.approx_sale_date, "") << c.body;
  }
}

// securitiesToBeSoldInfo opens a sale record as securitiesInformation does. Here the units come
// from noOfUnitsToBeSold, with the comma removed, giving 10000.
TEST(Form144Test, SecuritiesRecordTakesItsOwnFields) {
  Form144Doc doc = accepted_form144(notice(
      "<securitiesToBeSoldInfo><securitiesClassTitle>Common</securitiesClassTitle>"
      "<noOfUnitsToBeSold>10,000</noOfUnitsToBeSold><approxSaleDate>01/15/2024</approxSaleDate>"
      "</securitiesToBeSoldInfo><aggregateMarketValue>$1,234,567.89</aggregateMarketValue>"));
  ASSERT_EQ(doc.securities_to_be_sold.size(), 1u);
  EXPECT_EQ(doc.securities_to_be_sold[0].security_class, "Common");
  EXPECT_EQ(doc.securities_to_be_sold[0].approx_sale_date, "01/15/2024");
  EXPECT_EQ(doc.securities_to_be_sold[0].shares, 10000);
  // The market value outside the record is the document's alone.
  EXPECT_EQ(doc.securities_to_be_sold[0].aggregate_market_value, std::nullopt);
  EXPECT_EQ(doc.aggregate_market_value, 1234567.89);
  EXPECT_EQ(doc.security_class, "");
  EXPECT_EQ(doc.approx_sale_date, "");
  EXPECT_EQ(doc.shares, 0);
}

// With no record open, the class, amountOfSecuritiesToBeSold and approxSaleDate land on the
// document, as do the flat filer and broker name elements.
TEST(Form144Test, FieldsOutsideRecordsFillTheDocument) {
  Form144Doc doc = accepted_form144(notice(
      "<securitiesClassTitle>Common</securitiesClassTitle>"
      "<amountOfSecuritiesToBeSold>500</amountOfSecuritiesToBeSold>"
      "<approxSaleDate>02/01/2024</approxSaleDate>"
      "<sellerDetails><personName>Jane Roe</personName><grossProceeds>5000</grossProceeds>"
      "</sellerDetails><saleDate>03/01/2024</saleDate><filerName>Filer Name</filerName>"
      "<brokerOrDealerName>Broker</brokerOrDealerName>"
      "<brokerOrDealerAddress>1 Street</brokerOrDealerAddress>"));
  EXPECT_EQ(doc.security_class, "Common");
  EXPECT_EQ(doc.shares, 500);
  EXPECT_EQ(doc.approx_sale_date, "02/01/2024");
  EXPECT_EQ(doc.filer_name, "Filer Name");
  EXPECT_EQ(doc.broker_name, "Broker");
  EXPECT_EQ(doc.broker_address, "1 Street");
  ASSERT_EQ(doc.sellers.size(), 1u);
  EXPECT_EQ(doc.sellers[0].name, "Jane Roe");
  EXPECT_EQ(doc.sellers[0].gross_proceeds, 5000);
  EXPECT_EQ(doc.sellers[0].sale_date, "");  // saleDate after the seller closed changes nothing
}

// personName inside sellerDetails sets both the seller's name and the document's filer_name.
TEST(Form144Test, PersonNameFillsFilerAndSeller) {
  Form144Doc doc = accepted_form144(notice(
      "<sellerDetails><personName>Jane Roe</personName></sellerDetails>"));
  EXPECT_EQ(doc.filer_name, "Jane Roe");
  EXPECT_EQ(doc.sellers.at(0).name, "Jane Roe");
}

// The expected variant is the index into XmlFiling, and -1 stands for an empty result. Index 1 is
// the Form144Doc alternative that the other tests receive.
TEST(Form144Test, AcceptanceAndSkip) {
  struct Case {
    std::string xml;
    int variant;  // index in XmlFiling; -1: absent
  } cases[] = {
      {notice("<issuerName>X</issuerName>"), -1},  // no records: not a Form 144
      {"<edgarSubmission><issuerCik>1</issuerCik><sellerDetails/><sellerDetails></sellerDetails>"
       "</edgarSubmission>",
       3},  // no filer CIK
      {notice("<sellerDetails></sellerDetails>"), 1},
      {notice("<securitiesInformation></securitiesInformation>"), 1},
      // How the seller acquired the shares is no block to be sold.
      {notice("<securitiesToBeSold></securitiesToBeSold>"), -1},
      {notice("<securitiesToBeSoldInfo>"), -1},  // not well-formed
  };
  for (const Case& c : cases) {
    auto filing = form4::parse_xml_document(nullptr, c.xml);
    EXPECT_EQ(filing ? static_cast<int>(filing->index()) : -1, c.variant) << c.xml;
  }
}

// read_form144 takes XML text and reports Decode errors in two stages. An undeclared entity fails
// at the XML layer with the "Form 144 XML parse: " prefix. A declared but unknown entity passes
// that layer and fails in the text step with its own message.
TEST(Form144Test, ReadFailuresCarryTheirContext) {
  auto failed = read_form144("<a>&nbsp;</a>");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind, SecErrorKind::Decode);
  EXPECT_TRUE(failed.error().text.starts_with("Form 144 XML parse: ")) << failed.error().text;
  auto declared = read_form144("<!DOCTYPE a [<!ENTITY x 'y'>]><a>&x;</a>");
  ASSERT_FALSE(declared.has_value());
  EXPECT_EQ(declared.error().text, "Form 144 text: unrecognized entity `x`");
}

}  // namespace
}  // namespace sec::parsers::form144
