/*
 * Tests the 13F information-table parser. XML goes in through parse_info_table, either from a
 * stream or from an owned file stream, and comes back as one InfoTableHolding per infoTable
 * element. Any fault instead yields a single Decode error. The cases cover namespace prefixes,
 * trimming and entity decoding, numeric parsing of value, nested infoTable elements, and how
 * apply_field uses the whole element path to route votingAuthority children. The helpers parse,
 * holdings_of and table let each case state only its XML fragment.
 */
#include "sec/parsers/form13f.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "support/fixtures.h"

namespace sec::parsers::form13f {
namespace {

using testing_support::FixturePath;

// Wraps the text in a string stream, so fragments take the same stream entry point as the fixture
// file.
SecResult<std::vector<InfoTableHolding>> parse(const std::string& xml) {
  std::istringstream in(xml);
  return parse_info_table(in);
}

// Turns a parse error into a test failure that shows the error text, then returns no rows, so the
// size assertions that follow fail without touching an empty result.
std::vector<InfoTableHolding> holdings_of(const std::string& xml) {
  auto result = parse(xml);
  if (!result) {
    ADD_FAILURE() << result.error().text;
    return {};
  }
  return *result;
}

std::string table(const std::string& rows) {
  return "<?xml version=\"1.0\"?>\n<informationTable>" + rows + "</informationTable>";
}

// The binary mode stream is handed over in a unique_ptr, so parse_info_table owns it and reads the
// file bytes unchanged.
TEST(Form13fTest, SecSampleInformationTable) {
  auto result = parse_info_table(std::make_unique<std::ifstream>(
      FixturePath("sec/13f-infotable-sec-sample.xml"), std::ios::binary));
  ASSERT_TRUE(result.has_value()) << result.error().text;
  const std::vector<InfoTableHolding>& rows = *result;
  ASSERT_EQ(rows.size(), 169u);
  // Summing all rows checks that no holding is lost or doubled: 7454702899 minus the first row's
  // 7454547777 leaves 155122 for the other 168 rows.
  double total_value = 0;
  for (const InfoTableHolding& row : rows) total_value += row.value;
  EXPECT_EQ(total_value, 7454702899);
  const InfoTableHolding& att = rows[0];
  EXPECT_EQ(att.name_of_issuer, "AT&T INC");
  EXPECT_EQ(att.title_of_class, "COM");
  EXPECT_EQ(att.cusip, "02079K107");
  EXPECT_EQ(att.figi, "02079K107743");
  EXPECT_EQ(att.value, 7454547777);
  EXPECT_EQ(att.shares, 79296);
  EXPECT_EQ(att.shares_type, "SH");
  EXPECT_EQ(att.put_call, "");
  EXPECT_EQ(att.investment_discretion, "SOLE");
  EXPECT_EQ(att.other_managers, "");
  EXPECT_EQ(att.voting_sole, 0);
  EXPECT_EQ(att.voting_shared, 0);
  EXPECT_EQ(att.voting_none, 79296);
  EXPECT_EQ(rows[2].name_of_issuer, "AKEBIA THERAPEUTICS INC");
  // A holding whose infoTable has no figi element keeps an empty figi.
  EXPECT_EQ(rows[2].figi, "");
  EXPECT_EQ(rows[2].value, 64);
  const InfoTableHolding& last = rows.back();
  EXPECT_EQ(last.name_of_issuer, "CARLYLE GROUP L P LP");
  EXPECT_EQ(last.title_of_class, "COM UTS LTD PTN");
  EXPECT_EQ(last.cusip, "14309L102");
  EXPECT_EQ(last.value, 723);
  EXPECT_EQ(last.shares, 22543);
  EXPECT_EQ(last.voting_none, 22543);
}

TEST(Form13fTest, DocumentsWithoutHoldings) {
  // An empty root, a self-closing infoTable and a capitalised InfoTable all give no rows, so
  // element names are matched case-sensitively.
  EXPECT_TRUE(holdings_of(table("")).empty());
  EXPECT_TRUE(holdings_of(table("<infoTable/>")).empty());
  EXPECT_TRUE(holdings_of(table("<InfoTable><value>1</value></InfoTable>")).empty());
}

TEST(Form13fTest, PrefixedElementsAndFieldRules) {
  // The ns1 prefix is ignored when matching names. The issuer name is trimmed with &amp; decoded.
  // Only otherManager elements inside otherManagers are collected.
  auto rows = holdings_of(
      "<ns1:informationTable xmlns:ns1='u'><ns1:infoTable>"
      "<ns1:nameOfIssuer>  AT&amp;T INC  </ns1:nameOfIssuer><ns1:value> 1,000 </ns1:value>"
      "<ns1:putCall>Put</ns1:putCall>"
      "<ns1:votingAuthority><ns1:Sole>100</ns1:Sole><ns1:Shared>0</ns1:Shared>"
      "<ns1:None>5</ns1:None></ns1:votingAuthority><Sole>7</Sole>"
      "<otherManagers><otherManager>1</otherManager><otherManager>2</otherManager></otherManagers>"
      "<otherManager>3</otherManager>"
      "</ns1:infoTable></ns1:informationTable>");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name_of_issuer, "AT&T INC");
  EXPECT_EQ(rows[0].value, 1000);
  EXPECT_EQ(rows[0].put_call, "Put");
  EXPECT_EQ(rows[0].voting_sole, 100);  // the Sole outside votingAuthority changes nothing
  EXPECT_EQ(rows[0].voting_shared, 0);
  EXPECT_EQ(rows[0].voting_none, 5);
  // Managers under otherManagers are joined with a comma in document order. The otherManager
  // outside that wrapper adds nothing.
  EXPECT_EQ(rows[0].other_managers, "1,2");
}

// Each case writes value 9 first and the element under test second. Empty, blank or self-closing
// text leaves 9 in place, while text that is not a number, such as N/A or 1 000, overwrites it
// with 0.
TEST(Form13fTest, ValueTexts) {
  struct Case {
    std::string element;
    double value;
  } cases[] = {
      {"<value> 1,000 </value>", 1000},
      {"<value>N/A</value>", 0},
      {"<value>1 000</value>", 0},
      {"<value>,</value>", 0},
      {"<value>12.5</value>", 12.5},
      {"<value>\xC2\xA0" "42\xC2\xA0</value>", 42},
      {"<value></value>", 9},
      {"<value>   </value>", 9},
      {"<value/>", 9},
      {"<value><![CDATA[77]]></value>", 77},
  };
  for (const Case& c : cases) {
    auto rows = holdings_of(table("<infoTable><value>9</value>" + c.element + "</infoTable>"));
    ASSERT_EQ(rows.size(), 1u) << c.element;
    EXPECT_EQ(rows[0].value, c.value) << c.element;
  }
}

// Three infoTable start tags give two rows. Closing the outer element after the inner one has
// closed adds nothing.
TEST(Form13fTest, InfoTableNesting) {
  auto rows = holdings_of(table(
      "<infoTable><cusip>A</cusip></infoTable><infoTable><cusip>B</cusip>"
      "<infoTable><cusip>C</cusip></infoTable></infoTable>"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].cusip, "A");
  EXPECT_EQ(rows[1].cusip, "C");  // the inner infoTable replaced the open one
}

// Each case fails as a whole, even after earlier infoTables closed cleanly. XML-level faults carry
// the "13F XML parse: " prefix, and message() adds "decode error: " in front of the text.
TEST(Form13fTest, FailuresDropEveryHolding) {
  struct Case {
    std::string xml;
    std::string prefix;
  } cases[] = {
      {table("<infoTable><cusip>A</cusip></infoTable><infoTable><cusip>B</value></infoTable>"),
       "13F XML parse: "},
      {table("<infoTable><cusip>A</cusip></infoTable><infoTable>"), "13F XML parse: "},
      {"<informationTable><infoTable><cusip>A</cusip></infoTable>", "13F XML parse: "},
      {table("<infoTable><nameOfIssuer>&nbsp;</nameOfIssuer></infoTable>"), "13F XML parse: "},
      {"<!DOCTYPE t [<!ENTITY x 'y'>]><t><infoTable><cusip>&x;</cusip></infoTable></t>",
       "13F text: unrecognized entity `x`"},
      {table("<infoTable><cusip>\xFF</cusip></infoTable>"), "13F XML parse: "},
      {"", "13F XML parse: "},
      {table("<infoTable><cusip>A</cusip></infoTable>") + "<infoTable/>",
       "13F XML parse: text after the root element at line 2"},
  };
  for (const Case& c : cases) {
    auto result = parse(c.xml);
    ASSERT_FALSE(result.has_value()) << c.xml;
    EXPECT_EQ(result.error().kind, SecErrorKind::Decode);
    EXPECT_TRUE(result.error().text.starts_with(c.prefix)) << result.error().text;
    EXPECT_EQ(message(result.error()).rfind("decode error: ", 0), 0u);
  }
}

// in_voting_authority holds when votingAuthority is any ancestor, not only the direct parent, as
// the wrapper element shows. A Sole outside it is ignored, so 12 survives.
TEST(Form13fTest, FieldSetterLooksAtTheWholePath) {
  InfoTableHolding holding;
  ElementPath path = {"informationTable", "infoTable", "votingAuthority", "wrapper", "Sole"};
  EXPECT_TRUE(in_voting_authority(path));
  apply_field(holding, "Sole", path, "12");
  EXPECT_EQ(holding.voting_sole, 12);
  ElementPath outside = {"informationTable", "infoTable", "Sole"};
  EXPECT_FALSE(in_voting_authority(outside));
  apply_field(holding, "Sole", outside, "99");
  EXPECT_EQ(holding.voting_sole, 12);
  apply_field(holding, "cusip", outside, "");
  EXPECT_EQ(holding.cusip, "");
}

// Commas are removed anywhere, not only as thousands separators, and surrounding spaces are
// trimmed. The rest must then be a complete number, or the result is 0: "-1,5e3" becomes -15e3,
// which is -15000.
TEST(Form13fTest, ParseNumber) {
  EXPECT_EQ(parse_number("1,000"), 1000);
  EXPECT_EQ(parse_number(" 12.5 "), 12.5);
  EXPECT_EQ(parse_number("1 000"), 0);
  EXPECT_EQ(parse_number("N/A"), 0);
  EXPECT_EQ(parse_number(","), 0);
  EXPECT_EQ(parse_number("-1,5e3"), -15000);
}

}  // namespace
}  // namespace sec::parsers::form13f
