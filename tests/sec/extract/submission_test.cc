/*
 * Checks read_submission, which decodes a company submission JSON into a record whose cik is
 * reduced to bare digits and whose other members are empty when absent. The document may be an
 * object with members in any order, or an array listing each struct's members by position. Every
 * decoding failure comes back with Decode kind and a message giving the reason and the line and
 * column where decoding stopped.
 */
#include "sec/extract/submission.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.h"

namespace sec::extract {
namespace {

using testing_support::ReadFixture;

// Returns the decoded cik, or records a test failure and returns <error>. This keeps a wrong cik
// apart from an unreadable document.
std::string cik_of(const std::string& document) {
  auto record = read_submission(document);
  EXPECT_TRUE(record.has_value()) << document << ": " << message(record.error());
  return record ? record->cik : "<error>";
}

TEST(ReadSubmissionTest, TheCikOfEveryJsonType) {
  // A string cik keeps only its ASCII digits and loses leading zeros, so 12-34 gives 1234 and 000
  // gives 0. With no ASCII digit it gives empty, and the 25 nines give 0. A JSON number is kept
  // only as a non-negative integer up to 18446744073709551615, the largest unsigned 64-bit value.
  // One more, a sign, a fraction, an exponent or -0 each give empty, as do null, booleans, arrays
  // and objects.
  const std::pair<std::string, std::string> cases[] = {
      {R"("0000012345")", "12345"},
      {R"("000")", "0"},
      {R"("12-34")", "1234"},
      {R"("CIK 0000320193 ")", "320193"},
      {R"("abc")", ""},
      {R"("")", ""},
      {R"("\uff11\uff12")", ""},  // full-width digits are not ASCII digits
      {R"("9999999999999999999999999")", "0"},
      {"320", "320"},
      {"0", "0"},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", ""},
      {"-5", ""},
      {"1.5", ""},
      {"1e3", ""},
      {"-0", ""},
      {"null", ""},
      {"true", ""},
      {"[1, [2]]", ""},
      {R"({"a": {"b": 1}})", ""},
  };
  for (const auto& [value, cik] : cases) {
    EXPECT_EQ(cik_of(R"({"cik": )" + value + R"(, "name": "A"})"), cik) << value;
  }
  // A document with no cik member gives an empty cik, not an error.
  EXPECT_EQ(cik_of(R"({"name": "A"})"), "");
}

// Absent string members come back as empty text and absent lists as empty lists.
TEST(ReadSubmissionTest, AbsentMembersAreEmpty) {
  auto record = read_submission(R"({"cik": "0000012345", "name": "Acme"})");
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->cik, "12345");
  EXPECT_EQ(record->name, "Acme");
  EXPECT_EQ(record->sic + record->sic_description + record->state_of_incorporation +
                record->fiscal_year_end + record->entity_type + record->former_names,
            "");
  EXPECT_TRUE(record->tickers.empty() && record->exchanges.empty());
  EXPECT_TRUE(record->filings.recent.accession_number.empty() && record->filings.files.empty());

  // White space around an empty object is accepted and yields an all-empty record.
  auto empty = read_submission(" {} \n");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->cik + empty->name, "");
}

TEST(ReadSubmissionTest, MembersInAnyOrderUnknownOnesSkipped) {
  // Unknown members such as addresses are skipped whatever they nest, and so are unknown recent
  // columns such as size, even with an object inside. The known recent columns keep their own
  // lengths (here 3, 2 and 1) with no padding.
  auto record = read_submission(R"({
    "filings": {"files": [{"name": "f-001.json", "filingCount": 3}],
                "recent": {"form": ["4", "10-K"], "size": [1, 2, {"x": null}],
                           "accessionNumber": ["a-1", "a-2", "a-3"], "reportDate": ["r"]}},
    "addresses": {"mailing": {"street1": null, "nested": [[{}], {"deep": [true]}]}},
    "exchanges": ["Nasdaq", "NYSE"], "tickers": ["TSLA"], "entityType": "operating",
    "fiscalYearEnd": "1231", "stateOfIncorporation": "DE", "sicDescription": "Cars",
    "sic": "3711", "name": "Tesla, Inc.", "cik": 1318605,
    "formerNames": [{"name": "A", "from": "D1", "to": "D2"}, {"name": "B", "to": "D0"},
                    {"name": "C"}, {"name": "", "from": "D3"}, {"other": 1}]
  })");
  ASSERT_TRUE(record.has_value()) << message(record.error());
  EXPECT_EQ(record->cik, "1318605");
  EXPECT_EQ(record->name, "Tesla, Inc.");
  EXPECT_EQ(record->sic, "3711");
  EXPECT_EQ(record->sic_description, "Cars");
  EXPECT_EQ(record->state_of_incorporation, "DE");
  EXPECT_EQ(record->fiscal_year_end, "1231");
  EXPECT_EQ(record->tickers, std::vector<std::string>{"TSLA"});
  EXPECT_EQ(record->exchanges, (std::vector<std::string>{"Nasdaq", "NYSE"}));
  EXPECT_EQ(record->entity_type, "operating");
  // Former names are joined with a semicolon and a space. Each is its name followed by whichever
  // of (from X, until Y) is present, and a name with no dates stays bare. A nameless entry keeps
  // its dates after an empty name, and an entry with none of the three adds an empty piece, which
  // leaves the trailing separator.
  EXPECT_EQ(record->former_names, "A (from D1, until D2); B (until D0); C;  (from D3); ");
  EXPECT_EQ(record->filings.recent.accession_number, (TextList{"a-1", "a-2", "a-3"}));
  EXPECT_EQ(record->filings.recent.form, (TextList{"4", "10-K"}));
  EXPECT_EQ(record->filings.recent.report_date, TextList{"r"});
  EXPECT_TRUE(record->filings.recent.filing_date.empty());
  // Only each file entry's name is kept; filingCount is not.
  EXPECT_EQ(record->filings.files, std::vector<std::string>{"f-001.json"});
}

// Each struct may be an array of its members in order: cik first, entity type ninth, then former
// names as [name, from, until] with an empty from left out. Filings come as [recent, files], with
// recent as an array of columns whose fourth is the form and whose missing fifth leaves the
// primary documents empty.
TEST(ReadSubmissionTest, EachModelMayBeAnArrayOfItsValues) {
  auto record = read_submission(
      R"(["0000000042", "Answer", "7372", "Software", "DE", "1231", ["A"], [], "operating",
          [["Old", "D1"], ["Older", "", "D0"]],
          [[["a-1"], ["2024-01-02"], [], ["8-K"]], [["f.json"]]]])");
  ASSERT_TRUE(record.has_value()) << message(record.error());
  EXPECT_EQ(record->cik, "42");
  EXPECT_EQ(record->entity_type, "operating");
  EXPECT_EQ(record->former_names, "Old (from D1); Older (until D0)");
  EXPECT_EQ(record->filings.recent.form, TextList{"8-K"});
  EXPECT_TRUE(record->filings.recent.primary_document.empty());
  EXPECT_EQ(record->filings.files, std::vector<std::string>{"f.json"});

  // Elements missing from the end of an array leave their members empty.
  auto short_array = read_submission(R"(["42"])");
  ASSERT_TRUE(short_array.has_value());
  EXPECT_EQ(short_array->cik, "42");
}

TEST(ReadSubmissionTest, UnreadableDocuments) {
  // A null is refused wherever a string, sequence or struct is expected, unlike a null cik, which
  // becomes empty. Duplicate members, a file entry with no name or given as an empty array, an
  // array with more elements than the record has members, and content after the document are
  // refused too.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"sic": null})", "invalid type: null, expected a string at line 1 column 12"},
      {R"({"tickers": null})", "invalid type: null, expected a sequence at line 1 column 16"},
      {R"({"tickers": ["A", 1]})",
       "invalid type: integer `1`, expected a string at line 1 column 19"},
      {R"({"exchanges": ["Nasdaq", null]})",
       "invalid type: null, expected a string at line 1 column 29"},
      {R"({"fiscalYearEnd": null})", "invalid type: null, expected a string at line 1 column 22"},
      {R"({"filings": null})",
       "invalid type: null, expected struct RawFilings at line 1 column 16"},
      {R"({"filings": {"recent": {"form": "4"}}})",
       "invalid type: string \"4\", expected a sequence at line 1 column 35"},
      {R"({"formerNames": [{"name": 5}]})",
       "invalid type: integer `5`, expected a string at line 1 column 27"},
      {R"({"name": "A", "name": "B"})", "duplicate field `name` at line 1 column 20"},
      {R"({"filings": {"files": [{"filingCount": 2}]}})",
       "missing field `name` at line 1 column 41"},
      {R"({"filings": {"files": [[]]}})",
       "invalid length 0, expected struct RawFilingFile with 1 element at line 1 column 25"},
      {R"(["1", "2", "3", "4", "5", "6", [], [], "9", [], {}, "extra"])",
       "trailing characters at line 1 column 53"},
      {R"({"name": "A"} {})", "trailing characters at line 1 column 15"},
      {R"({"name": "A")", "EOF while parsing an object at line 1 column 12"},
      {"\"Tesla\"",
       "invalid type: string \"Tesla\", expected struct RawSubmission at line 1 column 7"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& [document, reason] : cases) {
    auto record = read_submission(document);
    ASSERT_FALSE(record.has_value()) << document;
    EXPECT_EQ(record.error().kind, SecErrorKind::Decode);
    EXPECT_EQ(message(record.error()), "decode error: submission JSON: " + reason) << document;
  }
}

// A full real document: each of the five recent columns holds 1001 entries, and the first and last
// are spot-checked. Former-name dates are kept as written.
TEST(ReadSubmissionTest, TheRealTeslaDocument) {
  auto record = read_submission(ReadFixture("sec/submissions-CIK0001318605.json"));
  ASSERT_TRUE(record.has_value()) << message(record.error());
  EXPECT_EQ(record->cik, "1318605");
  EXPECT_EQ(record->name, "Tesla, Inc.");
  EXPECT_EQ(record->sic, "3711");
  EXPECT_EQ(record->sic_description, "Motor Vehicles & Passenger Car Bodies");
  EXPECT_EQ(record->state_of_incorporation, "DE");
  EXPECT_EQ(record->fiscal_year_end, "1231");
  EXPECT_EQ(record->tickers, std::vector<std::string>{"TSLA"});
  EXPECT_EQ(record->exchanges, std::vector<std::string>{"Nasdaq"});
  EXPECT_EQ(record->entity_type, "operating");
  EXPECT_EQ(record->former_names,
            "TESLA MOTORS INC (from 2005-02-17T00:00:00.000Z, until 2017-01-27T00:00:00.000Z)");
  const RawRecent& recent = record->filings.recent;
  for (const auto* column : {&recent.accession_number, &recent.filing_date, &recent.report_date,
                             &recent.form, &recent.primary_document}) {
    EXPECT_EQ(column->size(), 1001);
  }
  EXPECT_EQ(recent.accession_number[0], "0001790565-22-000015");
  EXPECT_EQ(recent.primary_document[0], "xslF345X03/edgardoc.xml");
  EXPECT_EQ(recent.accession_number[1000], "0001494730-13-000010");
  EXPECT_EQ(recent.form[1000], "4");
  EXPECT_EQ(record->filings.files, std::vector<std::string>{"CIK0001318605-submissions-001.json"});
}

}  // namespace
}  // namespace sec::extract
