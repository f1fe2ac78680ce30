/*
 * Tests read_company_facts, which flattens a companyfacts JSON document into FlatFact records for
 * a list of concepts. It also tests fact_quarters and fact_context, which derive a row's quarter
 * count and context label, and the extract_financials step. That step reads
 * raw/financials/companyfacts_CIK<n>.json files and writes metric_fact rows. The step tests run
 * through a fixture that brackets each run with the workdir's start and finish, and they check row
 * values, ids, file-name rules and counters.
 */
#include "sec/extract/forms/financials.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sec/extract/steps.h"
#include "support/extract_workdir.h"

namespace sec::extract {
namespace {

namespace fs = std::filesystem;
using testing_support::ExtractWorkdir;
using testing_support::TableRow;
using testing_support::WriteFile;

// The tags and units of the facts, in order.
std::vector<std::string> tags_of(const std::vector<FlatFact>& facts) {
  std::vector<std::string> tags;
  for (const FlatFact& fact : facts) tags.push_back(fact.tag + "/" + fact.unit);
  return tags;
}

// A parse failure is reported as a test failure and an empty vector is returned, so the caller's
// later checks still run.
std::vector<FlatFact> read_kept(std::string_view document) {
  auto facts = read_company_facts(document, kFinancialConcepts);
  EXPECT_TRUE(facts.has_value()) << facts.error();
  return facts.value_or(std::vector<FlatFact>{});
}

// Facts come out taxonomy by taxonomy, then concept, unit and record, in document order, with the
// tag written as "taxonomy:Concept". Unlisted concepts are dropped, and unknown fields such as
// "filed" are ignored. A missing or null fy reads as 0 and a missing or null fp as "". An empty
// concept list keeps every concept.
TEST(ReadCompanyFactsTest, KeepsTheListedConceptsOfAnyTaxonomyInDocumentOrder) {
  std::vector<FlatFact> facts = read_kept(R"({
    "cik": 12345, "entityName": "Example", "facts": {
      "us-gaap": {
        "Revenues": {"label": "Revenues", "units": {"USD": [
          {"start": "2023-01-01", "end": "2023-12-31", "val": 100, "fy": 2023, "fp": "FY",
           "form": "10-K", "accn": "0000012345-24-000001", "frame": "CY2023", "filed": "x"},
          {"end": "2023-12-31", "val": 1.5}]}},
        "NotListed": {"units": {"USD": [{"val": 1}]}},
        "Assets": {"units": {"USD": [{"end": "2023-12-31", "val": 7}],
                             "EUR": [{"end": "2023-12-31", "val": 8}]}}},
      "ifrs-full": {"Assets": {"units": {"USD": [{"val": 9, "fy": null, "fp": null}]}}}}})");
  EXPECT_THAT(tags_of(facts), testing::ElementsAre("us-gaap:Revenues/USD", "us-gaap:Revenues/USD",
                                                   "us-gaap:Assets/USD", "us-gaap:Assets/EUR",
                                                   "ifrs-full:Assets/USD"));
  EXPECT_EQ(facts[0].start, "2023-01-01");
  EXPECT_EQ(facts[0].end, "2023-12-31");
  EXPECT_EQ(facts[0].val, 100);
  EXPECT_EQ(facts[0].fy, 2023);
  EXPECT_EQ(facts[0].fp, "FY");
  EXPECT_EQ(facts[0].form, "10-K");
  EXPECT_EQ(facts[0].accn, "0000012345-24-000001");
  EXPECT_EQ(facts[0].frame, "CY2023");
  EXPECT_EQ(facts[1].val, 1.5);
  EXPECT_EQ(facts[1].fy, 0);
  EXPECT_EQ(facts[1].fp, "");
  EXPECT_EQ(facts[4].fy, 0);

  auto all = read_company_facts(R"({"facts": {"dei": {"Shares": {"units": {"n": [{}]}}}}})", {});
  ASSERT_TRUE(all.has_value());
  EXPECT_THAT(tags_of(*all), testing::ElementsAre("dei:Shares/n"));
}

// A repeated map name drops the earlier member entirely, and the survivor sits where its last
// occurrence stood. The second us-gaap object therefore replaces the first, leaving dei's 6 before
// us-gaap's 7. The units USD, EUR, USD end up as EUR, then USD with 3.
TEST(ReadCompanyFactsTest, ARepeatedNameKeepsItsLastMember) {
  std::vector<FlatFact> facts = read_kept(R"({"facts": {
    "us-gaap": {
      "Assets": {"units": {"USD": [{"val": 1}], "EUR": [{"val": 2}], "USD": [{"val": 3}]}},
      "Revenues": {"units": {"USD": [{"val": 4}]}},
      "Assets": {"units": {"USD": [{"val": 5}]}}},
    "dei": {"Assets": {"units": {"USD": [{"val": 6}]}}},
    "us-gaap": {"Liabilities": {"units": {"USD": [{"val": 7}]}}}}})");
  std::vector<double> values;
  for (const FlatFact& fact : facts) values.push_back(fact.val);
  EXPECT_THAT(values, testing::ElementsAre(6, 7));

  facts = read_kept(R"({"facts": {"us-gaap": {
      "Assets": {"units": {"USD": [{"val": 1}], "EUR": [{"val": 2}], "USD": [{"val": 3}]}},
      "Revenues": {"units": {"USD": [{"val": 4}]}}}}})");
  EXPECT_THAT(tags_of(facts), testing::ElementsAre("us-gaap:Assets/EUR", "us-gaap:Assets/USD",
                                                   "us-gaap:Revenues/USD"));
  EXPECT_EQ(facts[1].val, 3);
}

// Every error reads "companyfacts JSON: <message> at line L column C". Null is refused for val and
// end, although it is allowed for fy and fp. fy must be an integer within i64. Field names such as
// facts, units and val must not repeat, unlike free map names. Unkept concepts are type-checked as
// well.
TEST(ReadCompanyFactsTest, Errors) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"facts": {"us-gaap": {"Assets": {"units": {"USD": [{"val": null}]}}}}})",
       "invalid type: null, expected f64"},
      {R"({"facts": {"us-gaap": {"Assets": {"units": {"USD": [{"end": null}]}}}}})",
       "invalid type: null, expected a string"},
      {R"({"facts": {"us-gaap": {"Assets": {"units": {"USD": [{"val": 1, "val": 2}]}}}}})",
       "duplicate field `val`"},
      {R"({"facts": {"us-gaap": {"Assets": {"units": {"USD": [{"fy": 2023.5}]}}}}})",
       "invalid type: floating point `2023.5`, expected i64"},
      {R"({"facts": {"us-gaap": {"Assets": {"units": {"USD": [{"fy": 9223372036854775808}]}}}}})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"facts": {}, "facts": {}})", "duplicate field `facts`"},
      {R"({"facts": {"us-gaap": {"Assets": {"units": {}, "units": {}}}}})",
       "duplicate field `units`"},
      // Concepts that are not kept are checked all the same.
      {R"({"facts": {"us-gaap": {"Other": {"units": {"USD": [{"val": "1"}]}}}}})",
       "invalid type: string \"1\", expected f64"},
      {R"({"facts": {"us-gaap": []}})", "invalid type: sequence, expected a map"},
      {R"({"facts": {}} x)", "trailing characters"},
      {R"({"facts": {"us-gaap": {)", "EOF while parsing an object"},
  };
  for (const auto& [document, message] : cases) {
    auto facts = read_company_facts(document, kFinancialConcepts);
    ASSERT_FALSE(facts.has_value()) << document;
    EXPECT_THAT(facts.error(), testing::StartsWith("companyfacts JSON: " + message +
                                                   " at line 1 "
                                                   "column "))
        << document;
  }
  auto facts = read_company_facts("{\n  \"facts\": 5}", kFinancialConcepts);
  ASSERT_FALSE(facts.has_value());
  EXPECT_EQ(facts.error(),
            "companyfacts JSON: invalid type: integer `5`, expected a map at line 2 column 12");
}

// Surrounding whitespace and a concept without units are accepted and yield no facts. Arrays may
// stand in for objects. The record ["2023-01-01", "2023-12-31", 5] fills start, end and val in
// turn.
TEST(ReadCompanyFactsTest, LenientShapes) {
  EXPECT_TRUE(read_kept("  {}  ").empty());
  EXPECT_TRUE(read_kept(R"({"facts": {"us-gaap": {"Assets": {"label": "x"}}}})").empty());
  // The array form of each record: its field values in declaration order.
  std::vector<FlatFact> facts =
      read_kept(R"([{"us-gaap": {"Assets": [{"USD": [["2023-01-01", "2023-12-31", 5]]}]}}])");
  ASSERT_EQ(facts.size(), 1u);
  EXPECT_EQ(facts[0].end, "2023-12-31");
  EXPECT_EQ(facts[0].val, 5);
}

// quarters is 4 for "FY" and 1 for "Q1" to "Q4", but only when start is set. Otherwise it is 0,
// and so is any other period such as "H1" or lowercase "fy". The context is the frame when there
// is one. Otherwise it is fy printed in decimal followed by fp, so fy 0 gives "0" and fy -5 with
// Q2 gives "-5Q2".
TEST(FactCellsTest, QuartersAndContext) {
  struct Case {
    std::string start;
    std::string fp;
    int64_t fy;
    std::string frame;
    int quarters;
    std::string context;
  } cases[] = {
      {"2023-01-01", "FY", 2023, "", 4, "2023FY"},
      {"2023-07-01", "Q3", 2023, "CY2023Q3", 1, "CY2023Q3"},
      {"2023-01-01", "Q1", 2023, "", 1, "2023Q1"},
      {"2023-01-01", "H1", 2023, "", 0, "2023H1"},
      {"2023-01-01", "fy", 2023, "", 0, "2023fy"},
      {"", "FY", 2023, "CY2023Q4I", 0, "CY2023Q4I"},
      {"", "", 2023, "", 0, "2023"},
      {"", "", 0, "", 0, "0"},
      {"2023-01-01", "Q2", -5, "", 1, "-5Q2"},
  };
  for (const Case& c : cases) {
    FlatFact fact;
    fact.start = c.start;
    fact.fp = c.fp;
    fact.fy = c.fy;
    fact.frame = c.frame;
    EXPECT_EQ(fact_quarters(fact), c.quarters) << c.start << " " << c.fp;
    EXPECT_EQ(fact_context(fact), c.context) << c.fp << " " << c.frame;
  }
}

// put writes a file into raw/financials. run_step wraps extract_financials in start and finish,
// and on failure it reports the error and returns zeroed stats.
class FinancialsStepTest : public testing::Test {
 protected:
  void put(std::string_view name, std::string_view content) {
    WriteFile(dir_.root() / "raw" / "financials" / name, content);
  }

  FormStats run_step() {
    dir_.start();
    SecResult<FormStats> stats = extract_financials(dir_.run());
    EXPECT_TRUE(stats.has_value()) << message(stats.error());
    dir_.finish();
    return stats.value_or(FormStats{});
  }

  ExtractWorkdir dir_;
};

// Six Assets facts in USD: a plain value, one too large for exact double, negative zero, a tiny
// value, a one-year duration, a fraction, and one with no accession.
constexpr char kCompany[] = R"({"facts": {"us-gaap": {
  "Assets": {"units": {"USD": [
    {"end": "2023-09-30", "val": 383285000000, "fy": 2023, "fp": "FY", "form": "10-K",
     "accn": "0000012345-23-000106", "frame": "CY2023Q3I"},
    {"end": "2023-09-30", "val": 1152921504606846976, "accn": "0000012345-23-000106"},
    {"end": "2023-09-30", "val": -0.0, "fy": 2023, "fp": "Q2", "form": "10-Q",
     "accn": "0000012345-23-000106"},
    {"end": "2023-09-30", "val": 1e-7},
    {"start": "2022-10-01", "end": "2023-09-30", "val": 2e15, "fy": 2023, "fp": "FY",
     "accn": "0000012345-23-000106"},
    {"end": "2023-09-30", "val": 6.16, "accn": "0000012345-23-000106"}]}}}}})";

// The id is the accession, the fact's index within the file and the tag, joined by "-". The URL
// uses the stripped CIK and the accession without dashes. Values are written without exponents:
// 2^60 prints as its shortest double form 1152921504606847000, -0.0 as "0" and 1e-7 as
// "0.0000001".
TEST_F(FinancialsStepTest, RowsOfACompany) {
  put("companyfacts_CIK0000012345.json", kCompany);
  FormStats stats = run_step();
  EXPECT_EQ(stats.files_read, 1u);
  EXPECT_EQ(stats.rows_written, 6u);
  std::vector<TableRow> rows = dir_.rows("metric_fact");
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0], (TableRow{{"metric_fact_nid", "0000012345-23-000106-0-us-gaap:Assets"},
                               {"issuer_cik", "12345"},
                               {"tag", "us-gaap:Assets"},
                               {"ddate", "2023-09-30"},
                               {"qtrs", "0"},
                               {"uom", "USD"},
                               {"value", "383285000000"},
                               {"dimensional_context", "CY2023Q3I"},
                               {"source_form", "10-K"},
                               {"source_accession", "0000012345-23-000106"},
                               {"source_document", ""},
                               {"source_url", "/Archives/edgar/data/12345/000001234523000106/"},
                               {"source_lot", ""},
                               {"source_page", ""},
                               {"source_paragraph", ""},
                               {"source_extracted_at", "2024-05-01T12:34:56Z"}}));
  EXPECT_EQ(rows[1]["metric_fact_nid"], "0000012345-23-000106-1-us-gaap:Assets");
  EXPECT_EQ(rows[1]["value"], "1152921504606847000");
  // Row 1 has no form of its own, yet it shows 10-K, the form of row 0, which shares its
  // accession. With fy 0, no fp and no frame, its context is "0".
  EXPECT_EQ(rows[1]["source_form"], "10-K");
  EXPECT_EQ(rows[1]["dimensional_context"], "0");
  EXPECT_EQ(rows[2]["value"], "0");
  EXPECT_EQ(rows[2]["source_form"], "10-Q");
  EXPECT_EQ(rows[2]["dimensional_context"], "2023Q2");
  EXPECT_EQ(rows[3]["value"], "0.0000001");
  // With no accession, the id begins with "-" and the URL's accession segment is empty.
  EXPECT_EQ(rows[3]["metric_fact_nid"], "-3-us-gaap:Assets");
  EXPECT_EQ(rows[3]["source_accession"], "");
  EXPECT_EQ(rows[3]["source_url"], "/Archives/edgar/data/12345//");
  EXPECT_EQ(rows[4]["value"], "2000000000000000");
  EXPECT_EQ(rows[4]["qtrs"], "4");
  EXPECT_EQ(rows[5]["value"], "6.16");
}

// Only exact lowercase "companyfacts_CIK" names ending in ".json" are taken, so the .JSON,
// CompanyFacts and .tmp files are ignored. An empty CIK becomes "0". CIK2 parses but keeps no
// fact, so it adds no row and is not counted as read. The truncated CIK3, the non-UTF-8 CIK4 and
// the directory CIK5 are the three parse errors.
TEST_F(FinancialsStepTest, FileNamesFilterAndFailures) {
  std::string one_fact = R"({"facts": {"us-gaap": {"Assets": {"units": {"USD": [{"val": 1}]}}}}})";
  put("companyfacts_CIK.json", one_fact);
  put("companyfacts_CIK0000012345.JSON", one_fact);
  put("CompanyFacts_CIK1.json", one_fact);
  put("companyfacts_CIK1.json.tmp", one_fact);
  put("companyfacts_CIK2.json", R"({"facts": {"us-gaap": {"Other": {"units": {}}}}})");
  put("companyfacts_CIK3.json", R"({"facts": {"us-gaap": {"Assets": {"units": {"USD": [{"val":)");
  put("companyfacts_CIK4.json", "{\"facts\": {\"\xff\": {}}}");
  fs::create_directories(dir_.root() / "raw" / "financials" / "companyfacts_CIK5.json");
  FormStats stats = run_step();
  EXPECT_EQ(stats.files_read, 1u);
  EXPECT_EQ(stats.parse_errors, 3u);
  EXPECT_EQ(stats.rows_written, 1u);
  std::vector<TableRow> rows = dir_.rows("metric_fact");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["issuer_cik"], "0");
}

// The filter is applied to the CIK in the file name before reading, so the non-JSON file for 67890
// causes no parse error.
TEST_F(FinancialsStepTest, AFilteredFileIsNotRead) {
  put("companyfacts_CIK0000012345.json", kCompany);
  put("companyfacts_CIK67890.json", "not JSON at all");
  dir_.filter.ciks = std::set<uint64_t>{12345};
  FormStats stats = run_step();
  EXPECT_EQ(stats.files_read, 1u);
  EXPECT_EQ(stats.parse_errors, 0u);
}

TEST_F(FinancialsStepTest, NoFinancialsDirectory) {
  FormStats stats = run_step();
  EXPECT_EQ(stats.files_read + stats.parse_errors + stats.rows_written, 0u);
  EXPECT_EQ(dir_.rows("metric_fact").size(), 0u);
}

// 20 files of 6 facts give 120 rows. Two runs must write identical bytes, which checks that the
// row order is deterministic.
TEST_F(FinancialsStepTest, TwoRunsWriteTheSameBytes) {
  for (int company = 1; company <= 20; ++company) {
    put("companyfacts_CIK" + std::to_string(company) + ".json", kCompany);
  }
  run_step();
  std::string first = dir_.text("metric_fact");
  run_step();
  EXPECT_EQ(dir_.text("metric_fact"), first);
  EXPECT_EQ(dir_.rows("metric_fact").size(), 120u);
}

}  // namespace
}  // namespace sec::extract
