/*
 * Checks write, which turns a nlohmann::json tree into compact or pretty text or an error message,
 * and Writer, which builds text from a sequence of calls. Compact and Pretty prefix errors with "!
 * " so a single string comparison checks either outcome. Every escaped text is parsed back, and
 * real documents are compared with the library's own dump.
 */
#include "json/writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "json/reader.h"
#include "support/fixtures.h"

namespace json {
namespace {

using Json = nlohmann::json;

std::string Compact(const Json& value) {
  auto text = write(value);
  // The result holds either the text or an error message.
  return text ? *text : "! " + text.error();
}

std::string Pretty(const Json& value) {
  auto text = write(value, Style::kPretty);
  return text ? *text : "! " + text.error();
}

TEST(JsonWriterTest, TextsEscapeOnlyQuotesBackslashesAndControlBytes) {
  struct Case {
    std::string text;
    std::string written;
  } cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"a\"b\\c/d", R"("a\"b\\c/d")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\0\x01\x1f\x0b", 4), R"("\u0000\u0001\u001f\u000b")"},
      {"\x7f", "\"\x7f\""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"\xE2\x80\xA8", "\"\xE2\x80\xA8\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Compact(c.text), c.written) << c.text;
    auto back = parse(c.written);
    ASSERT_TRUE(back.has_value()) << c.written;
    EXPECT_EQ(back->get<std::string>(), c.text);
  }
  EXPECT_EQ(Compact("a\xFF"), "! invalid UTF-8 in a text");
  // Invalid UTF-8 is refused in member names as well as in string values.
  EXPECT_EQ(Compact(Json{{"\xC3", 1}}), "! invalid UTF-8 in a text");
}

// Whole doubles keep ".0" so they stay floats. Exponents have no plus sign or padding, e.g.
// 1.5e17. NaN and both infinities are written as null.
TEST(JsonWriterTest, NumbersInTheirShortestText) {
  struct Case {
    Json value;
    std::string written;
  } cases[] = {
      {0, "0"},
      {-42, "-42"},
      {INT64_MIN, "-9223372036854775808"},
      {UINT64_MAX, "18446744073709551615"},
      {100.0, "100.0"},
      {3.0, "3.0"},
      {12.34, "12.34"},
      {0.00125, "0.00125"},
      {1e-7, "1e-7"},
      {1.5e17, "1.5e17"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(Compact(c.value), c.written) << c.written;
}

TEST(JsonWriterTest, ReadNumbersKeepTheirKind) {
  auto value = parse(R"({"a":1.0,"b":18446744073709551615,"c":18446744073709551616,"d":-0,)"
                     R"("e":1e-7,"f":150000000000000000,"g":1.5e17,"h":-1})");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(Compact(*value),
            R"({"a":1.0,"b":18446744073709551615,"c":1.8446744073709552e19,"d":-0.0,)"
            R"("e":1e-7,"f":150000000000000000,"g":1.5e17,"h":-1})");
}

TEST(JsonWriterTest, TreesInNameOrder) {
  auto value = parse(R"({ "b" : [1, {"y": null, "x": true}, [], {}], "a": "x", "B": false })");
  ASSERT_TRUE(value.has_value());
  // Members are sorted bytewise, so "B" comes before "a".
  EXPECT_EQ(Compact(*value), R"({"B":false,"a":"x","b":[1,{"x":true,"y":null},[],{}]})");
  // Pretty output indents by two spaces, puts ": " after names and keeps empty containers as {}
  // and [].
  EXPECT_EQ(Pretty(*value),
            "{\n"
            "  \"B\": false,\n"
            "  \"a\": \"x\",\n"
            "  \"b\": [\n"
            "    1,\n"
            "    {\n"
            "      \"x\": true,\n"
            "      \"y\": null\n"
            "    },\n"
            "    [],\n"
            "    {}\n"
            "  ]\n"
            "}");
  EXPECT_EQ(Compact(Json::object()), "{}");
  EXPECT_EQ(Pretty(Json::object()), "{}");
  EXPECT_EQ(Pretty(Json::array()), "[]");
  EXPECT_EQ(Pretty("s"), "\"s\"");
  EXPECT_EQ(Pretty(Json::binary({1, 2})), "! a binary or discarded value has no JSON text");
}

// Members in the caller's order, as an index file keeps its fields.
TEST(JsonWriterTest, EventsInTheCallersOrder) {
  // Members come out in call order, not sorted. Each value inside an object follows a name() call.
  Writer writer(Style::kPretty);
  writer.begin_object();
  writer.name("schema_version");
  writer.uint64(1);
  writer.name("endpoint");
  writer.string("https://example.test/api");
  writer.name("last_full_check_iso");
  writer.null();
  writer.name("datasets");
  writer.begin_object();
  writer.name("wellbore");
  writer.begin_object();
  writer.name("kind");
  writer.string("layer");
  writer.name("layer_id");
  writer.uint64(7);
  writer.name("fetch_duration_secs");
  writer.float64(3.0);
  writer.end_object();
  writer.name("empty");
  writer.begin_object();
  writer.end_object();
  writer.end_object();
  writer.end_object();
  auto text = writer.take();
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text,
            "{\n"
            "  \"schema_version\": 1,\n"
            "  \"endpoint\": \"https://example.test/api\",\n"
            "  \"last_full_check_iso\": null,\n"
            "  \"datasets\": {\n"
            "    \"wellbore\": {\n"
            "      \"kind\": \"layer\",\n"
            "      \"layer_id\": 7,\n"
            "      \"fetch_duration_secs\": 3.0\n"
            "    },\n"
            "    \"empty\": {}\n"
            "  }\n"
            "}");

  // A default-built Writer is compact. value() embeds a whole tree, which is itself written in
  // name order.
  Writer compact;
  compact.begin_array();
  compact.int64(-1);
  compact.boolean(true);
  compact.value(Json{{"k", {1, 2}}});
  compact.begin_array();
  compact.end_array();
  compact.end_array();
  EXPECT_EQ(*compact.take(), R"([-1,true,{"k":[1,2]},[]])");
}

// Without floats our texts are nlohmann's, whose escaping agrees with ours.
TEST(JsonWriterTest, RealDocumentsWriteAsTheyRead) {
  for (std::string name : {"sec/company_tickers.json", "sec/submissions-CIK0001318605.json"}) {
    auto value = parse(testing_support::ReadFixture(name));
    ASSERT_TRUE(value.has_value()) << name;
    std::string compact = Compact(*value);
    // The compact text must equal dump(), the pretty text dump(2), and the parsed result must
    // equal the original tree.
    EXPECT_EQ(compact, value->dump()) << name;
    EXPECT_EQ(Pretty(*value), value->dump(2)) << name;
    auto back = parse(compact);
    ASSERT_TRUE(back.has_value()) << name;
    EXPECT_EQ(*back, *value) << name;
  }
}

}  // namespace
}  // namespace json
