/*
 * Tests blueprint handling. blueprint_stems collects the CSV stems named by a parsed blueprint's
 * nodes, their junction edges and their sub-nodes. deep_merge combines two JSON values, and
 * merge_blueprint parses a base text and an optional complement, merges them and writes compact
 * JSON with sorted keys. StemsOf and Parse go through json::parse and fall back to an empty value,
 * so a bad literal fails its expectation instead of crashing the test.
 */
#include "sodir/preprocess/blueprint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/reader.h"

namespace sodir::preprocess {
namespace {

using Stems = std::vector<std::string>;

Stems StemsOf(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value) << text;
  return value ? blueprint_stems(*value) : Stems{};
}

// Stems come out sorted. Entries that are not objects, or whose csv is not a string, add nothing,
// and paths may use either kind of slash.
TEST(BlueprintStemsTest, WalksNodesEdgesAndSubNodes) {
  EXPECT_EQ(StemsOf(R"({"nodes": {
      "Wellbore": {"csv": "data/wellbore.csv"},
      "Field": {"csv": "field.csv", "sub_nodes": {"Reserves": {"csv": "field_reserves.csv"}}}}})"),
            (Stems{"field", "field_reserves", "wellbore"}));
  EXPECT_EQ(StemsOf(R"({"nodes": {"A": {
      "connections": {"junction_edges": {"e1": {"csv": "x/e1.csv"}, "e2": {"csv": "e2"},
                                         "e3": ["csv", "no"], "e4": {"csv": 5}}},
      "sub_nodes": {"s": {"csv": "a\\b\\s.csv"}, "t": "t.csv"}}}})"),
            (Stems{"e1", "e2", "s"}));
}

// Only the text after the last slash or backslash counts, and only a lower-case .csv is cut, once:
// b.csv.csv gives b.csv, and .CSV stays. Empty stems from dir/ or .csv are kept, NUL and non-ASCII
// bytes pass through, and a csv value that is not a string yields nothing.
TEST(BlueprintStemsTest, StemIsTheFileNameWithoutOneLowerCaseSuffix) {
  struct Case {
    const char* csv;  // as a JSON value
    Stems stems;
  } cases[] = {
      {R"("C:\\data\\Wellbore.CSV")", {"Wellbore.CSV"}},
      {R"("a/b.csv.csv")", {"b.csv"}},
      {R"("dir/")", {""}},
      {R"(".csv")", {""}},
      {R"("csv")", {"csv"}},
      {R"("a\\b/c\\d.csv")", {"d"}},
      {R"("we\u0000ll.csv")", {std::string("we\0ll", 5)}},
      {R"("nøkkel.csv")", {"nøkkel"}},
      {"12", {}},
      {"null", {}},
      {R"({"csv": "x.csv"})", {}},
      {R"(["x.csv"])", {}},
      {"true", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StemsOf(std::string(R"({"nodes": {"n": {"csv": )") + c.csv + "}}}"), c.stems)
        << c.csv;
  }
}

// Only an object root with an object nodes member is walked, and keys are case-sensitive. Arrays
// where objects are expected are skipped, and duplicate stems collapse to one. With a repeated
// key, the parser keeps the last value.
TEST(BlueprintStemsTest, OtherShapesGiveFewerStems) {
  EXPECT_EQ(StemsOf(R"([{"nodes": {"n": {"csv": "a.csv"}}}])"), Stems{});
  EXPECT_EQ(StemsOf(R"({"nodes": [{"csv": "a.csv"}]})"), Stems{});
  EXPECT_EQ(StemsOf(R"({"nodes": {"n": {"csv": "a.csv"}, "m": {"csv": "a.csv"}, "o": 3}})"),
            Stems{"a"});
  EXPECT_EQ(StemsOf(R"({"nodes": {"n": {"connections": {"junction_edges": [{"csv": "e.csv"}]},
                                        "sub_nodes": [{"csv": "s.csv"}]}}})"),
            Stems{});
  EXPECT_EQ(StemsOf(R"({"nodes": {"n": {"connections": [], "sub_nodes": {"s": {}}}}})"), Stems{});
  EXPECT_EQ(StemsOf(R"({"Nodes": {"n": {"csv": "a.csv"}}, "csv": "top.csv"})"), Stems{});
  EXPECT_EQ(StemsOf(R"({"nodes": {"n": {"csv": "first.csv", "csv": "last.csv"}}})"), Stems{"last"});
  EXPECT_EQ(StemsOf("null"), Stems{});
}

nlohmann::json Parse(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : nlohmann::json();
}

// Objects merge key by key, recursing where both sides hold objects. Without overwrite, the base
// wins every other collision, even with a null it holds. With overwrite, the complement wins, a
// null included, and arrays are replaced whole rather than joined. Keys found only in the
// complement are added either way.
TEST(DeepMergeTest, MergesObjectsAndKeepsTheBaseOnCollisions) {
  nlohmann::json base = Parse(R"({"a": 1, "b": {"x": 1}, "d": {"k": [1]}, "e": null})");
  nlohmann::json complement =
      Parse(R"({"a": 2, "b": {"y": 2}, "c": 3, "d": 7, "e": 8, "f": null, "g": [1, 2]})");
  EXPECT_EQ(deep_merge(base, complement, false),
            Parse(R"({"a": 1, "b": {"x": 1, "y": 2}, "c": 3, "d": {"k": [1]}, "e": null,
                      "f": null, "g": [1, 2]})"));
  EXPECT_EQ(deep_merge(base, complement, true),
            Parse(R"({"a": 2, "b": {"x": 1, "y": 2}, "c": 3, "d": 7, "e": 8, "f": null,
                      "g": [1, 2]})"));
  EXPECT_EQ(deep_merge(Parse(R"({"a": 1})"), Parse(R"({"a": null})"), true),
            Parse(R"({"a": null})"));
  EXPECT_EQ(deep_merge(Parse(R"({"a": [1, 2]})"), Parse(R"({"a": [3]})"), true),
            Parse(R"({"a": [3]})"));
  EXPECT_EQ(deep_merge(Parse(R"({"a": {"b": {"c": 1}}})"),
                       Parse(R"({"a": {"b": {"c": 2, "d": 3}}})"), true),
            Parse(R"({"a": {"b": {"c": 2, "d": 3}}})"));
}

// When either side is not an object, the base comes back unchanged, with or without overwrite.
TEST(DeepMergeTest, NonObjectsGiveTheBase) {
  EXPECT_EQ(deep_merge(Parse("[1]"), Parse(R"({"a": 1})"), true), Parse("[1]"));
  EXPECT_EQ(deep_merge(Parse(R"({"a": 1})"), Parse("[2]"), true), Parse(R"({"a": 1})"));
  EXPECT_EQ(deep_merge(Parse("3"), Parse("4"), true), Parse("3"));
}

// Keys are sorted at every depth while array order is kept; a non-object base ignores the
// complement.
TEST(MergeBlueprintTest, WritesCompactSortedJson) {
  EXPECT_EQ(merge_blueprint(R"( { "b" : [ 1 , { "z" : 1, "y" : null } ], "a" : "x" } )",
                            std::nullopt, false),
            R"({"a":"x","b":[1,{"y":null,"z":1}]})");
  EXPECT_EQ(
      merge_blueprint(R"({"a": 1, "b": {"x": 1}})", R"({"a": 2, "b": {"y": 2}, "c": 3})", false),
      R"({"a":1,"b":{"x":1,"y":2},"c":3})");
  EXPECT_EQ(
      merge_blueprint(R"({"a": 1, "b": {"x": 1}})", R"({"a": 2, "b": {"y": 2}, "c": 3})", true),
      R"({"a":2,"b":{"x":1,"y":2},"c":3})");
  EXPECT_EQ(merge_blueprint("[3, 1]", R"({"a": 1})", true), "[3,1]");
}

// Numbers keep their written form: 1.0 and -0.0 stay as written, and the full unsigned and signed
// 64-bit ranges round-trip. A value past the unsigned range becomes a double. Strings escape the
// quote, the backslash and control bytes, NUL included, while non-ASCII is written as raw UTF-8
// and the slash is left unescaped.
TEST(MergeBlueprintTest, KeepsNumbersAndStrings) {
  EXPECT_EQ(merge_blueprint(R"({"f": 1.0, "g": 0.1, "h": -0.0, "i": 1e300, "j": 1.5e17})",
                            std::nullopt, false),
            R"({"f":1.0,"g":0.1,"h":-0.0,"i":1e300,"j":1.5e17})");
  EXPECT_EQ(merge_blueprint(R"({"u": 18446744073709551615, "n": -9223372036854775808})",
                            std::nullopt, false),
            R"({"n":-9223372036854775808,"u":18446744073709551615})");
  EXPECT_EQ(merge_blueprint(R"({"big": 18446744073709551616})", std::nullopt, false),
            R"({"big":1.8446744073709552e19})");
  EXPECT_EQ(merge_blueprint(R"({"s": "a\"b\\c\u0001\n\t\u00e5/"})", std::nullopt, false),
            "{\"s\":\"a\\\"b\\\\c\\u0001\\n\\t\xc3\xa5/\"}");
  EXPECT_EQ(merge_blueprint(R"({"a": 1, "a": 2})", std::nullopt, false), R"({"a":2})");
  EXPECT_EQ(merge_blueprint(R"({"nodes": {"n": {"csv": "a\u0000b.csv"}}})", std::nullopt, false),
            R"({"nodes":{"n":{"csv":"a\u0000b.csv"}}})");
}

// The prefix names the text that failed. The base is parsed first, so it is blamed when both fail.
// Nesting depth 128 parses and round-trips, while 129 hits the recursion limit.
TEST(MergeBlueprintTest, ReportsWhichTextDoesNotParse) {
  EXPECT_EQ(merge_blueprint("{", R"({"a": 1})", false).error(),
            "parse base blueprint: EOF while parsing an object at line 1 column 1");
  EXPECT_EQ(merge_blueprint("{x", "{", false).error().substr(0, 22), "parse base blueprint: ");
  EXPECT_EQ(merge_blueprint("{}", "[1,]", false).error().substr(0, 28),
            "parse complement blueprint: ");
  std::string deep = std::string(129, '[') + std::string(129, ']');
  EXPECT_EQ(merge_blueprint(deep, std::nullopt, false).error().substr(0, 54),
            "parse base blueprint: recursion limit exceeded at line");
  std::string limit = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(merge_blueprint(limit, std::nullopt, false), limit);
}

}  // namespace
}  // namespace sodir::preprocess
