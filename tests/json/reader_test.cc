/*
 * Tests parse(), which reads a whole text into an nlohmann::json tree or returns a ParseError
 * holding a message, a line and a column. The tables pin each message with its position, the
 * choice of int64, uint64 or double for numbers, exact rounding, string decoding to UTF-8, the
 * nesting limit of 128, and object member order and repeats. Columns count the bytes of the
 * current line up to and including the offending byte, or all bytes read on that line when input
 * ends. Random mutations check that accepted texts survive a dump and re-parse and that rejected
 * ones report a position inside the text.
 */
#include "json/reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/json_mutation.h"

namespace json {
namespace {

using Json = nlohmann::json;
using value_t = Json::value_t;

// Nested(n) is n openers followed by n closers, one chain n levels deep.
std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonReaderTest, ErrorsCarryExactMessageAndPosition) {
  struct Case {
    std::string text;
    std::string message;
    size_t line;
    size_t column;
  } cases[] = {
      // End of input.
      {"", "EOF while parsing a value", 1, 0},
      {"   ", "EOF while parsing a value", 1, 3},
      {" \n\t\r\n", "EOF while parsing a value", 3, 0},
      {"[", "EOF while parsing a list", 1, 1},
      {"[1", "EOF while parsing a list", 1, 2},
      {"[1,", "EOF while parsing a value", 1, 3},
      {"{", "EOF while parsing an object", 1, 1},
      {"{\"a\"", "EOF while parsing an object", 1, 4},
      {"{\"a\":", "EOF while parsing a value", 1, 5},
      {"{\"a\":1", "EOF while parsing an object", 1, 6},
      {"{\"a\":1,", "EOF while parsing a value", 1, 7},
      {"\"abc", "EOF while parsing a string", 1, 4},
      {"\"a\\", "EOF while parsing a string", 1, 3},
      {"\"\\u12", "EOF while parsing a string", 1, 5},
      {"\"\\uD800", "EOF while parsing a string", 1, 7},
      {"\"\\uD800\\", "EOF while parsing a string", 1, 8},
      {"\"\xC3", "EOF while parsing a string", 1, 2},
      {"tru", "EOF while parsing a value", 1, 3},
      {"-", "EOF while parsing a value", 1, 1},
      {"1.", "EOF while parsing a value", 1, 2},
      {"1e+", "EOF while parsing a value", 1, 3},
      // After the value.
      {"{} x", "trailing characters", 1, 4},
      {"{}\n x", "trailing characters", 2, 2},
      {"1 2", "trailing characters", 1, 3},
      {"1x", "trailing characters", 1, 2},
      {"truex", "trailing characters", 1, 5},
      {std::string("[1]\0", 4), "trailing characters", 1, 4},
      {"{}\f", "trailing characters", 1, 3},
      // Structure.
      {"[1,]", "trailing comma", 1, 4},
      {"[1, ]", "trailing comma", 1, 5},
      {"{\"a\":1,}", "trailing comma", 1, 8},
      {"[1 2]", "expected `,` or `]`", 1, 4},
      {"[1}", "expected `,` or `]`", 1, 3},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}`", 1, 8},
      {"{\"a\" 1}", "expected `:`", 1, 6},
      {"{1:2}", "key must be a string", 1, 2},
      {"{\"a\":1,2:3}", "key must be a string", 1, 8},
      {"{,}", "key must be a string", 1, 2},
      {"[}", "expected value", 1, 2},
      {"x", "expected value", 1, 1},
      {"]", "expected value", 1, 1},
      {"+1", "expected value", 1, 1},
      {".5", "expected value", 1, 1},
      {"NaN", "expected value", 1, 1},
      {"'a'", "expected value", 1, 1},
      {"\xEF\xBB\xBF{}", "expected value", 1, 1},
      {"\f1", "expected value", 1, 1},
      {"[tru]", "expected ident", 1, 5},
      {"nulx", "expected ident", 1, 4},
      {"fals e", "expected ident", 1, 5},
      {"True", "expected value", 1, 1},
      // Numbers.
      {"01", "invalid number", 1, 2},
      {"-01", "invalid number", 1, 3},
      {"-x", "invalid number", 1, 2},
      {"-Infinity", "invalid number", 1, 2},
      {"1.x", "invalid number", 1, 3},
      {"1.e5", "invalid number", 1, 3},
      {"1e+x", "invalid number", 1, 4},
      {"1e400", "number out of range", 1, 5},
      {"-1e400", "number out of range", 1, 6},
      {"[10e308]", "number out of range", 1, 7},
      {"1" + std::string(400, '0'), "number out of range", 1, 401},
      // Strings.
      {"\"a\\x\"", "invalid escape", 1, 4},
      {"\"\\U0041\"", "invalid escape", 1, 3},
      {"\"\\u00zz\"", "invalid escape", 1, 6},
      {"\"\\u12\"", "EOF while parsing a string", 1, 6},  // the quote would be a digit
      {"[\"\\u12\", 1]", "invalid escape", 1, 7},
      {"\"\\uD800\"", "unexpected end of hex escape", 1, 8},
      {"\"\\uD800\\n\"", "unexpected end of hex escape", 1, 9},
      {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape", 1, 13},
      {"\"\\uD800\\uD800\"", "lone leading surrogate in hex escape", 1, 13},
      {"\"\\uDC00\"", "lone leading surrogate in hex escape", 1, 7},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string", 1, 3},
      {std::string("\"\0\"", 3), "control character (\\u0000-\\u001F) found while parsing a string",
       1, 2},
      // The offending line feed is counted: the error stands at the start of the next line.
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string", 2, 0},
      {"\"\xFF\"", "invalid unicode code point", 1, 2},
      {"\"ab\x80\"", "invalid unicode code point", 1, 4},
      {"\"\xC3\"", "invalid unicode code point", 1, 2},
      {"\"\xC0\xAF\"", "invalid unicode code point", 1, 2},          // overlong '/'
      {"\"\xE0\x80\xAF\"", "invalid unicode code point", 1, 2},      // overlong '/'
      {"\"\xED\xA0\x80\"", "invalid unicode code point", 1, 2},      // encoded surrogate
      {"\"\xF4\x90\x80\x80\"", "invalid unicode code point", 1, 2},  // beyond U+10FFFF
      {"\"\xE2\x82\"", "invalid unicode code point", 1, 2},          // cut short
      // Depth and lines.
      {std::string(129, '['), "recursion limit exceeded", 1, 129},
      {std::string(128, '['), "EOF while parsing a list", 1, 128},
      {std::string(200, '[') + std::string(200, ']'), "recursion limit exceeded", 1, 129},
      {"{\n  \"a\": 1,\n  \"b\": x\n}", "expected value", 3, 8},
      {"[\r\n1,\r\n2,\r\n]", "trailing comma", 4, 1},
  };
  // Message, line and column are checked apart, so a case shows which of the three drifted.
  for (const Case& c : cases) {
    auto result = parse(c.text);
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error().message, c.message) << c.text;
    EXPECT_EQ(result.error().line, c.line) << c.text;
    EXPECT_EQ(result.error().column, c.column) << c.text;
  }
}

TEST(JsonReaderTest, ErrorTextJoinsMessageAndPosition) {
  auto result = parse("");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(to_string(result.error()), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(to_string(parse("{} x").error()), "trailing characters at line 1 column 4");
}

TEST(JsonReaderTest, NestingUpTo128LevelsIsAccepted) {
  auto arrays = parse(Nested(128));
  ASSERT_TRUE(arrays.has_value()) << to_string(arrays.error());
  std::string objects;
  for (int i = 0; i < 127; ++i) objects += "{\"k\":";
  objects += "{}" + std::string(127, '}');
  ASSERT_TRUE(parse(objects).has_value());
  auto too_deep = parse("[" + objects + "]");
  ASSERT_FALSE(too_deep.has_value());
  EXPECT_EQ(to_string(too_deep.error()), "recursion limit exceeded at line 1 column 637");
  // Depth is the nesting, not the count of containers.
  std::string siblings = "[";
  // Each sibling closes before the next opens, so depth peaks at 101 however many siblings follow.
  for (int i = 0; i < 300; ++i) siblings += Nested(100) + ",";
  siblings += "0]";
  EXPECT_TRUE(parse(siblings).has_value());
}

TEST(JsonReaderTest, WhiteSpaceAroundTheValueIsAllowed) {
  // Space, tab, carriage return and line feed may surround the value; form feed is not among them,
  // as the error table shows.
  for (std::string text : {"{}", " \t\r\n{}\n ", "{} \n", "\n[ 1 , 2 ]\r\n", "\t\"x\"\t"}) {
    EXPECT_TRUE(parse(text).has_value()) << text;
  }
}

// Integers that fit int64 stay number_integer, values above INT64_MAX up to UINT64_MAX become
// number_unsigned, and anything beyond either end falls back to number_float.
TEST(JsonReaderTest, IntegersTakeTheNarrowestKind) {
  struct Case {
    std::string text;
    value_t kind;
    Json value;
  } cases[] = {
      {"0", value_t::number_integer, 0},
      {"42", value_t::number_integer, 42},
      {"-42", value_t::number_integer, -42},
      {"9223372036854775807", value_t::number_integer, INT64_MAX},
      {"-9223372036854775808", value_t::number_integer, INT64_MIN},
      {"9223372036854775808", value_t::number_unsigned, uint64_t{9223372036854775808u}},
      {"18446744073709551615", value_t::number_unsigned, UINT64_MAX},
      {"18446744073709551616", value_t::number_float, 18446744073709551616.0},
      {"-9223372036854775809", value_t::number_float, -9223372036854775809.0},
      {"-18446744073709551616", value_t::number_float, -18446744073709551616.0},
  };
  for (const Case& c : cases) {
    auto result = parse(c.text);
    ASSERT_TRUE(result.has_value()) << c.text;
    EXPECT_EQ(result->type(), c.kind) << c.text;
    // Comparing with a Json built from the C++ value checks the number itself as well as the kind.
    EXPECT_EQ(*result, c.value) << c.text;
  }
}

TEST(JsonReaderTest, FloatsAreCorrectlyRounded) {
  struct Case {
    std::string text;
    double value;
  } cases[] = {
      {"1.5", 1.5},
      {"1e2", 100.0},
      {"1E-2", 0.01},
      {"2.5e+3", 2500.0},
      {"0.1", 0.1},
      {"0.30000000000000004", 0.30000000000000004},
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
      {"5e-324", std::numeric_limits<double>::denorm_min()},
      {"2.2250738585072014e-308", std::numeric_limits<double>::min()},
      {"123456789012345678901234567890.5", 123456789012345678901234567890.5},
      {"0.000000000000000000000000000000000000001", 1e-39},
  };
  // Each expected value is the double of the same literal, and equality is exact. A rounding step
  // off by one unit fails, including at the largest double, the smallest normal double and the
  // smallest subnormal.
  for (const Case& c : cases) {
    auto result = parse(c.text);
    ASSERT_TRUE(result.has_value()) << c.text;
    ASSERT_TRUE(result->is_number_float()) << c.text;
    EXPECT_EQ(result->get<double>(), c.value) << c.text;
  }
}

TEST(JsonReaderTest, SignedZeroesAndUnderflowAreFloatZeroes) {
  // A minus sign on zero, or on an underflow, yields a float rather than an integer so the sign
  // survives. signbit tells it from +0, which == cannot.
  for (std::string text : {"-0", "-0.0", "-1e-400", "-0e5"}) {
    auto result = parse(text);
    ASSERT_TRUE(result.has_value()) << text;
    ASSERT_TRUE(result->is_number_float()) << text;
    EXPECT_EQ(result->get<double>(), 0.0) << text;
    EXPECT_TRUE(std::signbit(result->get<double>())) << text;
  }
  // Underflow without a sign gives positive zero, not an error.
  auto tiny = parse("1e-400");
  ASSERT_TRUE(tiny.has_value());
  EXPECT_EQ(tiny->get<double>(), 0.0);
  EXPECT_FALSE(std::signbit(tiny->get<double>()));
}

TEST(JsonReaderTest, StringsDecodeEscapesAndKeepUtf8) {
  struct Case {
    std::string text;
    std::string value;
  } cases[] = {
      {R"("")", ""},
      {R"("plain")", "plain"},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
      {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
      {R"("\uDBFF\uDFFF")", "\xF4\x8F\xBF\xBF"},
      {R"("a\u0000b")", std::string("a\0b", 3)},
      {"\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\"\x7F\"", "\x7F"},
      {R"("C:\\dir\\file")", "C:\\dir\\file"},
  };
  for (const Case& c : cases) {
    auto result = parse(c.text);
    ASSERT_TRUE(result.has_value()) << c.text << ": " << to_string(result.error());
    ASSERT_TRUE(result->is_string()) << c.text;
    EXPECT_EQ(result->get_ref<const std::string&>(), c.value) << c.text;
  }
}

// Strings and white space are scanned several bytes at a time: the first
// special byte must be found wherever it falls in the text.
TEST(JsonReaderTest, SpecialBytesAreFoundAtEveryOffset) {
  // Offsets 0 to 39 shift each special byte across many positions relative to the start of the
  // text.
  for (size_t offset = 0; offset < 40; ++offset) {
    std::string plain(offset, 'a');
    SCOPED_TRACE(offset);

    auto escaped = parse("\"" + plain + "\\\"" + plain + "\"");
    ASSERT_TRUE(escaped.has_value());
    EXPECT_EQ(escaped->get<std::string>(), plain + "\"" + plain);

    auto accented = parse("\"" + plain + "\xC3\xA9" + plain + "\"");
    ASSERT_TRUE(accented.has_value());
    EXPECT_EQ(accented->get<std::string>(), plain + "\xC3\xA9" + plain);

    auto control = parse("\"" + plain + "\x1F" + plain + "\"");
    ASSERT_FALSE(control.has_value());
    // The opening quote is column 1 and offset plain bytes follow it, so the control byte sits at
    // column offset + 2.
    EXPECT_EQ(control.error().column, offset + 2);

    auto invalid = parse("\"" + plain + "\xFF" + plain + "\"");
    ASSERT_FALSE(invalid.has_value());
    EXPECT_EQ(invalid.error().message, "invalid unicode code point");
    EXPECT_EQ(invalid.error().column, offset + 2);

    auto unterminated = parse("\"" + plain);
    ASSERT_FALSE(unterminated.has_value());
    EXPECT_EQ(unterminated.error().message, "EOF while parsing a string");
    // With no closing quote the error lands after the last byte read, at column offset + 1.
    EXPECT_EQ(unterminated.error().column, offset + 1);

    std::string spaces(offset, ' ');
    EXPECT_TRUE(parse(spaces + "1" + spaces).has_value());
    auto stray = parse(spaces + "\t" + spaces + "x");
    ASSERT_FALSE(stray.has_value());
    EXPECT_EQ(stray.error().message, "expected value");
    // The tab counts as white space, so the fault is the x after 2 * offset spaces and the tab, at
    // column 2 * offset + 2.
    EXPECT_EQ(stray.error().column, 2 * offset + 2);
    auto form_feed = parse("[" + spaces + "\f1]");
    ASSERT_FALSE(form_feed.has_value());
    // Form feed is not white space, so it is reported itself, right after "[" and the spaces.
    EXPECT_EQ(form_feed.error().column, offset + 2);
  }
}

TEST(JsonReaderTest, LiteralsAndContainers) {
  auto result = parse(R"([true, false, null, [], {}, [[1], {"a": [null]}]])");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, Json::parse(R"([true, false, null, [], {}, [[1], {"a": [null]}]])"));
  EXPECT_TRUE((*result)[0].is_boolean());
  EXPECT_TRUE((*result)[2].is_null());
  EXPECT_TRUE((*result)[3].is_array());
  EXPECT_TRUE((*result)[4].is_object());
}

TEST(JsonReaderTest, MembersComeOutInAscendingByteOrder) {
  auto result = parse("{\"b\":1,\"a\":2,\"\xC3\xA9\":3,\"B\":4,\"10\":5,\"9\":6,\"\":7}");
  ASSERT_TRUE(result.has_value());
  std::vector<std::string> names;
  // Json objects keep members in std::map order, comparing names byte by byte. So "10" precedes
  // "9", "B" precedes "a", and the name whose first byte is 0xC3 sorts after every ASCII name.
  for (const auto& [name, value] : result->items()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"", "10", "9", "B", "a", "b", "\xC3\xA9"}));
}

TEST(JsonReaderTest, RepeatedMemberNameKeepsTheLastValue) {
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {R"({"a":1,"a":2})", R"({"a":2})"},
      {R"({"a":{"x":1},"a":[2]})", R"({"a":[2]})"},
      {R"({"a":[1,2],"b":0,"a":"s"})", R"({"a":"s","b":0})"},
      {R"({"k":{"a":1,"a":null}})", R"({"k":{"a":null}})"},
      {R"({"\u0061":1,"a":2})", R"({"a":2})"},
      {R"({"b":1,"a":2,"b":3,"a":4,"c":5,"a":6})", R"({"a":6,"b":3,"c":5})"},
  };
  for (const Case& c : cases) {
    auto result = parse(c.text);
    ASSERT_TRUE(result.has_value()) << c.text;
    EXPECT_EQ(result->dump(), c.expected) << c.text;
  }
}

TEST(JsonReaderTest, RealDocumentsMatchTheReferenceTree) {
  for (std::string name : {"sec/company_tickers.json", "sec/submissions-CIK0001318605.json"}) {
    std::string text = testing_support::ReadFixture(name);
    auto result = parse(text);
    ASSERT_TRUE(result.has_value()) << name << ": " << to_string(result.error());
    // nlohmann's Json::parse serves as the reference, so every number kind, string and member must
    // agree on real data.
    EXPECT_TRUE(*result == Json::parse(text)) << name;
  }
}

// Lines and columns of an error must lie within the text.
void ExpectSanePosition(const std::string& text, const ParseError& error) {
  // line_lengths[i] is the byte count of line i + 1, split only at line feeds. Carriage returns
  // count as column bytes, and a text ending in a line feed has an empty last line.
  std::vector<size_t> line_lengths{0};
  for (char c : text) {
    if (c == '\n') {
      line_lengths.push_back(0);
    } else {
      ++line_lengths.back();
    }
  }
  ASSERT_GE(error.line, 1u) << text;
  ASSERT_LE(error.line, line_lengths.size()) << text;
  // A column may equal the line's length, which covers faults reported at end of input and the
  // column 0 that follows a counted line feed.
  EXPECT_LE(error.column, line_lengths[error.line - 1]) << text;
  EXPECT_FALSE(error.message.empty());
}

TEST(JsonReaderTest, RandomMutationsParseOrFailWithASanePosition) {
  // The seeds cover escapes, a surrogate pair, raw UTF-8, the largest uint64, negative zero and an
  // escaped backslash.
  const std::vector<std::string> seeds = {
      R"({"name": "Tesla, Inc.", "cik": 1318605, "tickers": ["TSLA"], "x": [1.5e3, -0, true]})",
      "[\n  {\"a\": \"caf\xC3\xA9 \\u00e9 \\uD83D\\uDE00\"},\n  [null, false, 18446744073709551615]\n]",
      R"({"0":{"cik_str":320193,"ticker":"AAPL","title":"Apple Inc."},"1":{"cik_str":1,"ticker":"a\\b"}})",
  };
  // A fixed seed makes every round repeatable.
  std::mt19937 random(20261212);
  for (int round = 0; round < 20000; ++round) {
    std::string text = testing_support::MutateJson(seeds[round % seeds.size()], random);
    auto result = parse(text);
    if (result.has_value()) {
      // Whatever was accepted reads back to the same tree once written out.
      auto again = parse(result->dump());
      ASSERT_TRUE(again.has_value()) << text;
      EXPECT_EQ(*again, *result) << text;
    } else {
      // A failed text must report a line and column inside it and a message that is not empty.
      ExpectSanePosition(text, result.error());
    }
  }
}

}  // namespace
}  // namespace json
