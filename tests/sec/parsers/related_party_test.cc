/*
 * Tests parse_related_party, which finds a related-party section and turns each sentence naming a
 * dollar amount into a RelatedPartyTxn with relationship, year, amount and description. The
 * section is an "Item 13" heading, or else one of a list of headings, and the text read after a
 * heading is limited in size. Most tests go through from_item13 so that only the sentence rules
 * are in play. Table-driven cases check amounts and scale words, and relationship and year
 * keywords. The other tests pin the limits: window size, description length, record count, and
 * text incorporated by reference giving nothing.
 */
#include "sec/parsers/related_party.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/utf8.h"
#include "support/fixtures.h"

namespace sec::parsers {
namespace {

// Puts the body in a paragraph after an "Item 13." heading, so that the body is the section that
// is read.
std::vector<RelatedPartyTxn> from_item13(const std::string& body) {
  return parse_related_party("<p>Item 13. Certain Relationships.</p><p>" + body + "</p>");
}

TEST(ParseRelatedParty, ReadsOneRecordPerSentenceWithAnAmount) {
  std::vector<RelatedPartyTxn> txns =
      from_item13("Mr. Lee, a director, was paid $120,000 in fees during 2021. No other fees.");
  // The second sentence names no amount, so it adds no record.
  ASSERT_EQ(txns.size(), 1u);
  EXPECT_EQ(txns[0].counterparty_name, "");
  EXPECT_EQ(txns[0].relationship, "director");
  EXPECT_EQ(txns[0].year, "2021");
  EXPECT_EQ(txns[0].amount_usd, 120000);
  // The description starts after "Mr." and loses the sentence's closing period.
  EXPECT_EQ(txns[0].description, "Lee, a director, was paid $120,000 in fees during 2021");
}

TEST(ParseRelatedParty, DescriptionDecodesReferences) {
  std::vector<RelatedPartyTxn> txns =
      from_item13("Mr. Lee&#8217;s firm was paid&#160;$120,000 &#8212; for\n  services.");
  ASSERT_EQ(txns.size(), 1u);
  // The non-breaking space reference becomes a plain space, and the newline plus its indent fold
  // into one space.
  EXPECT_EQ(txns[0].description, "Lee's firm was paid $120,000 \u2014 for services.");
}

struct AmountCase {
  std::string sentence;
  std::optional<double> amount;  // absent: no record
};

// The first "$" of a sentence decides its amount: "$ and then $5,000" gives nothing, and the $9
// billion after $5,000 is ignored. A scale word counts only right after the figure, so "fifteen
// million years" leaves $2,000 unscaled. Amounts of 950 and 500 give no record while 2,000 does.
TEST(ParseRelatedParty, AmountsAndScales) {
  const AmountCase cases[] = {
      {"paid $ 2.5 million", 2.5e6},
      {"paid $2.5 in millions", 2.5e6},
      {"paid $1.1 billion", 1.1e9},
      {"paid $12 thousand", 12e3},
      {"paid $1,250,000", 1250000},
      {"paid $950", std::nullopt},
      {"paid $0.5 thousand", std::nullopt},
      {"paid $1.2.3 million", std::nullopt},
      {"paid $ and then $5,000", std::nullopt},
      {"paid $5,000 and $9 billion", 5000},
      {"paid $120,000.", 120000},
      {"paid $2,000 over the next fifteen million years", 2000},
      // A figure that overflows to infinity once scaled is no amount.
      {"paid $" + std::string(300, '9') + " billion", std::nullopt},
      {"paid $" + std::string(300, '9') + " thousand", 1e303},
  };
  for (const auto& c : cases) {
    std::vector<RelatedPartyTxn> txns = from_item13(c.sentence);
    if (!c.amount) {
      EXPECT_TRUE(txns.empty()) << c.sentence;
      continue;
    }
    ASSERT_EQ(txns.size(), 1u) << c.sentence;
    EXPECT_EQ(txns[0].amount_usd, c.amount) << c.sentence;
  }
}

struct SentenceCase {
  std::string sentence;
  std::string relationship;
  std::string year;
};

// The first keyword in the sentence picks the relationship, so "officer and director" gives
// "officer". For the year, 1985 and the five-digit 20215 are passed over, 2089 wins over the later
// 2020, and the digits of an amount can serve as the year.
TEST(ParseRelatedParty, RelationshipAndYear) {
  const SentenceCase cases[] = {
      {"an executive officer and director received $5,000", "officer", ""},
      {"a director and officer received $5,000", "director", ""},
      {"a holder of greater than 5% received $5,000", "5% holder", ""},
      {"his Immediate Family received $5,000", "family member", ""},
      {"a vendor received $5,000", "", ""},
      {"in 1985 and 20215 a vendor received $5,000", "", ""},
      {"in 1985, 2089 and 2020 a vendor received $5,000", "", "2089"},
      {"a vendor received $2015", "", "2015"},
  };
  for (const auto& c : cases) {
    std::vector<RelatedPartyTxn> txns = from_item13(c.sentence);
    ASSERT_EQ(txns.size(), 1u) << c.sentence;
    EXPECT_EQ(txns[0].relationship, c.relationship) << c.sentence;
    EXPECT_EQ(txns[0].year, c.year) << c.sentence;
  }
}

// The phrase is matched in any letter case, and its presence empties the result even when an
// amount follows.
TEST(ParseRelatedParty, IncorporationByReferenceGivesNothing) {
  EXPECT_TRUE(from_item13("The information is INCORPORATED HEREIN BY REFERENCE to the proxy. "
                          "A director was paid $50,000")
                  .empty());
  EXPECT_TRUE(from_item13("Incorporated by reference. $5,000,000").empty());
}

// The window opens at the heading that ranks first in the parser's list, not at the first one in
// the text, so the $9,000 under the earlier heading is skipped.
TEST(ParseRelatedParty, FallsBackToTheFirstHeadingOfTheList) {
  std::string text =
      "<h2>Certain Relationships and Related Transactions</h2> A director got $9,000. "
      "<h2>Related Person Transactions</h2> An officer got $8,000. Then $7,000 went out";
  std::vector<RelatedPartyTxn> txns = parse_related_party(text);
  ASSERT_EQ(txns.size(), 2u);
  EXPECT_EQ(txns[0].amount_usd, 8000);
  EXPECT_EQ(txns[1].amount_usd, 7000);
  // Without any heading nothing is read, however large the amount.
  EXPECT_TRUE(parse_related_party("No disclosure at all: $9,000,000").empty());
}

TEST(ParseRelatedParty, HeadingWindowIsFourThousandBytes) {
  // 3988 spaces plus "paid $12,345" is exactly 4000 bytes after the heading's end.
  std::string filler(3988, ' ');
  std::vector<RelatedPartyTxn> txns =
      parse_related_party("Related Party Transactions" + filler + "paid $12,345,678 more");
  ASSERT_EQ(txns.size(), 1u);
  // The window ends after "paid $12,345": the sentence is cut there.
  EXPECT_EQ(txns[0].amount_usd, 12345);
  EXPECT_EQ(txns[0].description, "paid $12,345");
}

TEST(ParseRelatedParty, HeadingWindowEndInsideACharacterMovesBack) {
  std::string filler(3990, ' ');
  std::vector<RelatedPartyTxn> txns = parse_related_party(
      "Related Party Transactions" + filler + "$9,000 \xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC");
  ASSERT_EQ(txns.size(), 1u);
  EXPECT_EQ(txns[0].description, "$9,000 \xE2\x82\xAC");
}

TEST(ParseRelatedParty, DescriptionIsCutAtTwoHundredForty) {
  // "$5,000 " is 7 characters plus 233 x's, giving 240, which is kept whole.
  std::string exact = "$5,000 " + std::string(233, 'x');
  std::vector<RelatedPartyTxn> txns = from_item13(exact);
  ASSERT_EQ(txns.size(), 1u);
  EXPECT_EQ(txns[0].description, exact);

  txns = from_item13(exact + "y");
  ASSERT_EQ(txns.size(), 1u);
  // At 241 characters the text is cut to 240 and an ellipsis (U+2026) is added, so the count stays
  // 241.
  EXPECT_EQ(text::char_count(txns[0].description), 241u);
  EXPECT_EQ(txns[0].description, exact + "\xE2\x80\xA6");
}

TEST(ParseRelatedParty, KeepsTheFirstThirty) {
  std::string body;
  for (int i = 1; i <= 40; ++i) {
    body += "Sale " + std::to_string(i) + " was $" + std::to_string(i) + ",000. ";
  }
  // Item 13 would be cut at 2000 bytes; use the heading window instead.
  std::vector<RelatedPartyTxn> txns = parse_related_party("Related Party Transactions " + body);
  // Forty sentences give only the first thirty records, and the thirtieth is $30,000.
  ASSERT_EQ(txns.size(), 30u);
  EXPECT_EQ(txns[29].amount_usd, 30000);
}

// An "Item 13" entry in a table of contents, whether a table row or a dotted leader line, is
// passed over for the heading in the body.
TEST(ParseRelatedParty, ItemThirteenIsNotItsContentsEntry) {
  std::string body = "<p>Item 13. Certain Relationships.</p><p>Mr. Lee was paid $120,000.</p>";
  for (std::string contents :
       {"<table><tr><td>Item 13.</td><td>Certain Relationships</td><td>76</td></tr>"
        "<tr><td>Item 14.</td><td>Fees</td><td>80</td></tr></table>",
        "<p>Item 13 ........ 76</p>\n<p>Item 14 ........ 80</p>\n"}) {
    std::vector<RelatedPartyTxn> txns = parse_related_party(contents + body);
    ASSERT_EQ(txns.size(), 1u) << contents;
    EXPECT_EQ(txns[0].amount_usd, 120000);
  }
}

TEST(ParseRelatedParty, RealProxyStatementReadsItsTableOfContents) {
  // The proxy has no item 13; the first heading of the list stands in its
  // table of contents, and the 4000 bytes after that entry name no amount.
  EXPECT_TRUE(parse_related_party(testing_support::ReadFixture("sec/def14a-cabot.html")).empty());
}

}  // namespace
}  // namespace sec::parsers
