/*
 * Tests download_layer, which looks a dataset stem up, requests the layer's pages 1000 features at
 * a time, turns the features into a CSV written through a temporary file and returns the row
 * count. Separate tests cover fetch_row_count, write_layer_csv, is_date_column and
 * epoch_millis_to_date. Each fixture test configures a dataset on the shared FakeFactmaps and
 * downloads through a new FakeClient into csv/<stem>.csv under the scratch directory. It then
 * inspects the logged targets, the raw CSV text or the file read back as a SodirTable. Failure
 * cases check the SodirErrorKind and text, and that the earlier CSV survives with no temporary
 * file left behind.
 */
#include "sodir/orchestrator/layer_download.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "sodir/date_cell.h"
#include "sodir/table.h"
#include "support/fake_factmaps.h"
#include "support/file_size_limit.h"
#include "support/fixtures.h"
#include "support/scratch_dir.h"

namespace sodir::orchestrator {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing_support::FakeClient;
using testing_support::FakeFactmaps;
using testing_support::FakeLayer;
using testing_support::FakeReply;
using testing_support::Feature;
using testing_support::NumberedFeatures;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::TempFilesIn;
using testing_support::WithFileSizeLimit;
using testing_support::WriteFile;

class LayerDownloadTest : public ::testing::Test {
 protected:
  fs::path csv(std::string_view name) const {
    return dir_.path() / "csv" / (std::string(name) + ".csv");
  }

  SodirResult<uint64_t> Download(std::string_view name) {
    return download_layer(FakeClient(service_), name, csv(name));
  }

  // The CSV of `name` read back.
  SodirTable Table(std::string_view name) {
    // On a read failure, a non-fatal failure is recorded and an empty table is returned, so later
    // assertions fail on size instead of crashing.
    auto table = SodirTable::read(csv(name));
    EXPECT_TRUE(table.has_value());
    return table ? *table : SodirTable{};
  }

  FakeFactmaps service_;
  ScratchDir dir_;
};

// The loop stops at the first page holding fewer than 1000 features. So 999 needs one request, but
// an exact multiple needs an extra empty page: 1000 gives offsets 0 and 1000, and 2000 gives 0,
// 1000 and 2000.
TEST_F(LayerDownloadTest, PagesByThousandsWithExactQueries) {
  struct Case {
    size_t features;
    std::vector<uint64_t> offsets;
  } cases[] = {{2500, {0, 1000, 2000}}, {2000, {0, 1000, 2000}}, {999, {0}}, {1000, {0, 1000}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.features);
    service_.set_dataset("wellbore", {.features = NumberedFeatures(c.features)});
    service_.clear_log();
    auto rows = Download("wellbore");
    ASSERT_TRUE(rows.has_value()) << message(rows.error());
    EXPECT_EQ(*rows, c.features);
    std::vector<std::string> expected;
    for (uint64_t offset : c.offsets) {
      // Every page query is spelled out: the where clause is URL-encoded 1=1, all fields, geometry
      // in EPSG 4326, 1000 records and GeoJSON output.
      expected.push_back(
          "/api/rest/services/DataService/Data/FeatureServer/5000/query?where=1%3D1&outFields=*"
          "&returnGeometry=true&outSR=4326&resultOffset=" +
          std::to_string(offset) + "&resultRecordCount=1000&f=geojson");
    }
    EXPECT_EQ(service_.targets(), expected);
    SodirTable table = Table("wellbore");
    EXPECT_THAT(table.headers, ElementsAre("OBJECTID", "name", "wkt_geometry"));
    ASSERT_EQ(table.rows.size(), c.features);
    // Feature i is written as OBJECTID i, name fi and POINT(i 60), so the last row belongs to
    // index features-1.
    EXPECT_THAT(table.rows.back(),
                ElementsAre(std::to_string(c.features - 1), "f" + std::to_string(c.features - 1),
                            "POINT(" + std::to_string(c.features - 1) + " 60)"));
    // No temporary file may remain next to the CSV after a successful download.
    EXPECT_THAT(TempFilesIn(csv("wellbore").parent_path()), IsEmpty());
  }
}

TEST_F(LayerDownloadTest, FactmapsLayersUseTheirService) {
  service_.set_dataset("play_factmaps", {.features = NumberedFeatures(3)});
  ASSERT_TRUE(Download("play_factmaps").has_value());
  // The stem picks both the FeatureServer path and the layer id, here 540, so stems are not all
  // served from one service.
  EXPECT_THAT(service_.targets(),
              ElementsAre(HasSubstr("/api/rest/services/Factmaps/FactMapsWGS84/FeatureServer/540/"
                                    "query?")));
}

TEST_F(LayerDownloadTest, BrokenPagesFailAndKeepTheOldFile) {
  std::string error_body = testing_support::ReadFixture("sodir/arcgis/error-in-200.json");
  std::string capped_page = testing_support::ReadFixture("sodir/arcgis/query-page-capped.geojson");
  struct Case {
    const char* what;
    FakeLayer layer;
    uint64_t failing_offset;
    std::string text;
  } cases[] = {
      {"error object on page 1",
       {.features = NumberedFeatures(2500), .page_replies = {{0, {{200, error_body, true}}}}},
       0,
       ": service error 400: Unable to complete operation."},
      {"error object on page 3",
       {.features = NumberedFeatures(2500), .page_replies = {{2000, {{200, error_body, true}}}}},
       2000,
       ": service error 400: Unable to complete operation."},
      {"capped page, flag under properties",
       {.features = NumberedFeatures(2500), .page_replies = {{0, {{200, capped_page, true}}}}},
       0,
       ": 2 features with exceededTransferLimit set: the server's page limit is below 1000"},
      {"capped server, flag at the top",
       {.features = NumberedFeatures(2500), .page_cap = 500, .cap_flag_at_top = true},
       0,
       ": 500 features with exceededTransferLimit set: the server's page limit is below 1000"},
      {"no features array",
       {.features = NumberedFeatures(10), .page_replies = {{0, {{200, R"({"type":"x"})", true}}}}},
       0,
       ": the response has no features array"},
      {"not an object",
       {.features = NumberedFeatures(10), .page_replies = {{0, {{200, "[1,2]", true}}}}},
       0,
       ": the response has no features array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(csv("discovery"), "old,csv\n1,2\n");
    service_.set_dataset("discovery", std::move(c.layer));
    auto rows = Download("discovery");
    ASSERT_FALSE(rows.has_value());
    EXPECT_EQ(rows.error().kind, SodirErrorKind::Malformed);
    EXPECT_EQ(rows.error().text, service_.page_url("discovery", c.failing_offset) + c.text);
    EXPECT_EQ(ReadFile(csv("discovery")), "old,csv\n1,2\n");
    EXPECT_THAT(TempFilesIn(csv("discovery").parent_path()), IsEmpty());
  }
}

TEST_F(LayerDownloadTest, PageMembersCountInAnyOrderAndTheLastOfARepeatedOneWins) {
  struct Case {
    const char* body;
    // An empty csv marks a case that must fail; the error text is then matched as a substring.
    std::string csv;  // empty: the download fails
    std::string error;
  } cases[] = {
      {R"({"features":[{"geometry":{"type":"Point","coordinates":[1,2]},"id":1,
           "properties":{"wkt_geometry":"mine","a":1}}],"type":"FeatureCollection"})",
       "a,wkt_geometry\n1,POINT(1 2)\n", ""},
      {R"({"features":[{"properties":{"a":1},"properties":{"b":2}}]})", "b\n2\n", ""},
      {R"({"features":[{"properties":{"a":1}}],"features":[{"properties":{"b":2}},{}]})",
       "b\n2\n\"\"\n", ""},
      {R"({"features":[{"properties":{"a":1}}],"exceededTransferLimit":false,
           "properties":{"exceededTransferLimit":"yes"}})",
       "a\n1\n", ""},
      {R"({"features":[{"properties":{"a":1}}],"error":{"code":500,"message":"late"}})", "",
       ": service error 500: late"},
      {R"({"features":[{"properties":{"a":1}}],"error":null})", "", ": service error"},
      {R"({"features":[{"properties":{"a":1}}],"properties":{"exceededTransferLimit":true},
           "properties":{}})",
       "a\n1\n", ""},
      {R"({"error":{"code":400},"features":[1,2,]})", "", "json decode from "},
      {R"({"features":[]} x)", "", "json decode from "},
      {R"({"features":{}})", "", ": the response has no features array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    service_.set_dataset("field", {.page_replies = {{0, {{200, c.body, true}}}}});
    auto rows = Download("field");
    if (!c.csv.empty()) {
      ASSERT_TRUE(rows.has_value()) << message(rows.error());
      EXPECT_EQ(ReadFile(csv("field")), c.csv);
      continue;
    }
    ASSERT_FALSE(rows.has_value());
    EXPECT_THAT(rows.error().text, HasSubstr(c.error));
    // A body that does not decode as JSON, with a trailing comma or trailing text, is an Http
    // error. A decoded body of the wrong shape is Malformed.
    EXPECT_EQ(rows.error().kind,
              c.error.starts_with("json") ? SodirErrorKind::Http : SodirErrorKind::Malformed);
  }
}

TEST_F(LayerDownloadTest, HttpFailuresMapToSodirErrors) {
  struct Case {
    const char* what;
    std::deque<FakeReply> replies;
    SodirErrorKind kind;
    std::string text;
  } cases[] = {
      {"404", {{404, "gone", true}}, SodirErrorKind::BadResponse, ""},
      {"503 past the retries", {{503, "", true}}, SodirErrorKind::RateLimited, ""},
      {"not JSON", {{200, "<html>", true}}, SodirErrorKind::Http, "json decode from "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    service_.set_dataset("field",
                         {.features = NumberedFeatures(5), .page_replies = {{0, c.replies}}});
    service_.clear_log();
    // Captured stderr is discarded so that whatever the retries print stays out of the test
    // output.
    testing::internal::CaptureStderr();
    auto rows = Download("field");
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(rows.has_value());
    EXPECT_EQ(rows.error().kind, c.kind);
    if (c.kind == SodirErrorKind::BadResponse) {
      EXPECT_EQ(message(rows.error()), "bad response: 404 for " + service_.page_url("field", 0));
    }
    if (c.kind == SodirErrorKind::RateLimited) {
      EXPECT_EQ(message(rows.error()),
                "rate limited after 3 retries; back off and try again later");
      EXPECT_EQ(service_.targets().size(), 4u);
    }
    if (c.kind == SodirErrorKind::Http) {
      EXPECT_THAT(rows.error().text, HasSubstr(c.text));
    }
    EXPECT_FALSE(fs::exists(csv("field")));
  }

  // A 429 and then a 503 fall within the retries, and the download then succeeds with all 5 rows.
  service_.set_dataset(
      "field", {.features = NumberedFeatures(5), .page_replies = {{0, {{429, ""}, {503, ""}}}}});
  testing::internal::CaptureStderr();
  auto rows = Download("field");
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(rows.has_value()) << message(rows.error());
  EXPECT_EQ(*rows, 5u);
}

TEST_F(LayerDownloadTest, UnknownDatasetSendsNothing) {
  // The stem is not in the catalogue, so the lookup fails before any request is sent.
  auto rows = Download("_derived_field");
  ASSERT_FALSE(rows.has_value());
  EXPECT_EQ(message(rows.error()), "unknown dataset stem: _derived_field");
  EXPECT_TRUE(service_.targets().empty());
}

// A layer with no features takes its header from the field list in the layer metadata, requested
// with f=json. The order of that list is kept, and wkt_geometry is appended.
TEST_F(LayerDownloadTest, EmptyLayerTakesItsHeaderFromTheFieldList) {
  json metadata = json::parse(testing_support::ReadFixture("sodir/arcgis/layer-metadata.json"));
  service_.set_dataset("field_activity_status_hst", {.metadata = metadata});
  auto rows = Download("field_activity_status_hst");
  ASSERT_TRUE(rows.has_value()) << message(rows.error());
  EXPECT_EQ(*rows, 0u);
  EXPECT_EQ(ReadFile(csv("field_activity_status_hst")),
            "OBJECTID,fldName,fldStatusFromDate,fldStatusToDate,fldStatus,fldNpdidField,"
            "fldStatusDateUpdated,wkt_geometry\n");
  EXPECT_EQ(service_.targets().back(),
            "/api/rest/services/DataService/Data/FeatureServer/7101?f=json");

  // Entries that are not objects, or whose name is not a string, are skipped. B stays ahead of A,
  // unlike data columns, which are sorted.
  service_.set_dataset(
      "field_activity_status_hst",
      {.metadata = json{{"fields", {{{"name", "B"}}, 7, {{"name", 1}}, {{"name", "A"}}}}}});
  ASSERT_TRUE(Download("field_activity_status_hst").has_value());
  EXPECT_EQ(ReadFile(csv("field_activity_status_hst")), "B,A,wkt_geometry\n");

  // Without metadata the request gets a 404, yet the download still succeeds with a header of only
  // wkt_geometry.
  service_.set_dataset("field_activity_status_hst", {});  // the field list is 404
  ASSERT_TRUE(Download("field_activity_status_hst").has_value());
  EXPECT_EQ(ReadFile(csv("field_activity_status_hst")), "wkt_geometry\n");
}

// The columns are the union of all property names in byte order, so uppercase B precedes a and b,
// and wkt_geometry goes last. The multilinestring and null geometries leave the geometry cell
// empty. A feature without geometry keeps its own wkt_geometry text, "kept", while the point
// replaces "mine". A non-object feature still counts as an all-empty row, and an array of
// properties is ignored while its point is kept.
TEST_F(LayerDownloadTest, ColumnsAreTheUnionInByteOrderWithGeometryLast) {
  json point = {{"type", "Point"}, {"coordinates", {5, 60}}};
  json lines = {{"type", "MultiLineString"}, {"coordinates", {{{0, 0}, {1, 1}}}}};
  service_.set_dataset(
      "facility",
      {.features = {Feature({{"b", 1}, {"wkt_geometry", "mine"}}, point),
                    Feature({{"B", 2}, {"a", 3}}), Feature({{"b", 4}, {"wkt_geometry", "kept"}}),
                    Feature({{"a", 5}}, lines), Feature({{"a", 6}}, json(nullptr)),
                    json("not a feature"), Feature(json::array({1, 2}), point)}});
  auto rows = Download("facility");
  ASSERT_TRUE(rows.has_value()) << message(rows.error());
  EXPECT_EQ(*rows, 7u);
  EXPECT_EQ(ReadFile(csv("facility")),
            "B,a,b,wkt_geometry\n"
            ",,1,POINT(5 60)\n"
            "2,3,,\n"
            ",,4,kept\n"
            ",5,,\n"
            ",6,,\n"
            ",,,\n"
            ",,,POINT(5 60)\n");
}

TEST_F(LayerDownloadTest, TablesWithoutGeometryHaveNoGeometryColumn) {
  // With no geometry on any feature, the table gets no wkt_geometry column at all.
  service_.set_dataset("company", {.features = {Feature({{"cmpName", "Equinor"}})}});
  ASSERT_TRUE(Download("company").has_value());
  EXPECT_EQ(ReadFile(csv("company")), "cmpName\nEquinor\n");
}

// A date-named column is decided by its first non-null value. 1262304000000 turns it into a date
// column. A smaller value such as 946684799999, a negative one, a string or 2^63, which is beyond
// int64, leaves it raw. Within a date column, a fraction or text is written unchanged, int64 min
// has no date and writes an empty cell, and 2^63 stays as its digits. plain holds a date-like
// number but keeps it, since its name is not a date name.
TEST_F(LayerDownloadTest, DateColumnsDecidedByTheirFirstNonNullValue) {
  const uint64_t two_to_63 = uint64_t{1} << 63;
  std::vector<json> features = {
      Feature({{"wlbCompletionDate", nullptr},
               {"earlyDate", 946684799999},
               {"textDate", "2010"},
               {"photo", 1262304000000},
               {"bigTo", two_to_63},
               {"negativeFrom", -1},
               {"plain", 1262304000000}}),
      Feature({{"wlbCompletionDate", 1262304000000},
               {"earlyDate", 1262304000000},
               {"textDate", 1262304000000},
               {"photo", 0},
               {"bigTo", 1262304000000},
               {"negativeFrom", 1262304000000}}),
      Feature({{"wlbCompletionDate", 0}, {"photo", -1}, {"bigTo", 1262304000000}}),
      Feature({{"wlbCompletionDate", 12.5}, {"photo", std::numeric_limits<int64_t>::min()}}),
      Feature({{"wlbCompletionDate", "soon"}, {"photo", two_to_63}}),
  };
  service_.set_dataset("wellbore", {.features = features});
  ASSERT_TRUE(Download("wellbore").has_value());
  SodirTable table = Table("wellbore");
  EXPECT_THAT(table.headers, ElementsAre("bigTo", "earlyDate", "negativeFrom", "photo", "plain",
                                         "textDate", "wlbCompletionDate"));
  EXPECT_THAT(table.rows[0], ElementsAre("9223372036854775808", "946684799999", "-1", "2010-01-01",
                                         "1262304000000", "2010", ""));
  EXPECT_THAT(table.rows[1], ElementsAre("1262304000000", "1262304000000", "1262304000000",
                                         "1970-01-01", "", "1262304000000", "2010-01-01"));
  EXPECT_THAT(table.rows[2],
              ElementsAre("1262304000000", "", "", "1969-12-31", "", "", "1970-01-01"));
  EXPECT_THAT(table.rows[3], ElementsAre("", "", "", "", "", "", "12.5"));
  EXPECT_THAT(table.rows[4], ElementsAre("", "", "", "9223372036854775808", "", "", "soon"));
}

// Doubles keep a decimal point or exponent (100.0, 1e-7, 1.5e17), integers up to uint64 max print
// plainly and booleans print as true. Cells with commas, quotes or newlines are quoted with inner
// quotes doubled. Nested values become JSON with keys in sorted order, an empty array stays
// unquoted as [], and tabs and non-ASCII bytes need no quoting.
TEST_F(LayerDownloadTest, CellTexts) {
  service_.set_dataset(
      "licence",
      {.features = {Feature({{"a_small", 1e-7},
                             {"b_large", 1.5e17},
                             {"c_whole", 100.0},
                             {"d_zero", 0.0},
                             {"e_int", -5},
                             {"f_huge", std::numeric_limits<uint64_t>::max()},
                             {"g_bool", true},
                             {"h_text", "say \"hi\", ok"},
                             {"i_line", "two\nlines"},
                             {"j_nested", {{"b", {1, 2.5, 1e-7, "x\"y"}}, {"a", nullptr}}},
                             {"k_empty_list", json::array()},
                             {"l_unicode", "\xC3\xB8l \t"}})}});
  ASSERT_TRUE(Download("licence").has_value());
  EXPECT_EQ(ReadFile(csv("licence")),
            "a_small,b_large,c_whole,d_zero,e_int,f_huge,g_bool,h_text,i_line,j_nested,"
            "k_empty_list,l_unicode\n"
            "1e-7,1.5e17,100.0,0.0,-5,18446744073709551615,true,\"say \"\"hi\"\", ok\","
            "\"two\nlines\",\"{\"\"a\"\":null,\"\"b\"\":[1,2.5,1e-7,\"\"x\\\"\"y\"\"]}\",[],"
            "\xC3\xB8l \t\n");
}

TEST_F(LayerDownloadTest, ReadsTheCappedPageFixtureWhenNotCapped) {
  json page = json::parse(testing_support::ReadFixture("sodir/arcgis/query-page-capped.geojson"));
  // Only the fixture's features are served, not its capped flag, so the same content that failed
  // as a capped page now downloads.
  service_.set_dataset("afex_area_history",
                       {.features = page["features"].get<std::vector<json>>()});
  ASSERT_TRUE(Download("afex_area_history").has_value());
  SodirTable table = Table("afex_area_history");
  ASSERT_EQ(table.rows.size(), 2u);
  // A column missing from the header yields "<no column>", so a failed lookup shows up in the
  // assertion message.
  auto cell = [&](size_t row, std::string_view column) {
    for (size_t k = 0; k < table.headers.size(); ++k) {
      if (table.headers[k] == column) return table.rows[row][k];
    }
    return std::string("<no column>");
  };
  EXPECT_EQ(table.headers.front(), "OBJECTID");
  EXPECT_EQ(table.headers.back(), "wkt_geometry");
  EXPECT_EQ(cell(0, "afxAreaPolyDateValidFrom"), "2016-01-01");
  EXPECT_EQ(cell(0, "afxAreaPolyDateValidTo"), "2016-12-31");
  EXPECT_EQ(cell(1, "afxAreaPolyDateValidTo"), "");
  EXPECT_EQ(cell(1, "afxAreaPolyDateUpdated"), "2026-02-20");
  EXPECT_EQ(cell(1, "prlName"), "318, 318 B");
  EXPECT_EQ(cell(1, "afxAreaPolyArea"), "12.5");
  EXPECT_EQ(cell(0, "afxAreaPolyArea"), "156");
  EXPECT_EQ(cell(0, "SHAPE.STArea__"), "0.026668579358529006");
  EXPECT_EQ(cell(1, "wkt_geometry"), "");
  // Polygon rings from GeoJSON are written with a space after each comma.
  EXPECT_EQ(cell(0, "wkt_geometry"),
            "POLYGON((2.6649946410000407 61.66620621200004, 2.5816614200000525 61.666206166000045, "
            "2.5816613860000297 61.74953948900005, 2.6649946000000546 61.74953953500004, "
            "2.6649946410000407 61.66620621200004))");
  // The raw file quotes the value containing a comma.
  EXPECT_THAT(ReadFile(csv("afex_area_history")), HasSubstr(",\"318, 318 B\","));
}

TEST_F(LayerDownloadTest, RowCount) {
  struct Case {
    std::string body;
    uint64_t count;
  } cases[] = {{R"({"count":17})", 17},
               {R"({"count":-1})", 0},
               {R"({"count":1.5})", 0},
               {"{}", 0},
               {R"({"count":"3"})", 0},
               {"[3]", 0},
               {R"({"count":18446744073709551615})", 18446744073709551615u}};
  for (const Case& c : cases) {
    service_.set_dataset("wellbore_core", {.count_replies = {{200, c.body, true}}});
    service_.clear_log();
    auto count = fetch_row_count(FakeClient(service_), "wellbore_core");
    ASSERT_TRUE(count.has_value()) << c.body;
    EXPECT_EQ(*count, c.count) << c.body;
    EXPECT_THAT(service_.targets(),
                ElementsAre("/api/rest/services/DataService/Data/FeatureServer/5003/query?"
                            "where=1%3D1&returnCountOnly=true&f=json"));
  }
  // An error object inside a 200 reply is Malformed, with the query URL in the text. A 404 is
  // BadResponse and keeps its status.
  service_.set_dataset(
      "wellbore_core",
      {.count_replies = {
           {200, testing_support::ReadFixture("sodir/arcgis/error-in-200.json"), true}}});
  auto count = fetch_row_count(FakeClient(service_), "wellbore_core");
  ASSERT_FALSE(count.has_value());
  EXPECT_EQ(count.error().kind, SodirErrorKind::Malformed);
  EXPECT_THAT(count.error().text, HasSubstr("returnCountOnly=true&f=json: service error 400"));

  service_.set_dataset("wellbore_core", {.count_replies = {{404, "", true}}});
  count = fetch_row_count(FakeClient(service_), "wellbore_core");
  ASSERT_FALSE(count.has_value());
  EXPECT_EQ(count.error().kind, SodirErrorKind::BadResponse);
  EXPECT_EQ(count.error().status, 404);

  // With no count replies set, the fake answers from its feature list, here 2500.
  service_.set_dataset("wellbore_core", {.features = NumberedFeatures(2500)});
  count = fetch_row_count(FakeClient(service_), "wellbore_core");
  ASSERT_TRUE(count.has_value());
  EXPECT_EQ(*count, 2500u);
}

TEST(WriteLayerCsvTest, WritesThroughTheCsvTmpName) {
  ScratchDir dir;
  fs::path path = dir.path() / "x.csv";
  // The empty row has no cells and still prints a comma for two columns. A monostate cell prints
  // as nothing, and a string with a comma is quoted.
  LayerTable table{{"a", "b"}, {{int64_t{1}}, {}, {std::string("q,"), 2.5}}};
  ASSERT_TRUE(write_layer_csv(path, table).has_value());
  EXPECT_EQ(ReadFile(path), "a,b\n1,\n,\n\"q,\",2.5\n");

  // With one column, an empty row would be a blank line, so a monostate or empty string is written
  // as "" instead, while false prints as written.
  LayerTable lone{{"a"}, {{std::monostate{}}, {std::string()}, {false}}};
  ASSERT_TRUE(write_layer_csv(path, lone).has_value());
  EXPECT_EQ(ReadFile(path), "a\n\"\"\n\"\"\nfalse\n");

  EXPECT_THAT(TempFilesIn(dir.path()), IsEmpty());

  // Opening fails because the directory does not exist. The Csv error names the .tmp path beside
  // the target, which shows the write goes through path.tmp, and the previous x.csv is left as it
  // was.
  auto written = write_layer_csv(dir.path() / "missing" / "x.csv", table);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().kind, SodirErrorKind::Csv);
  EXPECT_EQ(written.error().text,
            "open " + (dir.path() / "missing" / "x.csv.tmp").string() +
                ": No such file or directory");
  EXPECT_EQ(ReadFile(path), "a\n\"\"\n\"\"\nfalse\n");
}

TEST(WriteLayerCsvTest, FailedFlushIsAnIoError) {
  ScratchDir dir;
  fs::path path = dir.path() / "x.csv";
  WriteFile(path, "old\n");
  // Fifty 11-byte lines far exceed the 64-byte file size limit set below. The write fails as an Io
  // error carrying the system's "File too large" text, and the old file stays in place.
  LayerTable table{{"a"}, std::vector<std::vector<CellValue>>(50, {std::string("0123456789")})};
  SodirResult<void> written;
  WithFileSizeLimit(64, [&] { written = write_layer_csv(path, table); });
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().kind, SodirErrorKind::Io);
  EXPECT_THAT(written.error().text, HasSubstr("File too large"));
  EXPECT_EQ(ReadFile(path), "old\n");
}

TEST(DateColumnTest, ByNameSuffix) {
  // Names ending in date, from, to or updated match in any letter case, so photo counts through
  // its "to". dates, tox and fromage fail because the word is not at the end.
  for (const char* name : {"wlbCompletionDate", "DATE", "validFrom", "fldValidTo", "photo",
                           "dateUpdated", "to", "UPDATED"}) {
    EXPECT_TRUE(is_date_column(name)) << name;
  }
  for (const char* name : {"", "o", "wlbName", "dates", "tox", "fromage", "wkt_geometry"}) {
    EXPECT_FALSE(is_date_column(name)) << name;
  }
}

// Days are counted by floor division, so -1 ms falls on the day before day zero and 86'399'999 ms
// is still day zero. Year zero and earlier years print with four digits and a minus sign for
// negatives. Years beyond four digits get a plus sign. The pairs of cases one millisecond apart
// mark the range edges, outside of which, as at the int64 extremes, the result is nullopt.
TEST(EpochDateTest, CalendarDates) {
  struct Case {
    int64_t millis;
    std::optional<std::string> date;
  } cases[] = {
      {0, "1970-01-01"},
      {-1, "1969-12-31"},
      {86'399'999, "1970-01-01"},
      {86'400'000, "1970-01-02"},
      {1262304000000, "2010-01-01"},
      {946684799999, "1999-12-31"},
      {951782400000, "2000-02-29"},
      {-62135596800000, "0001-01-01"},
      {-62135596800001, "0000-12-31"},
      {-62198755200000, "-0001-01-01"},
      {253402300800000, "+10000-01-01"},
      {8210298412799999, "+262143-12-31"},
      {8210298412800000, std::nullopt},
      {-8334632851200000, "-262144-01-01"},
      {-8334632851200001, std::nullopt},
      {std::numeric_limits<int64_t>::max(), std::nullopt},
      {std::numeric_limits<int64_t>::min(), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(epoch_millis_to_date(c.millis), c.date) << c.millis;
}

}  // namespace
}  // namespace sodir::orchestrator
