/*
 * Checks the pull reader's typed readers against exact results: ReadAs feeds a whole text to
 * read_document and turns either the value read or the reader's error message into one string, so
 * each case is a pair of texts. Entry and File show how a record is read. Each passes read_record
 * a name and a field table, plus a callback that gets a field's index in that table and the
 * value's first event, and reads that value into the matching member. The cases cover strict
 * scalar typing, records given as objects or as positional arrays, lists, maps, escaped member
 * names and reading any value as a tree.
 */
#include "json/record_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/reader.h"
#include "support/fixtures.h"

namespace json {
namespace {

// A record of every kind of field: required, optional, optional only as a member.
struct Entry {
  std::string kind;
  // Marked kRequiredInArray, so it may be absent from an object (left empty, rendered as "-"). It
  // must hold a position in an array, where null also leaves it empty.
  std::optional<uint32_t> layer_id;
  uint64_t row_count = 0;
  std::vector<std::string> tags;
};

// Returns false on any fault. The reader keeps the error, which the tests fetch through
// in.error().
bool read(PullReader& in, Event first, Entry& out) {
  // The table's order sets both the index handed to the callback and the positions in array form.
  // ["a",null,3] reads but ["a",7] does not, so only tags, which names no presence, may be left
  // off an array.
  static constexpr Field kFields[] = {
      {"kind", Presence::kRequired},
      {"layer_id", Presence::kRequiredInArray},
      {"row_count", Presence::kRequired},
      {"tags"},
  };
  // The callback must consume exactly the one value that starts with the given event and report
  // whether reading it succeeded.
  return read_record(in, first, {"Entry", kFields}, [&](size_t field, Event value) {
    switch (field) {
      case 0:
        return read(in, value, out.kind);
      case 1:
        return read(in, value, out.layer_id);
      case 2:
        return read(in, value, out.row_count);
      // Index 3, tags. Any index past 2 lands here.
      default:
        return read(in, value, out.tags);
    }
  });
}

struct File {
  std::string name;
};

bool read(PullReader& in, Event first, File& out) {
  static constexpr Field kFields[] = {{"name", Presence::kRequired}};
  return read_record(in, first, {"File", kFields},
                     [&](size_t, Event value) { return read(in, value, out.name); });
}

// Adds quotes but escapes nothing, so the read string "a\nb" renders with a real newline.
std::string Render(const std::string& s) { return "\"" + s + "\""; }
std::string Render(bool b) { return b ? "true" : "false"; }
// Uses the library's own number text, so 383285000000 renders as "383285000000.0" and -7 as
// "-7.0".
std::string Render(double d) { return nlohmann::json(d).dump(); }
template <class T>
requires std::is_integral_v<T> std::string Render(T n) { return std::to_string(n); }
// Puts a comma before each item: {"a","b"} gives ",a,b" and an empty list gives "".
std::string Render(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& item : list) out += "," + item;
  return out;
}
// Joins kind, layer_id or "-", row_count and the tags: kind "k", layer_id 7, row_count 5 and tags
// a,b give "k/7/5/,a,b".
std::string Render(const Entry& e) {
  std::string tags;
  for (const std::string& tag : e.tags) tags += "," + tag;
  return e.kind + "/" + (e.layer_id ? std::to_string(*e.layer_id) : "-") + "/" +
         std::to_string(e.row_count) + "/" + tags;
}

// The value read from the whole text, or the fault's text.
template <class T>
std::string ReadAs(const std::string& text) {
  PullReader in(text);
  T value{};
  // The "! " prefix keeps an error apart from any rendered value.
  if (!read_document(in, value)) return "! " + to_string(in.error());
  return Render(value);
}

struct Case {
  std::string text;
  std::string expected;
};

// Scalar faults are reported just past the token, e.g. "1.5" at column 3, and name the token's
// kind. "1e2" counts as floating point and prints as `100.0`.
TEST(RecordReaderTest, ScalarsAreStrictAboutTheirTypes) {
  const Case strings[] = {
      {R"("a\nb")", "\"a\nb\""},
      {"null", "! invalid type: null, expected a string at line 1 column 4"},
      {"12", "! invalid type: integer `12`, expected a string at line 1 column 2"},
      {"-3", "! invalid type: integer `-3`, expected a string at line 1 column 2"},
      {"1.5", "! invalid type: floating point `1.5`, expected a string at line 1 column 3"},
      {"1e2", "! invalid type: floating point `100.0`, expected a string at line 1 column 3"},
      {"true", "! invalid type: boolean `true`, expected a string at line 1 column 4"},
      {"[1]", "! invalid type: sequence, expected a string at line 1 column 0"},
      {"\n  {}", "! invalid type: map, expected a string at line 2 column 2"},
      {"\"a\" x", "! trailing characters at line 1 column 5"},
      {"\"a", "! EOF while parsing a string at line 1 column 2"},
  };
  for (const Case& c : strings) EXPECT_EQ(ReadAs<std::string>(c.text), c.expected) << c.text;

  // -9223372036854775808 is INT64_MIN and reads. One past INT64_MAX is still an integer token, so
  // it fails as an invalid value, not an invalid type.
  const Case signed_integers[] = {
      {"2023", "2023"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"2023.5", "! invalid type: floating point `2023.5`, expected i64 at line 1 column 6"},
      {"2023.0", "! invalid type: floating point `2023.0`, expected i64 at line 1 column 6"},
      {"-0", "! invalid type: floating point `-0.0`, expected i64 at line 1 column 2"},
      {"9223372036854775808",
       "! invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19"},
      {"\"1\"", "! invalid type: string \"1\", expected i64 at line 1 column 3"},
  };
  for (const Case& c : signed_integers) EXPECT_EQ(ReadAs<int64_t>(c.text), c.expected) << c.text;

  // One past UINT64_MAX no longer fits an integer, so it is taken as floating point and fails as
  // an invalid type.
  const Case unsigned_integers[] = {
      {"18446744073709551615", "18446744073709551615"},
      {"0", "0"},
      {"-1", "! invalid value: integer `-1`, expected u64 at line 1 column 2"},
      {"18446744073709551616",
       "! invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 20"},
  };
  for (const Case& c : unsigned_integers) EXPECT_EQ(ReadAs<uint64_t>(c.text), c.expected) << c.text;

  // Integers outside 0..4294967295 are invalid values for u32, even ones that fit u64.
  const Case small_integers[] = {
      {"4294967295", "4294967295"},
      {"4294967296", "! invalid value: integer `4294967296`, expected u32 at line 1 column 10"},
      {"-1", "! invalid value: integer `-1`, expected u32 at line 1 column 2"},
      {"18446744073709551615",
       "! invalid value: integer `18446744073709551615`, expected u32 at line 1 column 20"},
      {"null", "! invalid type: null, expected u32 at line 1 column 4"},
  };
  for (const Case& c : small_integers) EXPECT_EQ(ReadAs<uint32_t>(c.text), c.expected) << c.text;

  // Integers are accepted as f64. UINT64_MAX rounds to 1.8446744073709552e+19.
  const Case floats[] = {
      {"6.16", "6.16"},
      {"383285000000", "383285000000.0"},
      {"-7", "-7.0"},
      {"18446744073709551615", "1.8446744073709552e+19"},
      {"\"x\"", "! invalid type: string \"x\", expected f64 at line 1 column 3"},
      {"null", "! invalid type: null, expected f64 at line 1 column 4"},
  };
  for (const Case& c : floats) EXPECT_EQ(ReadAs<double>(c.text), c.expected) << c.text;

  EXPECT_EQ(ReadAs<bool>("false"), "false");
  // No number converts to a boolean.
  EXPECT_EQ(ReadAs<bool>("0"),
            "! invalid type: integer `0`, expected a boolean at line 1 column 1");
}

TEST(RecordReaderTest, TextsInMessagesAreQuotedAndEscaped) {
  EXPECT_EQ(ReadAs<int64_t>(R"("a\"b\\c\nd\te\u0001\u0000\u007f\u0085é")"),
            "! invalid type: string \"a\\\"b\\\\c\\nd\\te\\u{1}\\0\\u{7f}\\u{85}é\", expected i64 "
            "at line 1 column 41");
}

TEST(RecordReaderTest, RecordsFromObjects) {
  // A repeated known name fails at that name, before its value is read. A missing field is
  // reported at the closing brace, e.g. column 12 for {"kind":"a"}. Type faults inside a member
  // point at that member's value.
  const Case cases[] = {
      {R"({"kind":"layer","row_count":5})", "layer/-/5/"},
      {R"({"tags":["a","b"],"row_count":5,"layer_id":7,"kind":"k"})", "k/7/5/,a,b"},
      {R"({"row_count":1,"layer_id":null,"kind":"a"})", "a/-/1/"},
      // Unknown members are skipped whatever they hold, repeated or not.
      {R"({"x":{"deep":[1,{"kind":null}]},"row_count":5,"x":[],"kind":"k"})", "k/-/5/"},
      {R"( { "kind" : "a" , "row_count" : 2 } )", "a/-/2/"},
      // Repeats, absences and types.
      {R"({"kind":"a","kind":"b","row_count":1})", "! duplicate field `kind` at line 1 column 18"},
      {"{\"row_count\":1,\n \"row_count\" :2}",
       "! duplicate field `row_count` at line 2 column 13"},
      {R"({"kind":"a"})", "! missing field `row_count` at line 1 column 12"},
      {"{}", "! missing field `kind` at line 1 column 2"},
      {R"({"kind":1})", "! invalid type: integer `1`, expected a string at line 1 column 9"},
      {R"({"kind":"a","row_count":-1})",
       "! invalid value: integer `-1`, expected u64 at line 1 column 26"},
      {R"({"kind":"a","row_count":1,"tags":["x",null]})",
       "! invalid type: null, expected a string at line 1 column 42"},
      {R"({"kind":"a","row_count":1,"tags":{}})",
       "! invalid type: map, expected a sequence at line 1 column 33"},
      {R"({"kind":"a","layer_id":4294967296,"row_count":1})",
       "! invalid value: integer `4294967296`, expected u32 at line 1 column 33"},
      {R"("text")", "! invalid type: string \"text\", expected struct Entry at line 1 column 6"},
      {"null", "! invalid type: null, expected struct Entry at line 1 column 4"},
      {" 7", "! invalid type: integer `7`, expected struct Entry at line 1 column 2"},
      // Syntax faults inside come first.
      {R"({"kind":"a","row_count":1,})", "! trailing comma at line 1 column 27"},
      {R"({"kind":"a","row_count":1} x)", "! trailing characters at line 1 column 28"},
      {R"({"kind":"a","zzz":[1,2)", "! EOF while parsing a list at line 1 column 22"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAs<Entry>(c.text), c.expected) << c.text;
}

// Extra elements past the fourth are reported as trailing characters at the first extra element.
// Too few elements give the count read against the table's count of 4.
TEST(RecordReaderTest, RecordsFromArraysOfTheirFields) {
  const Case cases[] = {
      {R"(["a",7,3,["t"]])", "a/7/3/,t"},
      {R"(["a",null,3])", "a/-/3/"},
      {R"(["a",7])",
       "! invalid length 2, expected struct Entry with 4 elements at line 1 column 7"},
      {"[\"a\"]", "! invalid length 1, expected struct Entry with 4 elements at line 1 column 5"},
      {R"(["a",7,3,[],1])", "! trailing characters at line 1 column 13"},
      {R"(["a",7,3,[],{"x":1}])", "! trailing characters at line 1 column 13"},
      {R"([1,7,3])", "! invalid type: integer `1`, expected a string at line 1 column 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAs<Entry>(c.text), c.expected) << c.text;

  // File's table has one field, so an empty array fails with length 0, and the message uses the
  // singular "element".
  PullReader empty("[]");
  File file;
  EXPECT_FALSE(read_document(empty, file));
  EXPECT_EQ(to_string(empty.error()),
            "invalid length 0, expected struct File with 1 element at line 1 column 2");
}

TEST(RecordReaderTest, ListsOfRecords) {
  // Each element of a list may be an object or an array on its own, and the unknown member "extra"
  // is skipped.
  std::string text = R"([{"name":"a","extra":{}},["b"],{"name":"c"}])";
  PullReader in(text);
  std::vector<File> files;
  ASSERT_TRUE(read_document(in, files)) << to_string(in.error());
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].name, "a");
  EXPECT_EQ(files[1].name, "b");
  EXPECT_EQ(files[2].name, "c");

  std::string missing = R"([{"name":"a"},{"extra":1}])";
  PullReader in2(missing);
  files.clear();
  EXPECT_FALSE(read_document(in2, files));
  // The second element has no name, which is reported at its closing brace, column 25.
  EXPECT_EQ(to_string(in2.error()), "missing field `name` at line 1 column 25");
}

TEST(RecordReaderTest, MapsByNameAndInDocumentOrder) {
  std::string text = R"({"b":1,"a":2,"b":3,"c":4})";
  PullReader sorted_reader(text);
  std::map<std::string, int64_t> sorted;
  // A std::map keeps the last value of a repeated name, so "b" holds 3.
  ASSERT_TRUE(read_document(sorted_reader, sorted));
  EXPECT_EQ(sorted, (std::map<std::string, int64_t>{{"a", 2}, {"b", 3}, {"c", 4}}));

  PullReader ordered_reader(text);
  std::vector<std::pair<std::string, int64_t>> ordered;
  // A vector of pairs keeps every member, repeats included, in document order.
  ASSERT_TRUE(read_document(ordered_reader, ordered));
  using Members = std::vector<std::pair<std::string, int64_t>>;
  EXPECT_EQ(ordered, (Members{{"b", 1}, {"a", 2}, {"b", 3}, {"c", 4}}));
  // Here this leaves one pair per name, holding its last value, in the same order as the map.
  keep_last_of_each_name(ordered);
  EXPECT_EQ(ordered, (Members{{"a", 2}, {"b", 3}, {"c", 4}}));

  EXPECT_EQ(ReadAs<std::vector<std::string>>("{}"),
            "! invalid type: map, expected a sequence at line 1 column 0");
  PullReader not_a_map("[1]");
  EXPECT_FALSE(read_document(not_a_map, sorted));
  EXPECT_EQ(to_string(not_a_map.error()),
            "invalid type: sequence, expected a map at line 1 column 0");
}

TEST(RecordReaderTest, NamesOfMembersWithEscapesSurviveTheirValues) {
  std::string text = R"({"\u0041":"\u0042","C\n":{"\u0044":1}})";
  PullReader in(text);
  std::vector<std::string> seen;
  // The first event comes from in.next(). A scalar value is complete in its event, so only an
  // object needs skip_container. The name is copied after the nested object, with its own escaped
  // name, has been read, which checks that the decoded name stays intact.
  ASSERT_TRUE(read_members(in, in.next(), [&](std::string_view name, Event value) {
    bool read = value != Event::kBeginObject || in.skip_container();
    seen.push_back(std::string(name));
    return read;
  }));
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "C\n"}));
}

TEST(RecordReaderTest, AnyValueAsTheTreeReaderBuildsIt) {
  std::string small = R"({"b":1,"a":{"c":[1,2.5,"x",null,true,-0,18446744073709551615]},"b":2})";
  // The small text has a repeated "b", -0 and UINT64_MAX. The pull reader must build the same tree
  // as parse does.
  for (const std::string& text :
       {small, testing_support::ReadFixture("sec/submissions-CIK0001318605.json")}) {
    PullReader in(text);
    nlohmann::json value;
    ASSERT_TRUE(read_document(in, value)) << to_string(in.error());
    auto tree = parse(text);
    ASSERT_TRUE(tree.has_value());
    EXPECT_EQ(value.dump(), tree->dump());
  }
}

}  // namespace
}  // namespace json
