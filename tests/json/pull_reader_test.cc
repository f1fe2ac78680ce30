/*
 * Drives PullReader, which reports a text as a flat series of Event values through next(), and
 * holds it to the tree reader parse(). Both must give the same faults with the same message and
 * position, and the same counts of strings, numbers and names. Trace turns a whole read into one
 * string, so each case compares as plain text. Other tests cover the end and fault states that
 * stay once reached, skip_value and skip_container, the accessors, positions, faults raised by the
 * consumer through fail and fail_at, and finish, which allows only white space after the value.
 */
#include "json/pull_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "json/number_text.h"
#include "json/reader.h"
#include "support/fixtures.h"
#include "support/json_mutation.h"

namespace json {
namespace {

// The events of a whole text in a compact form: "{ a: 1 }" for {"a":1};
// "$" marks kEnd, "!" a fault with its message and position.
std::string Trace(std::string_view text) {
  // Each accessor, such as name(), string() or int64_value(), is read right after the event it
  // goes with, before next() moves on.
  PullReader in(text);
  std::string out;
  while (true) {
    Event event = in.next();
    // Tokens are separated by single spaces, with nothing before the first.
    if (!out.empty()) out += ' ';
    switch (event) {
      case Event::kBeginObject:
        out += '{';
        break;
      case Event::kEndObject:
        out += '}';
        break;
      case Event::kName:
        out += std::string(in.name()) + ":";
        break;
      case Event::kBeginArray:
        out += '[';
        break;
      case Event::kEndArray:
        out += ']';
        break;
      case Event::kString:
        out += '"' + std::string(in.string()) + '"';
        break;
      // The letter before a number names its kind: i for int64, u for uint64, d for double. A case
      // therefore pins both the kind and the value.
      case Event::kInt64:
        out += "i" + std::to_string(in.int64_value());
        break;
      case Event::kUint64:
        out += "u" + std::to_string(in.uint64_value());
        break;
      // format_double shows whole doubles as 1.0 and negative zero as -0.0, so a double never
      // reads like an integer token.
      case Event::kDouble:
        out += "d" + format_double(in.double_value());
        break;
      case Event::kBool:
        out += in.bool_value() ? "true" : "false";
        break;
      case Event::kNull:
        out += "null";
        break;
      case Event::kEnd:
        return out + "$";
      // The fault text is to_string of error(), the message followed by "at line L column C", and
      // it ends the trace just as kEnd does.
      case Event::kError:
        return out + "! " + to_string(in.error());
    }
  }
}

// The number cases trace the kind rules. A value that fits int64 gives i, one above INT64_MAX that
// fits uint64 gives u, and anything else gives d. That includes -0, a fraction, an exponent and an
// underflow such as 1e-400, which reads as zero rather than as a fault.
TEST(PullReaderTest, EventsComeInDocumentOrder) {
  struct Case {
    std::string text;
    std::string events;
  } cases[] = {
      {"1", "i1 $"},
      {" \"s\" \n", "\"s\" $"},
      {"[]", "[ ] $"},
      {"{}", "{ } $"},
      {R"({"b":1,"a":2})", "{ b: i1 a: i2 } $"},
      // Repeated names stay, each where it stands.
      {R"({"a":1,"b":[true,null],"a":"x"})", "{ a: i1 b: [ true null ] a: \"x\" } $"},
      {R"([{"k":[]},[[{}]],false])", "[ { k: [ ] } [ [ { } ] ] false ] $"},
      {R"({"\u0061\n":"\"q\"","":""})", "{ a\n: \"\"q\"\" : \"\" } $"},
      // Number kinds.
      {"[0,-1,9223372036854775807,-9223372036854775808]",
       "[ i0 i-1 i9223372036854775807 i-9223372036854775808 ] $"},
      {"[9223372036854775808,18446744073709551615]",
       "[ u9223372036854775808 u18446744073709551615 ] $"},
      {"[18446744073709551616,-9223372036854775809,-0,1.0,1e2,1e-7,-0.0]",
       "[ d1.8446744073709552e19 d-9.223372036854776e18 d-0.0 d1.0 d100.0 d1e-7 d-0.0 ] $"},
      {"[1e-400,-1e-400]", "[ d0.0 d-0.0 ] $"},
      // White space between every token.
      {" { \"a\" \t:\r\n [ 1 , 2 ] , \"b\" : { } } ", "{ a: [ i1 i2 ] b: { } } $"},
      // Faults after some events.
      {R"({"a":1,"a":})", "{ a: i1 a: ! expected value at line 1 column 12"},
      {"[1,2", "[ i1 i2 ! EOF while parsing a list at line 1 column 4"},
      {"[1] [2]", "[ i1 ] ! trailing characters at line 1 column 5"},
  };
  for (const Case& c : cases) EXPECT_EQ(Trace(c.text), c.events) << c.text;
}

TEST(PullReaderTest, EndAndFaultsAreSticky) {
  PullReader done("[]");
  EXPECT_EQ(done.next(), Event::kBeginArray);
  EXPECT_EQ(done.next(), Event::kEndArray);
  // Once kEnd is reached, every later next() returns kEnd again, and the reader does not count as
  // failed.
  EXPECT_EQ(done.next(), Event::kEnd);
  EXPECT_EQ(done.next(), Event::kEnd);
  EXPECT_FALSE(done.failed());
  // A reader that stopped without a fault still describes where.
  EXPECT_EQ(to_string(done.error()), "read stopped without a fault at line 1 column 2");

  PullReader broken("[x, 1]");
  EXPECT_EQ(broken.next(), Event::kBeginArray);
  EXPECT_EQ(broken.next(), Event::kError);
  // The first fault, at the x in column 2, stays. next keeps returning kError, skip_value and fail
  // both return false, and error() still reports the original message.
  EXPECT_EQ(broken.next(), Event::kError);
  EXPECT_FALSE(broken.skip_value());
  EXPECT_FALSE(broken.fail("later fault"));
  EXPECT_EQ(to_string(broken.error()), "expected value at line 1 column 2");
}

// Every fault the tree reader knows, met by the pull reader at the same place
// with the same message.
TEST(PullReaderTest, FaultsMatchTheTreeReader) {
  // The texts cover end of input, trailing characters, structure, numbers, strings and their
  // escapes and UTF-8, nesting depth and line counting.
  const std::string texts[] = {
      "",
      "   ",
      " \n\t\r\n",
      "[",
      "[1",
      "[1,",
      "{",
      "{\"a\"",
      "{\"a\":",
      "{\"a\":1",
      "{\"a\":1,",
      "\"abc",
      "\"a\\",
      "\"\\u12",
      "\"\\uD800",
      "\"\\uD800\\",
      "\"\xC3",
      "tru",
      "-",
      "1.",
      "1e+",
      "{} x",
      "{}\n x",
      "1 2",
      "1x",
      "truex",
      std::string("[1]\0", 4),
      "{}\f",
      "[1,]",
      "[1, ]",
      "{\"a\":1,}",
      "[1 2]",
      "[1}",
      "{\"a\":1 \"b\":2}",
      "{\"a\" 1}",
      "{1:2}",
      "{\"a\":1,2:3}",
      "{,}",
      "[}",
      "x",
      "]",
      "+1",
      ".5",
      "NaN",
      "'a'",
      "\xEF\xBB\xBF{}",
      "\f1",
      "[tru]",
      "nulx",
      "fals e",
      "True",
      "01",
      "-01",
      "-x",
      "-Infinity",
      "1.x",
      "1.e5",
      "1e+x",
      "1e400",
      "-1e400",
      "[10e308]",
      "1" + std::string(400, '0'),
      "\"a\\x\"",
      "\"\\U0041\"",
      "\"\\u00zz\"",
      "\"\\u12\"",
      "[\"\\u12\", 1]",
      "\"\\uD800\"",
      "\"\\uD800\\n\"",
      "\"\\uD800\\u0041\"",
      "\"\\uD800\\uD800\"",
      "\"\\uDC00\"",
      "\"a\tb\"",
      std::string("\"\0\"", 3),
      "\"a\nb\"",
      "\"\xFF\"",
      "\"ab\x80\"",
      "\"\xC3\"",
      "\"\xC0\xAF\"",
      "\"\xE0\x80\xAF\"",
      "\"\xED\xA0\x80\"",
      "\"\xF4\x90\x80\x80\"",
      "\"\xE2\x82\"",
      std::string(129, '['),
      std::string(128, '['),
      std::string(200, '[') + std::string(200, ']'),
      "{\n  \"a\": 1,\n  \"b\": x\n}",
      "[\r\n1,\r\n2,\r\n]",
      "{\"a\\x\":1}",
      "{\"\xFF\":1}",
      "{\"a\":1}}",
      "{\"a\"}",
      "{\"a\":[}",
  };
  // parse must fail. The pull reader's fault is the part of its trace after the last "! " marker,
  // compared whole with the tree reader's error text, so message, line and column must all agree.
  for (const std::string& text : texts) {
    auto tree = parse(text);
    ASSERT_FALSE(tree.has_value()) << text;
    std::string events = Trace(text);
    std::string fault = events.substr(events.rfind("! ") + 2);
    EXPECT_EQ(fault, to_string(tree.error())) << text;
  }
}

TEST(PullReaderTest, NestingUpTo128LevelsIsAccepted) {
  // depth_reached returns the deepest depth() seen during a full read, or -1 when the read failed,
  // so the limit shows as the step from 128 to -1.
  auto depth_reached = [](const std::string& text) {
    PullReader in(text);
    int deepest = 0;
    for (Event e = in.next(); e != Event::kEnd && e != Event::kError; e = in.next()) {
      deepest = std::max(deepest, in.depth());
    }
    return in.failed() ? -1 : deepest;
  };
  EXPECT_EQ(depth_reached(std::string(128, '[') + std::string(128, ']')), 128);
  EXPECT_EQ(depth_reached(std::string(129, '[') + std::string(129, ']')), -1);
  std::string objects;
  // 127 object openers, each with a name, closed by {} as the 128th level, reach depth 128 just as
  // 128 arrays do.
  for (int i = 0; i < 127; ++i) objects += "{\"k\":";
  objects += "{}" + std::string(127, '}');
  EXPECT_EQ(depth_reached(objects), 128);
  // One more array makes 129 levels. "[" plus 127 five-byte openers is 636 bytes, so the fault
  // falls on the next "{" at column 637.
  std::string events = Trace("[" + objects + "]");
  EXPECT_EQ(events.substr(events.rfind("! ")), "! recursion limit exceeded at line 1 column 637");
  // Skipping counts the same depth.
  std::string deep_member = "{\"skip\":" + std::string(128, '[') + std::string(128, ']') + "}";
  // The object is depth 1 and its name with the colon ends at byte 8. The 128th "[" is therefore
  // the 129th level, at column 8 + 128 = 136, and skip_value fails there.
  PullReader too_deep(deep_member);
  EXPECT_EQ(too_deep.next(), Event::kBeginObject);
  EXPECT_EQ(too_deep.next(), Event::kName);
  EXPECT_FALSE(too_deep.skip_value());
  EXPECT_EQ(to_string(too_deep.error()), "recursion limit exceeded at line 1 column 136");
}

TEST(PullReaderTest, SkipValueReadsPastWholeValues) {
  // The skipped values hold escaped quotes, braces inside strings and an escaped backslash before
  // an escaped quote. Skipping must follow string syntax rather than count brackets.
  std::string text =
      R"({"a":{"x":[1,{"y":"\u00e9\"}"}],"z":null},"b":"k\\\"","c":[[],{}],"d":7,"e":true})";
  PullReader in(text);
  ASSERT_EQ(in.next(), Event::kBeginObject);
  std::vector<std::string> kept;
  // After each kName the value is either read with next() or passed over with skip_value(). Either
  // way, the next next() gives the following name or the closing kEndObject.
  for (Event e = in.next(); e != Event::kEndObject; e = in.next()) {
    ASSERT_EQ(e, Event::kName);
    std::string name(in.name());
    if (name == "d") {
      ASSERT_EQ(in.next(), Event::kInt64);
      kept.push_back(name + "=" + std::to_string(in.int64_value()));
    } else {
      ASSERT_TRUE(in.skip_value()) << to_string(in.error());
      kept.push_back(name);
    }
  }
  // finish confirms that only the end of the text follows the closing brace.
  EXPECT_TRUE(in.finish());
  EXPECT_EQ(kept, (std::vector<std::string>{"a", "b", "c", "d=7", "e"}));
}

TEST(PullReaderTest, SkippedValuesAreCheckedLikeAnyOther) {
  // Each fault lies inside or after the first member's value: a trailing comma, an out-of-range
  // number, a bad UTF-8 byte, a bad escape, a missing colon, trailing text, a cut literal and an
  // unclosed array.
  const std::string texts[] = {
      R"({"a":[1,2,]})",    R"({"a":{"b":1e999}})", "{\"a\":\"\xFF\"}", R"({"a":"\q"})",
      R"({"a":[{"b" 1}]})", R"({"a":{"b":1}} x)",   R"({"a":tru})",     R"({"a":[1)",
  };
  for (const std::string& text : texts) {
    auto tree = parse(text);
    ASSERT_FALSE(tree.has_value()) << text;
    PullReader in(text);
    ASSERT_EQ(in.next(), Event::kBeginObject);
    ASSERT_EQ(in.next(), Event::kName);
    // skip_value succeeds when the fault lies after the value, as with the trailing " x". Reading
    // on until kError or kEnd then brings that fault out.
    if (in.skip_value()) {
      Event event;
      do {
        event = in.next();
      } while (event != Event::kError && event != Event::kEnd);
    }
    ASSERT_TRUE(in.failed()) << text;
    EXPECT_EQ(to_string(in.error()), to_string(tree.error())) << text;
  }
}

TEST(PullReaderTest, SkipContainerReadsPastTheRestOfTheInnermost) {
  PullReader in(R"([[1,[2,3],{"a":[4]}],5])");
  ASSERT_EQ(in.next(), Event::kBeginArray);
  ASSERT_EQ(in.next(), Event::kBeginArray);
  ASSERT_EQ(in.next(), Event::kInt64);
  // After reading 1 at depth 2, skip_container passes over [2,3], {"a":[4]} and the inner closing
  // bracket, leaving the reader at depth 1.
  ASSERT_TRUE(in.skip_container());
  EXPECT_EQ(in.depth(), 1);
  ASSERT_EQ(in.next(), Event::kInt64);
  EXPECT_EQ(in.int64_value(), 5);
  // Now the innermost open container is the outer array, so the reader returns to depth 0 with
  // only the end of the text left.
  ASSERT_TRUE(in.skip_container());
  EXPECT_EQ(in.depth(), 0);
  EXPECT_TRUE(in.finish());
}

TEST(PullReaderTest, NamesSurviveTheirValues) {
  PullReader in(R"({"n\u0041me":"v\u0041lue"})");
  ASSERT_EQ(in.next(), Event::kBeginObject);
  ASSERT_EQ(in.next(), Event::kName);
  ASSERT_EQ(in.next(), Event::kString);
  EXPECT_EQ(in.name(), "nAme");
  EXPECT_EQ(in.string(), "vAlue");
}

TEST(PullReaderTest, PositionsFollowTheTokens) {
  std::string text = "{\n  \"ab\" : [\"x\", 12],\n  \"c\": {}\n}";
  PullReader in(text);
  struct Step {
    Event event;
    size_t line, column;              // position() after the event
    size_t value_line, value_column;  // position_at(value_offset())
  } steps[] = {
      {Event::kBeginObject, 1, 1, 1, 0}, {Event::kName, 2, 7, 1, 0},
      {Event::kBeginArray, 2, 10, 2, 9}, {Event::kString, 2, 13, 2, 10},
      {Event::kInt64, 2, 17, 2, 15},     {Event::kEndArray, 2, 18, 2, 15},
      {Event::kName, 3, 5, 2, 15},       {Event::kBeginObject, 3, 8, 3, 7},
      {Event::kEndObject, 3, 9, 3, 7},   {Event::kEndObject, 4, 1, 3, 7},
  };
  for (const Step& step : steps) {
    ASSERT_EQ(in.next(), step.event);
    EXPECT_EQ(in.position().line, step.line);
    EXPECT_EQ(in.position().column, step.column);
    Position value = in.position_at(in.value_offset());
    EXPECT_EQ(value.line, step.value_line);
    EXPECT_EQ(value.column, step.value_column);
  }
  EXPECT_TRUE(in.finish());
}

TEST(PullReaderTest, ConsumerFaultsArePositionedAndKeepTheFirst) {
  PullReader in("{\"a\": 1,\n\"b\": 2}");
  in.next();
  in.next();
  in.next();
  in.next();
  EXPECT_FALSE(in.fail("not wanted"));
  // A second fault is dropped: fail_at returns false and error() keeps the first.
  EXPECT_FALSE(in.fail_at(0, "second fault"));
  EXPECT_EQ(to_string(in.error()), "not wanted at line 2 column 3");
  // A consumer fault stops the reader just as a syntax fault does.
  EXPECT_EQ(in.next(), Event::kError);
}

TEST(PullReaderTest, FinishWantsTheEndOfTheText) {
  PullReader trailing("1 2");
  ASSERT_EQ(trailing.next(), Event::kInt64);
  // A value followed by more text is not finished, and the fault stands at the 2 in column 3.
  EXPECT_FALSE(trailing.finish());
  EXPECT_EQ(to_string(trailing.error()), "trailing characters at line 1 column 3");
  PullReader spaces("1 \n ");
  ASSERT_EQ(spaces.next(), Event::kInt64);
  EXPECT_TRUE(spaces.finish());
}

TEST(PullReaderTest, RealDocumentsGiveTheTreesTokens) {
  for (std::string name : {"sec/company_tickers.json", "sec/submissions-CIK0001318605.json"}) {
    std::string text = testing_support::ReadFixture(name);
    PullReader in(text);
    size_t strings = 0, numbers = 0, names = 0;
    // The loop asserts that no kError occurs, so the counts come from a complete read.
    for (Event e = in.next(); e != Event::kEnd; e = in.next()) {
      ASSERT_NE(e, Event::kError) << name << ": " << to_string(in.error());
      strings += e == Event::kString;
      numbers += e == Event::kInt64 || e == Event::kUint64 || e == Event::kDouble;
      names += e == Event::kName;
    }
    // count walks the tree from parse, subtracting one for each string and number and the member
    // count of each object. All three totals must end at zero.
    std::function<void(const nlohmann::json&)> count = [&](const nlohmann::json& value) {
      if (value.is_string()) --strings;
      if (value.is_number()) --numbers;
      // size() counts members after parse has kept one value per repeated name, so a fixture with
      // repeated names would leave names above zero.
      if (value.is_object()) names -= value.size();
      if (value.is_structured()) {
        for (const auto& item : value) count(item);
      }
    };
    count(*parse(text));
    EXPECT_EQ(strings, 0u) << name;
    EXPECT_EQ(numbers, 0u) << name;
    EXPECT_EQ(names, 0u) << name;
  }
}

// Random texts: the pull reader accepts what the tree reader accepts and
// fails where it fails, with the same message.
TEST(PullReaderTest, RandomMutationsAgreeWithTheTreeReader) {
  // The seeds mix escapes, a surrogate pair, raw UTF-8, the largest uint64 and negative zero, and
  // MutateJson derives a changed text from one of them in each round.
  const std::vector<std::string> seeds = {
      R"({"name": "Tesla, Inc.", "cik": 1318605, "tickers": ["TSLA"], "x": [1.5e3, -0, true]})",
      "[\n  {\"a\": \"caf\xC3\xA9 \\u00e9 \\uD83D\\uDE00\"},\n  [null, false, "
      "18446744073709551615]\n]",
      R"({"0":{"cik_str":320193,"ticker":"AAPL","title":"Apple Inc."},"1":{"cik_str":1}})",
  };
  // A fixed seed makes every round repeatable.
  std::mt19937 random(20261213);
  for (int round = 0; round < 20000; ++round) {
    std::string text = testing_support::MutateJson(seeds[round % seeds.size()], random);
    auto tree = parse(text);
    std::string events = Trace(text);
    if (tree.has_value()) {
      // When the tree reader accepts, the pull reader must reach kEnd, shown as the trace's final
      // "$".
      EXPECT_EQ(events.back(), '$') << text << "\n" << events;
    } else {
      // Otherwise the trace must hold a fault whose text equals the tree reader's.
      size_t fault = events.rfind("! ");
      ASSERT_NE(fault, std::string::npos) << text;
      EXPECT_EQ(events.substr(fault + 2), to_string(tree.error())) << text;
    }
  }
}

}  // namespace
}  // namespace json
