/*
 * Checks parse_tickers_json, which turns a JSON object of entries into a map from upper-cased
 * ticker to unsigned CIK number. One test reads a stored fixture and spot-checks known entries. A
 * table of small documents pins down which entries are kept and which are silently dropped. The
 * last test shows that only text that is not JSON at all produces an error, with a message naming
 * the fault and its position.
 */
#include "sec/tickers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace sec {
namespace {


TEST(ParseTickersJsonTest, RealTickerList) {
  std::string document = testing_support::ReadFixture("sec/company_tickers.json");
  auto tickers = parse_tickers_json(document);
  // On failure the error is rendered with json::to_string, so the test log shows the reason.
  ASSERT_TRUE(tickers.has_value()) << json::to_string(tickers.error());
  EXPECT_GT(tickers->size(), 9000u);
  EXPECT_EQ(tickers->at("MSFT"), 789019u);
  EXPECT_EQ(tickers->at("AAPL"), 320193u);
  EXPECT_EQ(tickers->at("NVDA"), 1045810u);
  for (const auto& [ticker, cik] : *tickers) {
    EXPECT_FALSE(ticker.empty());
    // Every key must already be upper-cased, so no lower-case ASCII letter may remain in any
    // ticker.
    EXPECT_EQ(ticker.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << ticker;
  }
}

TEST(ParseTickersJsonTest, Cases) {
  struct Case {
    const char* document;
    TickerMap expected;
  } cases[] = {
      {R"({"0":{"cik_str":1234,"ticker":"abc","title":"x"}})", {{"ABC", 1234}}},
      {R"({"0":{"cik_str":5,"ticker":"brk-b"}})", {{"BRK-B", 5}}},
      {R"({"0":{"cik_str":5,"ticker":"\u00e9x"}})", {{"\xC3\xA9X", 5}}},
      {R"({"0":{"cik_str":"1234","ticker":"A"}})", {}},
      {R"({"0":{"cik_str":-1,"ticker":"A"}})", {}},
      {R"({"0":{"cik_str":1.0,"ticker":"A"}})", {}},
      {R"({"0":{"cik_str":1e3,"ticker":"A"}})", {}},
      {R"({"0":{"cik_str":3,"ticker":"\u0061b"}})", {{"AB", 3}}},
      {R"({"0":{"cik_str":3,"ticker":"A"},"0":{"cik_str":4,"ticker":"B"}})", {{"B", 4}}},
      {R"({"0":{"cik_str":18446744073709551616,"ticker":"A"}})", {}},
      {R"({"0":{"cik_str":18446744073709551615,"ticker":"A"}})", {{"A", 18446744073709551615u}}},
      {R"({"0":{"cik_str":0,"ticker":"Z"}})", {{"Z", 0}}},
      {R"({"0":{"cik_str":1,"ticker":""}})", {}},
      {R"({"0":{"cik_str":1}})", {}},
      {R"({"0":{"cik_str":1,"ticker":7}})", {}},
      {R"({"0":[1,"A"],"1":"A","2":null})", {}},
      {R"([{"cik_str":1,"ticker":"A"}])", {}},
      {R"({})", {}},
      {R"("text")", {}},
      // Members go in byte order of their names: "10" before "9", so "9" wins.
      {R"({"9":{"cik_str":9,"ticker":"DUP"},"10":{"cik_str":10,"ticker":"dup"}})",
       {{"DUP", 9}}},
  };
  // Unusable entries give an empty map rather than an error: a string, negative, fractional or
  // exponent cik_str, one past 18446744073709551615, a missing, empty or non-string ticker, and a
  // top level that is not an object. Escapes are decoded before upper-casing, which touches ASCII
  // letters only (é stays as is). With a repeated member name the later one wins.
  for (const Case& c : cases) {
    auto tickers = parse_tickers_json(c.document);
    ASSERT_TRUE(tickers.has_value()) << c.document;
    EXPECT_EQ(*tickers, c.expected) << c.document;
  }
}

TEST(ParseTickersJsonTest, TextThatIsNotJsonFails) {
  for (const char* document : {"{", "", "{\"0\":}", "{} x"}) {
    auto tickers = parse_tickers_json(document);
    ASSERT_FALSE(tickers.has_value()) << document;
    EXPECT_FALSE(json::to_string(tickers.error()).empty());
  }
  // Error texts have the form reason, then line and column; a lone brace stops at column 1.
  EXPECT_EQ(json::to_string(parse_tickers_json("{").error()),
            "EOF while parsing an object at line 1 column 1");
}

}  // namespace
}  // namespace sec
