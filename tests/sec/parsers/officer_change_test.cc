#include "sec/parsers/officer_change.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "text/utf8.h"
#include "support/fixtures.h"

namespace sec::parsers {
namespace {

const std::string kGate = "Item 5.02\n";

struct NameCase {
  std::string text;
  std::string name;  // empty: no record
  std::string type;
};

TEST(ParseOfficerChanges, ReadsNamesAndChangeTypes) {
  const NameCase cases[] = {
      {"Mr. John A. Smith resigned from the board.", "John A. Smith", "resignation"},
      {"Mr. Smith's retirement was announced.", "Smith", "retirement"},
      {"Ms. Jane Roe\xE2\x80\x99s departure was announced.", "Jane Roe", "departure"},
      {"Mr. Smith, our Chief Financial Officer, will retire.", "Smith", "retirement"},
      {"Dr. Ann Lee Kim Park was named to the board.", "Ann Lee Kim", "appointment"},
      {"Mr. J resigned.", "", ""},
      {"Mr. smith resigned.", "", ""},
      {"Mr. Smith said hello.", "", ""},
      {"The board appointed Mr. Brown and accepted the resignation of nobody.", "Brown",
       "resignation"},
      {"Mr. Gray, elected today.", "Gray", "election"},
      {"Mr. Gray stepped down.", "Gray", "departure"},
      {"Mr. Gray's compensation was raised.", "Gray", "compensation"},
  };
  for (const auto& c : cases) {
    std::vector<OfficerChange> changes = parse_officer_changes(kGate + c.text);
    if (c.name.empty()) {
      EXPECT_TRUE(changes.empty()) << c.text;
      continue;
    }
    ASSERT_EQ(changes.size(), 1u) << c.text;
    EXPECT_EQ(changes[0].person_name, c.name) << c.text;
    EXPECT_EQ(changes[0].change_type, c.type) << c.text;
  }
}

TEST(ParseOfficerChanges, GateNeedsItemFiveOhTwo) {
  const std::string body = " Mr. John Smith resigned.";
  // Any letter case, and any kind and length of white space before the code.
  for (std::string gate : {"ITEM 5.02", "<b>item&nbsp;5.02</b>", "Item <b>5.02</b>",
                           "Item\n\t 5.02", "Item&#xa0;&#160;5.02", "ITEM\xC2\xA0" "5.02",
                           "Item&ensp;5.02"}) {
    EXPECT_EQ(parse_officer_changes(gate + body).size(), 1u) << gate;
  }
  for (std::string gate : {"Item 5.2", "Item 5. 02", "Item5.02", "Items 5.02", "Item &amp; 5.02"}) {
    EXPECT_EQ(parse_officer_changes(gate + body).size(), 0u) << gate;
  }
}

TEST(ParseOfficerChanges, FillsTitleDateAndSummary) {
  std::vector<OfficerChange> changes = parse_officer_changes(
      kGate + "On January 2, 2024 the Board accepted the resignation of <b>Mr. Peter Parker</b>, "
              "President and Chief Executive Officer, effective March 15, 2024.");
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].person_name, "Peter Parker");
  EXPECT_EQ(changes[0].change_type, "resignation");
  EXPECT_EQ(changes[0].position_title, "Chief Executive Officer");
  EXPECT_EQ(changes[0].effective_date, "March 15, 2024");
  EXPECT_EQ(changes[0].reason_summary,
            "Item 5.02 On January 2, 2024 the Board "
            "accepted the resignation of Mr. Peter Parker , President and Chief Executive "
            "Officer, effective March 15, 2024.");
}

TEST(ParseOfficerChanges, DecodesReferencesInItsValues) {
  auto changes = parse_officer_changes(
      kGate + "Mr. Jos&eacute; Smith resigned as Treasurer&#8203;, effective March&#xa0;1, 2024.");
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].person_name, "Jos\u00E9 Smith");
  EXPECT_EQ(changes[0].effective_date, "March 1, 2024");
  EXPECT_EQ(changes[0].reason_summary,
            "Item 5.02 Mr. Jos\u00E9 Smith resigned as Treasurer, effective March 1, 2024.");
}

TEST(ParseOfficerChanges, WithoutADateAfterEffectiveSearchesTheWindow) {
  std::vector<OfficerChange> changes = parse_officer_changes(
      kGate + "On December 31, 2023 Mr. Al Bo resigned as Vice President, effective at once.");
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].effective_date, "December 31, 2023");
  EXPECT_EQ(changes[0].position_title, "Vice President");
}

TEST(ParseOfficerChanges, OneRecordPerNameAndType) {
  std::string filler(600, ' ');
  std::vector<OfficerChange> changes = parse_officer_changes(
      kGate + "Mr. Lee resigned." + filler + "Mr. Lee resigned again." + filler +
      "Mr. Lee was appointed.");
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].change_type, "resignation");
  EXPECT_EQ(changes[1].change_type, "appointment");
}

TEST(ParseOfficerChanges, CourtesyTitlesInTableOrder) {
  std::vector<OfficerChange> changes =
      parse_officer_changes(kGate + "Dr. and Mrs. Jones resigned; Dr. Who and Ms. Pond resigned.");
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].person_name, "Pond");
  EXPECT_EQ(changes[1].person_name, "Jones");
  EXPECT_EQ(changes[2].person_name, "Who");
}

TEST(ParseOfficerChanges, StopsAtTwentyFive) {
  std::string text = kGate;
  for (char a = 'A'; a <= 'Z'; ++a) {
    for (char b = 'a'; b < 'c'; ++b) text += std::string("Mr. X") + a + b + " resigned. ";
  }
  EXPECT_EQ(parse_officer_changes(text).size(), 25u);
}

TEST(ParseOfficerChanges, TitlesInATextWithoutWhiteSpaceTakeLinearTime) {
  // Every "Mr." is followed by the rest of the text as one capitalised word;
  // without a change keyword nearby none of them is read as a name.
  std::string text = kGate;
  for (int i = 0; i < 100000; ++i) text += "Mr.A";
  EXPECT_TRUE(parse_officer_changes(text).empty());
}

TEST(ParseOfficerChanges, LongWindowSummaryIsCut) {
  std::string words;
  for (int i = 0; i < 40; ++i) words += "word\xC3\xA9 ";
  std::vector<OfficerChange> changes =
      parse_officer_changes(kGate + words + "Mr. Long resigned. " + words + words);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(text::char_count(changes[0].reason_summary), 241u);
  EXPECT_TRUE(changes[0].reason_summary.ends_with("\xE2\x80\xA6"));
}

TEST(ParseOfficerChanges, WindowEdgesStayOnCharacterBoundaries) {
  // Euro signs (three bytes) all around, so that both byte edges of the
  // window fall inside characters.
  std::string euros;
  for (int i = 0; i < 200; ++i) euros += "\xE2\x82\xAC";
  std::vector<OfficerChange> changes =
      parse_officer_changes(kGate + euros + "XMr. Ed Ng resigned " + euros);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_TRUE(text::is_valid_utf8(changes[0].reason_summary));
  EXPECT_TRUE(changes[0].reason_summary.starts_with("\xE2\x82\xAC"));
}

TEST(ParseOfficerChanges, WindowEndInsideACharacterMovesBack) {
  // The window ends 320 bytes after "Mr.", inside the euro sign.
  std::string text = kGate + "Mr. Ed Ng resigned ";
  for (int i = 0; i < 149; ++i) text += "\xC3\xA9";
  text += "x\xE2\x82\xAC";
  std::vector<OfficerChange> changes = parse_officer_changes(text);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_TRUE(changes[0].reason_summary.ends_with("x"));
}

struct DateCase {
  std::string text;
  std::optional<std::string> date;
};

TEST(FindMonthDate, TakesTheFirstMonthInCalendarOrder) {
  const DateCase cases[] = {
      {"September 30, 2024.", "September 30, 2024"},
      {"May 5, 2024. The", "May 5, 2024"},
      {"on December 31, 2023 and January 15, 2024", "January 15, 2024"},
      {"March 1, 1985", std::nullopt},
      {"March 1, 2100", std::nullopt},
      {"April 1 and then some 2024", std::nullopt},
      {"June 2024", "June 2024"},
      {"September 301, 2024 x", "September 301, 202"},
      {"no date here", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_month_date(c.text), c.date) << c.text;
  }
}

TEST(ParseOfficerChanges, RealEightKWithoutItemFiveOhTwo) {
  std::string html = testing_support::ReadFixture("sec/8k-1800flowers.html");
  EXPECT_TRUE(parse_officer_changes(html).empty());
}

}  // namespace
}  // namespace sec::parsers
