/*
 * Tests the Form D parser: read_formd turns XML text into a FormDDoc or an error, and the Form 4
 * module's parse_xml_document and parse_xml_filing return it at XmlFiling variant index 2 when the
 * document qualifies. Helpers build small offerings and issuer blocks in memory. The cases pin
 * down which issuer's fields are kept, how security-type flags append, which element names feed
 * each field, when a document is accepted, and the free rules parse_money and parse_integer.
 */
#include "sec/parsers/formd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sec/parsers/form4.h"
#include "support/fixtures.h"

namespace sec::parsers::formd {
namespace {

using testing_support::FixturePath;

// Builds a minimal accepted offering with issuer CIK 0001234567 and a nonzero offering amount of
// 100.
std::string offering(const std::string& body) {
  return "<edgarSubmission><primaryIssuer><cik>0001234567</cik></primaryIssuer>"
         "<totalOfferingAmount>100</totalOfferingAmount>" + body + "</edgarSubmission>";
}

// Unwraps read_formd's result. On error it records a non-fatal failure with the error's text and
// returns an empty document so later checks still run; any root element name is accepted, as the
// <d> cases show.
FormDDoc read(const std::string& xml) {
  auto doc = read_formd(xml);
  if (!doc) {
    ADD_FAILURE() << doc.error().text;
    return {};
  }
  return *doc;
}

TEST(FormDTest, RealEstateOfferingWithRelatedPersons) {
  // The shared Form 4 entry point recognizes a Form D and returns it as a FormDDoc.
  auto filing = form4::parse_xml_filing(nullptr, FixturePath("sec/formd-1685reit.xml"));
  ASSERT_TRUE(filing.has_value());
  ASSERT_TRUE(std::holds_alternative<FormDDoc>(*filing));
  const FormDDoc& doc = std::get<FormDDoc>(*filing);
  // Unlike Form 4 CIKs, the Form D CIK keeps its leading zeros.
  EXPECT_EQ(doc.cik, "0001961089");
  EXPECT_EQ(doc.entity_name, "1685 38th REIT, L.L.C.");
  EXPECT_EQ(doc.entity_type, "Limited Liability Company");
  EXPECT_EQ(doc.jurisdiction, "DELAWARE");
  EXPECT_EQ(doc.year_of_inc, "2022");
  EXPECT_EQ(doc.industry_group_type, "REITS and Finance");
  // Fields absent from the fixture stay empty strings, and absent amounts stay 0.
  EXPECT_EQ(doc.is_indefinite_amount, "");
  EXPECT_EQ(doc.security_types, (std::vector<std::string>{"equity", "pooled_fund"}));
  EXPECT_EQ(doc.first_sale, "2023-01-19");
  EXPECT_EQ(doc.use_of_proceeds_summary, "");
  EXPECT_EQ(doc.total_offering_amount, 125000);
  EXPECT_EQ(doc.total_amount_sold, 125000);
  EXPECT_EQ(doc.total_remaining, 0);
  EXPECT_EQ(doc.non_accredited_investors, 0u);
  EXPECT_EQ(doc.total_already_invested, 125u);
  EXPECT_EQ(doc.total_sales_commission, 6250);
  EXPECT_EQ(doc.total_finders_fees, 0);

  ASSERT_EQ(doc.related_persons.size(), 14u);
  EXPECT_EQ(doc.related_persons[0].name, "Daniel Belldegrun");
  EXPECT_EQ(doc.related_persons[0].relationships, (std::vector<std::string>{"Executive Officer"}));
  EXPECT_EQ(doc.related_persons[2].name, "Joshua Bradley");
  EXPECT_EQ(doc.related_persons[2].relationships,
            (std::vector<std::string>{"Executive Officer", "Director"}));
  EXPECT_EQ(doc.related_persons[4].name, "Joseph G. Doran");
  EXPECT_EQ(doc.related_persons[8].name, "Daniel D'Orazi");
  EXPECT_EQ(doc.related_persons[10].name, "Robert J. Speyer");
  EXPECT_EQ(doc.related_persons[13].name, "Rebecka Belldegrun");
  EXPECT_EQ(doc.related_persons[13].relationships, (std::vector<std::string>{"Director"}));
  for (const FormDRelatedPerson& person : doc.related_persons) {
    EXPECT_EQ(person.relationship_clarification, "");
  }
}

TEST(FormDTest, FirstCikWinsAndKeepsItsZeros) {
  // A CIK of only white space is skipped, and the first non-blank CIK wins over later ones.
  FormDDoc doc = read("<d><cik> </cik><cik>0001234567</cik><cik>0007654321</cik></d>");
  EXPECT_EQ(doc.cik, "0001234567");
}

std::string issuer_block(const std::string& element, const std::string& cik,
                         const std::string& name, const std::string& rest = "") {
  // An empty cik omits the element entirely rather than writing an empty one.
  std::string cik_element = cik.empty() ? "" : "<cik>" + cik + "</cik>";
  return "<" + element + ">" + cik_element + "<entityName>" + name + "</entityName>" + rest +
         "</" + element + ">";
}

// Jurisdiction, entity type and year of incorporation come from the same block as the chosen CIK,
// so a co-issuer's values never mix into the primary issuer's. Inside yearOfInc, the value element
// is what is kept.
TEST(FormDTest, IssuerFieldsComeFromTheIssuerOfTheCik) {
  const std::string primary_rest =
      "<jurisdictionOfInc>DELAWARE</jurisdictionOfInc><entityType>Limited Partnership"
      "</entityType><yearOfInc><withinFiveYears>true</withinFiveYears><value>2020</value>"
      "</yearOfInc>";
  const std::string co_rest =
      "<jurisdictionOfInc>CAYMAN ISLANDS</jurisdictionOfInc><entityType>Other</entityType>"
      "<yearOfInc><value>2019</value></yearOfInc>";
  struct Case {
    std::string body;
    std::string cik, name, jurisdiction, type, year;
  } cases[] = {
      // The primary issuer and two co-issuers: the primary issuer's fields.
      {issuer_block("primaryIssuer", "0000000001", "Primary Fund LP", primary_rest) +
           "<issuerList>" + issuer_block("issuer", "0000000002", "Co-Issuer GP LLC", co_rest) +
           issuer_block("issuer", "0000000003", "Third Issuer Ltd") + "</issuerList>",
       "0000000001", "Primary Fund LP", "DELAWARE", "Limited Partnership", "2020"},
      // The name before the cik in the block is still the same issuer's.
      {"<primaryIssuer><entityName>Named First LP</entityName><cik>0000000007</cik>"
       "</primaryIssuer><issuerList>" +
           issuer_block("issuer", "0000000002", "Co-Issuer GP LLC", co_rest) + "</issuerList>",
       "0000000007", "Named First LP", "", "", ""},
      // A primary issuer without a cik: the first co-issuer with one.
      {issuer_block("primaryIssuer", "", "No Number LP", primary_rest) + "<issuerList>" +
           issuer_block("issuer", "0000000002", "Co-Issuer GP LLC", co_rest) + "</issuerList>",
       "0000000002", "Co-Issuer GP LLC", "CAYMAN ISLANDS", "Other", "2019"},
      // Elements outside issuer blocks: the first cik, the last of the others.
      {"<cik>0000000005</cik><entityName>First Name</entityName><cik>0000000006</cik>"
       "<entityName>Last Name</entityName>",
       "0000000005", "Last Name", "", "", ""},
  };
  for (const Case& c : cases) {
    FormDDoc doc = read("<edgarSubmission>" + c.body + "</edgarSubmission>");
    EXPECT_EQ(doc.cik, c.cik) << c.body;
    EXPECT_EQ(doc.entity_name, c.name) << c.body;
    EXPECT_EQ(doc.jurisdiction, c.jurisdiction) << c.body;
    EXPECT_EQ(doc.entity_type, c.type) << c.body;
    EXPECT_EQ(doc.year_of_inc, c.year) << c.body;
  }
}

// Each accepted flag appends its label in document order, and a repeated flag appends again, so
// debt appears twice. Here the other-type and tenant-in-common entries and the false option flag
// add nothing.
TEST(FormDTest, SecurityTypeFlagsAppendInOrder) {
  FormDDoc doc = read(
      "<d><isEquityType>true</isEquityType><isDebtType>true</isDebtType>"
      "<isOtherType>TRUE</isOtherType><isTenantInCommonType>1</isTenantInCommonType>"
      "<isMineralPropertyType>true</isMineralPropertyType><isDebtType>true</isDebtType>"
      "<isOptionToAcquireType>false</isOptionToAcquireType>"
      "<isSecurityToBeAcquiredType>true</isSecurityToBeAcquiredType></d>");
  EXPECT_EQ(doc.security_types, (std::vector<std::string>{"equity", "debt", "mineral", "debt",
                                                          "acquirable"}));
}

TEST(FormDTest, PlainElementNamesAndPrefixes) {
  // A namespace prefix is dropped before matching, so x:entityName fills entity_name, and &amp; is
  // decoded. stateOfIncorp does not feed jurisdiction, the count drops its minus sign, and money
  // drops the dollar sign and comma.
  FormDDoc doc = read(
      "<d xmlns:x='u'><x:entityName>A &amp; B</x:entityName><stateOfIncorp>DE</stateOfIncorp>"
      "<jurisdictionOfInc>NEVADA</jurisdictionOfInc><yearOfInc>2001</yearOfInc>"
      "<firstSale>2020-01-01</firstSale><isIndefiniteAmount>true</isIndefiniteAmount>"
      "<useOfProceedsSummary>Working capital</useOfProceedsSummary>"
      "<nonAccreditedInvestorsCount>-3</nonAccreditedInvestorsCount>"
      "<totalSalesCommission>$1,000</totalSalesCommission>"
      "<totalFindersFees>250.5</totalFindersFees></d>");
  EXPECT_EQ(doc.entity_name, "A & B");
  EXPECT_EQ(doc.jurisdiction, "NEVADA");
  EXPECT_EQ(doc.year_of_inc, "2001");
  EXPECT_EQ(doc.first_sale, "2020-01-01");
  EXPECT_EQ(doc.is_indefinite_amount, "true");
  EXPECT_EQ(doc.use_of_proceeds_summary, "Working capital");
  EXPECT_EQ(doc.non_accredited_investors, 3u);
  EXPECT_EQ(doc.total_sales_commission, 1000);
  EXPECT_EQ(doc.total_finders_fees, 250.5);
  // In the nested form, the clarification text fills the use-of-proceeds summary, the nested
  // non-accredited count is read, and the dollar amount under grossProceedsUsed is not taken as a
  // sales commission.
  FormDDoc schema = read(
      "<d><useOfProceeds><grossProceedsUsed><dollarAmount>9</dollarAmount></grossProceedsUsed>"
      "<clarificationOfResponse>Acquisition of property</clarificationOfResponse></useOfProceeds>"
      "<investors><numberNonAccreditedInvestors>4</numberNonAccreditedInvestors></investors></d>");
  EXPECT_EQ(schema.use_of_proceeds_summary, "Acquisition of property");
  EXPECT_EQ(schema.non_accredited_investors, 4u);
  EXPECT_EQ(schema.total_sales_commission, 0);
}

// Each accepted case has a CIK and some nonzero amount or count; each rejected one lacks one or
// the other. Indefinite reads as 0, so that case is all zeros.
TEST(FormDTest, Acceptance) {
  struct Case {
    std::string xml;
    int variant;  // index in XmlFiling; -1: absent
  } cases[] = {
      {offering(""), 2},
      {"<d><cik>1</cik><totalOfferingAmount>Indefinite</totalOfferingAmount>"
       "<totalAmountSold>0</totalAmountSold><totalNumberAlreadyInvested>0"
       "</totalNumberAlreadyInvested></d>",
       -1},
      {"<d><cik>1</cik><totalNumberAlreadyInvested>2</totalNumberAlreadyInvested></d>", 2},
      {"<d><totalAmountSold>5</totalAmountSold></d>", -1},  // no cik
  };
  for (const Case& c : cases) {
    auto filing = form4::parse_xml_document(nullptr, c.xml);
    EXPECT_EQ(filing ? static_cast<int>(filing->index()) : -1, c.variant) << c.xml;
  }
  // The filter compares the stripped CIK, so 1234567 matches 0001234567, and a non-matching filter
  // gives index 3.
  CikFilter filter = {1234567};
  EXPECT_EQ(form4::parse_xml_document(&filter, offering(""))->index(), 2u);
  CikFilter other = {1};
  EXPECT_EQ(form4::parse_xml_document(&other, offering(""))->index(), 3u);
}

// parse_money trims white space, including non-breaking spaces written as C2 A0, then drops a
// dollar sign and commas. Trailing words or a space after the dollar sign make the value 0, and a
// minus before the dollar sign is kept.
TEST(FormDTest, MoneyRule) {
  struct Case {
    std::string text;
    double value;
  } cases[] = {{"$1,250,000.50", 1250000.5}, {" 6250 ", 6250}, {"1.5 million", 0},
               {"Indefinite", 0},            {"", 0},          {"-$5", -5},
               {"$ 5", 0},                   {"\xC2\xA0" "7\xC2\xA0", 7}};
  for (const Case& c : cases) EXPECT_EQ(parse_money(c.text), c.value) << c.text;
}

TEST(FormDTest, IntegerRule) {
  struct Case {
    std::string text;
    uint64_t value;
  } cases[] = {{"1,204", 1204},
               {"12 investors", 12},
               {"1.5", 15},
               {"-3", 3},
               {"none", 0},
               {"   ", 0},
               {"18446744073709551615", 18446744073709551615u},
               {"18446744073709551616", 0},
               {std::string(21, '9'), 0}};
  for (const Case& c : cases) EXPECT_EQ(parse_integer(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace sec::parsers::formd
