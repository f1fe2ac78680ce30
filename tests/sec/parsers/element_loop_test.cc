/*
 * Checks that one pass over an XML document gives the same outcomes as the separate passes of each
 * try, where the tries are labelled Form 4, Form 144, Form D and 13F in their error text. Inputs
 * come from named fixtures, every file of two fuzz corpus directories, hand-written documents and
 * damaged copies of four of those. Each input goes through expect_as_before, which compares the
 * two reference functions and labels any mismatch with the document's name or the damage done.
 */
#include "sec/parsers/element_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/fixtures.h"
#include "support/xml_reference.h"

namespace sec::parsers {
namespace {

namespace reference = testing_support::xml_reference;
using testing_support::FixturePath;
using testing_support::ReadFixture;

// One input: label is printed when outcomes differ, and bytes is the raw document, which may be
// empty, invalid UTF-8 or not XML at all.
struct Document {
  std::string label;
  std::string bytes;
};

// Forms 3/4/5, 144 and D and a 13F table, each with something for the other
// tries to read; prefixes, references and a leading byte-order mark.
const char* const kStatement =
    "\xEF\xBB\xBF\n  <?xml version=\"1.0\"?>\n<ownershipDocument>"
    "<documentType>4</documentType><periodOfReport>2024-01-02</periodOfReport>"
    "<issuer><issuerCik>0000320193</issuerCik><issuerName>AT&amp;T &#65;&#x42;</issuerName>"
    "</issuer><reportingOwner><reportingOwnerId><rptOwnerCik>0001214156</rptOwnerCik>"
    "<rptOwnerName><![CDATA[Cook]]> Tim<!-- c --></rptOwnerName></reportingOwnerId>"
    "<reportingOwnerRelationship><isOfficer>1</isOfficer></reportingOwnerRelationship>"
    "</reportingOwner><nonDerivativeTable><nonDerivativeTransaction>"
    "<transactionAmounts><transactionShares><value>100</value></transactionShares>"
    "<transactionPricePerShare><value>1.00</value><footnoteId id=\"F1\"/>"
    "</transactionPricePerShare><transactionAcquiredDisposedCode><value>D</value>"
    "</transactionAcquiredDisposedCode></transactionAmounts></nonDerivativeTransaction>"
    "</nonDerivativeTable><cik>0000555</cik><totalOfferingAmount>5</totalOfferingAmount>"
    "<footnotes><footnote id=\"F1\">from $10.50 to $11.00</footnote></footnotes>"
    "</ownershipDocument>";

// Mixes a declared ns1 prefix with unprefixed elements, and writes counts and amounts with commas
// and a dollar sign.
const char* const kNotice =
    "<?xml version=\"1.0\"?><edgarSubmission xmlns:ns1=\"u\"><ns1:issuerCik>0000320193"
    "</ns1:issuerCik><ns1:filerCik>42</ns1:filerCik><issuerName>Apple</issuerName>"
    "<documentType>4</documentType><ns1:securitiesInformation><securitiesClassTitle>Common"
    "</securitiesClassTitle><noOfUnitsSold>1,000</noOfUnitsSold></ns1:securitiesInformation>"
    "<sellerDetails><personName>Seller</personName><grossProceeds>$5</grossProceeds>"
    "</sellerDetails><infoTable><cusip>C1</cusip></infoTable></edgarSubmission>";

// The x prefix is used without a declaration, and the only "10" in the text is the documentType
// value, which a variant below replaces.
const char* const kOffering =
    "<edgarSubmission><primaryIssuer><cik>0001234567</cik><entityName>Fund</entityName>"
    "<yearOfInc><value>2020</value></yearOfInc></primaryIssuer><x:totalOfferingAmount>"
    "$1,000</x:totalOfferingAmount><isEquityType>true</isEquityType><relatedPersonInfo>"
    "<relatedPersonName><firstName>A</firstName><lastName>B</lastName></relatedPersonName>"
    "<relationship>Director</relationship></relatedPersonInfo>"
    "<documentType>10</documentType><sellerDetails/></edgarSubmission>";

// The ns1 prefix is used unevenly, the issuer name has spaces around an entity, and a second
// infoTable is empty.
const char* const kInfoTable =
    "<ns1:informationTable xmlns:ns1=\"u\"><ns1:infoTable><ns1:nameOfIssuer> AT&amp;T "
    "</ns1:nameOfIssuer><ns1:cusip>912345AB7</ns1:cusip><ns1:value>1,000</ns1:value>"
    "<ns1:votingAuthority><ns1:Sole>5</ns1:Sole></ns1:votingAuthority><otherManagers>"
    "<otherManager>1</otherManager><otherManager>2</otherManager></otherManagers>"
    "</ns1:infoTable><infoTable/></ns1:informationTable>";

// Holds NUL bytes, so the document is built with length sizeof kUtf16 - 1: every embedded NUL
// stays and only the array's terminator is dropped, where a plain const char* conversion would
// stop at the first NUL.
const char kUtf16[] = "\xFF\xFE<\0a\0>\0x\0<\0/\0a\0>\0";

// Each replace finds its offset in a separate copy of the same constant, so the offset is valid in
// the string being changed; ">4<" first matches the statement's documentType.
std::vector<Document> synthetic_documents() {
  return {
      {"statement", kStatement},
      {"notice", kNotice},
      {"offering", kOffering},
      {"information table", kInfoTable},
      {"statement of another type", std::string(kOffering).replace(
                                        std::string(kOffering).find("10"), 2, "5/A")},
      {"statement of no known type that is an offering",
       std::string(kStatement).replace(std::string(kStatement).find(">4<"), 3, ">10<")},
      {"statement after a comment and a processing instruction",
       "<!-- c --><?pi x?><ownershipDocument><documentType>3</documentType><issuerCik>1"
       "</issuerCik><rptOwnerCik>2</rptOwnerCik></ownershipDocument>"},
      {"prefixed statement",
       "<x:ownershipDocument xmlns:x=\"u\"><x:documentType>4</x:documentType>"
       "<x:issuerCik>1</x:issuerCik><x:rptOwnerCik>2</x:rptOwnerCik></x:ownershipDocument>"},
      {"undeclared entity", "<ownershipDocument>&nbsp;</ownershipDocument>"},
      {"declared entity",
       "<!DOCTYPE a [<!ENTITY e 'x'>]><a><documentType>4</documentType>&e;</a>"},
      {"character reference out of range", "<a>&#1;</a>"},
      {"invalid UTF-8 in text", "<a><documentType>4\xFF</documentType></a>"},
      {"invalid UTF-8 in a name", "<a><b\xC3>x</b\xC3></a>"},
      {"invalid UTF-8 in a prefix", "<a><p\xC3:b>x</p\xC3:b></a>"},
      {"invalid UTF-8 in an empty tag", "<a><p\xC3:b/><documentType>4</documentType></a>"},
      {"invalid UTF-8 in an id", "<a><footnote id=\"\xFF\">x</footnote></a>"},
      {"Latin-1 names",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a\xE9><cik>1</cik>"
       "<totalAmountSold>2</totalAmountSold></a\xE9>"},
      {"UTF-16", std::string(kUtf16, sizeof kUtf16 - 1)},
      {"mismatched end tag", "<a><documentType>4</documentType></b>"},
      {"unclosed element", "<ownershipDocument><documentType>4</documentType>"},
      {"text after the root", "<a/><b/>"},
      {"not XML", "text"},
      {"empty", ""},
  };
}

// The corpus paths are relative to the fixture root and each label is the bare file name;
// directory order is unspecified, which only moves failure messages, since each document is
// checked on its own.
std::vector<Document> real_documents() {
  std::vector<Document> documents;
  for (const char* name :
       {"form3-no-securities.xml", "form3-snowflake.xml", "form4-374water.xml",
        "form4-snowflake-2022.xml", "form5-snowflake.xml", "form144-apple.xml",
        "form144-sec-sample.xml", "formd-1685reit.xml", "13f-infotable-sec-sample.xml"}) {
    documents.push_back({name, ReadFixture(std::string("sec/") + name)});
  }
  for (const char* corpus : {"ownership_xml", "info_table"}) {
    for (const auto& entry :
         std::filesystem::directory_iterator(FixturePath(std::string("../../fuzz/corpus/") +
                                                         corpus))) {
      documents.push_back({entry.path().filename().string(),
                           ReadFixture("../../fuzz/corpus/" + std::string(corpus) + "/" +
                                       entry.path().filename().string())});
    }
  }
  return documents;
}

void expect_as_before(const std::string& label, std::string_view bytes) {
  EXPECT_EQ(reference::one_pass_outcomes(bytes), reference::separate_pass_outcomes(bytes))
      << label;
}

TEST(ElementLoopTest, OnePassGivesWhatEachTryGaveAlone) {
  for (const Document& d : real_documents()) expect_as_before(d.label, d.bytes);
  for (const Document& d : synthetic_documents()) expect_as_before(d.label, d.bytes);
}

// Cut short, or with a stray '<' or a lone UTF-8 lead byte, at every position.
TEST(ElementLoopTest, OnePassGivesWhatEachTryGaveAloneForDamageAtEveryPosition) {
  // For each base, pos runs from 0 to the full size, so the prefixes include the empty and the
  // whole document; below the size the byte at pos is also replaced by '<' and by 0xC3. A 400-byte
  // base gives 401 prefixes and 800 damaged copies.
  for (const char* base : {kStatement, kNotice, kOffering, kInfoTable}) {
    std::string bytes = base;
    for (size_t pos = 0; pos <= bytes.size(); ++pos) {
      expect_as_before("cut at " + std::to_string(pos), std::string_view(bytes).substr(0, pos));
      // At pos == size there is no byte left to replace.
      if (pos == bytes.size()) break;
      for (char stray : {'<', '\xC3'}) {
        std::string damaged = bytes;
        damaged[pos] = stray;
        // stray & 0xFF keeps a signed char from printing as a negative number, so 0xC3 shows as
        // 0xc3 in the label.
        expect_as_before(fmt::format("byte {} replaced by {:#x}", pos, stray & 0xFF), damaged);
      }
    }
  }
}

TEST(ElementLoopTest, TriesFailInTheirOwnWords) {
  std::vector<std::string> entity =
      reference::one_pass_outcomes("<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>");
  // Only the first four outcomes are compared; more are dropped, and fewer would be padded with
  // empty strings and fail.
  entity.resize(4);  // the four tries
  EXPECT_EQ(entity, (std::vector<std::string>{"! decode error: Form 4 text: unrecognized entity `e`",
                                      "! decode error: Form 144 text: unrecognized entity `e`",
                                      "! decode error: Form D text: unrecognized entity `e`",
                                      "! decode error: 13F text: unrecognized entity `e`"}));
  std::vector<std::string> unclosed = reference::one_pass_outcomes("<a><b>x</b>");
  unclosed.resize(4);
  const char* const parse_errors[] = {"Form 4 XML parse: ", "Form 144 XML parse: ",
                                      "Form D XML parse: ", "13F XML parse: "};
  for (size_t i = 0; i < unclosed.size(); ++i) {
    EXPECT_TRUE(unclosed[i].starts_with(std::string("! decode error: ") + parse_errors[i]))
        << unclosed[i];
    // "! decode error: " is 16 characters, so searching from 16 finds the colon ending the try's
    // label; for "! decode error: Form 4 XML parse: X" the tail is ": X", and each try must give
    // the first try's tail.
    EXPECT_EQ(unclosed[i].substr(unclosed[i].find(": ", 16)),
              unclosed[0].substr(unclosed[0].find(": ", 16)));
  }
}

}  // namespace
}  // namespace sec::parsers
