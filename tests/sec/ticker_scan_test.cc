/*
 * Checks that scan_tickers_json, a quick scan of the company ticker JSON, either declines with
 * nullopt or gives exactly the map the full JSON reader plus tickers_from_tree gives. A real
 * ticker list has to take the quick path, a set of documents using features the scan leaves alone
 * has to be declined, and every one-byte truncation, deletion and insertion of a feature-rich
 * sample checks agreement whenever the scan answers.
 */
#include "sec/ticker_scan.h"

#include <gtest/gtest.h>

#include <string>

#include "json/reader.h"
#include "support/fixtures.h"

namespace sec {
namespace {

// The definitive answer: the JSON reader's tree, or none when it refuses.
std::optional<TickerMap> TreePath(std::string_view document) {
  auto root = json::parse(document);
  // A document the reader refuses yields no map.
  if (!root) return std::nullopt;
  return tickers_from_tree(*root);
}

TEST(ScanTickersJsonTest, RealTickerListTakesTheQuickPath) {
  std::string document = testing_support::ReadFixture("sec/company_tickers.json");
  std::optional<TickerMap> quick = scan_tickers_json(document);
  ASSERT_TRUE(quick.has_value());
  EXPECT_EQ(quick, TreePath(document));
}

TEST(ScanTickersJsonTest, LeavesWhatItDoesNotSettleToTheTree) {
  // Each uses something the scan leaves to the tree: a top-level array, exponent or leading-zero
  // numbers, escapes in values or keys, trailing text, an empty document and a leading byte-order
  // mark; some are valid JSON, others are not.
  const char* documents[] = {
      R"([{"cik_str":1,"ticker":"A"}])",
      R"({"0":{"cik_str":1e3,"ticker":"A"}})",
      R"({"0":{"cik_str":1,"ticker":"\u0041"}})",
      R"({"\u0030":{"cik_str":1,"ticker":"A"}})",
      R"({"0":{"tick\u0065r":"A","cik_str":1}})",
      R"({"0":{"cik_str":1,"ticker":"A"}} x)",
      R"({"0":{"cik_str":01,"ticker":"A"}})",
      "",
      "\xEF\xBB\xBF{}",
  };
  for (const char* document : documents) {
    EXPECT_FALSE(scan_tickers_json(document).has_value()) << document;
  }
}

// Mutations of a small list with every feature the scan handles: whenever the
// scan gives a map, the tree path accepts the same text and gives that map.
TEST(ScanTickersJsonTest, AgreesWithTheTreeOnMutatedDocuments) {
  // String escapes, keys in any order, skipped nested values, duplicate keys at both levels,
  // tickers differing only in case, non-object entries, negative, fractional, overflowing and
  // string cik_str values, a non-ASCII and an empty ticker, an empty object and a trailing CRLF.
  const std::string base =
      "{\"0\":{\"cik_str\":789019,\"ticker\":\"msft\",\"title\":\"MICRO \\\"SOFT\\\\ \\/\"},"
      " \"10\":{\"ticker\":\"DUP\",\"cik_str\":10,\"x\":[1,-2.5,true,false,null,{\"a\":[]}]},\n"
      "\"9\":{\"cik_str\":9,\"ticker\":\"dup\",\"ticker\":\"Dup\"},\"2\":[1],\"3\":\"s\","
      "\"4\":{\"cik_str\":-1,\"ticker\":\"NEG\"},\"5\":{\"cik_str\":1.0,\"ticker\":\"FR\"},"
      "\"6\":{\"cik_str\":18446744073709551616,\"ticker\":\"BIG\"},\"0\":{\"cik_str\":7,"
      "\"ticker\":\"\xC3\xA9t\xC3\xA9\"},\"7\":{\"cik_str\":\"8\",\"ticker\":\"\"},\"8\":{}}\r\n";
  // The unmutated base has to take the quick path, or the mutation loop would compare nothing.
  ASSERT_TRUE(scan_tickers_json(base).has_value());
  ASSERT_EQ(scan_tickers_json(base), TreePath(base));

  // Structural characters, number characters, control and invalid or truncated UTF-8 bytes.
  const std::string inserts[] = {"\"", ",", "}", "]", "{", "[", ":", "\\", "x", "0", "-",
                                 ".", "e", " ", "\x01", "\xFF", "\xC3", "\xED\xA0\x80", "1"};
  size_t quick = 0;
  size_t checked = 0;
  auto check = [&](const std::string& document) {
    ++checked;
    std::optional<TickerMap> scanned = scan_tickers_json(document);
    if (!scanned) return;
    ++quick;
    std::optional<TickerMap> tree = TreePath(document);
    // A failed ASSERT leaves only the lambda, so the loop goes on to later mutations.
    ASSERT_TRUE(tree.has_value()) << "scan accepted what the reader refuses: " << document;
    ASSERT_EQ(*scanned, *tree) << document;
  };
  // For each position: the prefix up to it, the document without its byte and each insertion
  // before it; i reaches base.size() so that insertions at the end are tried too.
  for (size_t i = 0; i <= base.size(); ++i) {
    check(base.substr(0, i));
    if (i < base.size()) check(base.substr(0, i) + base.substr(i + 1));
    for (const std::string& insert : inserts) check(base.substr(0, i) + insert + base.substr(i));
  }
  // The scan must settle a fair share of the harmless mutations itself.
  EXPECT_GT(quick, checked / 20);
}

}  // namespace
}  // namespace sec
