#include "sec/parsers/sc13d.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "text/utf8.h"
#include "support/fixtures.h"

namespace sec::parsers {
namespace {

const std::string kCoverPage =
    "(1) NAMES OF REPORTING PERSONS\n"
    "<p>Acme Capital&nbsp;&amp; Partners, L.P.</p>\n"
    "(2) CHECK THE APPROPRIATE BOX (a) o (b) x\n"
    "(3) SEC USE ONLY\n"
    "(4) SOURCE OF FUNDS: WC, OO\n"
    "(5) CHECK BOX\n"
    "(6) CITIZENSHIP OR PLACE OF ORGANIZATION\r\n"
    "(7) SOLE VOTING POWER 1,234,567\n"
    "(8) SHARED VOTING POWER -0-\n"
    "(9) SOLE DISPOSITIVE POWER 1,234,567 shares\n"
    "(10) SHARED DISPOSITIVE POWER none\n"
    "(11) AGGREGATE AMOUNT 99\n"
    "(13) PERCENT OF CLASS REPRESENTED BY AMOUNT IN ROW (11) 6.4%\n"
    "(14) TYPE OF REPORTING PERSON: PN\n";

TEST(ParseSchedule13, ReadsACoverPage) {
  Schedule13Doc doc = parse_schedule13(kCoverPage);
  ASSERT_EQ(doc.persons.size(), 1u);
  const ReportingPerson& p = doc.persons[0];
  // The tag stripper decodes "&nbsp;" and "&amp;".
  EXPECT_EQ(p.name, "Acme Capital & Partners, L.P.");
  EXPECT_EQ(p.source_of_funds, "SOURCE OF FUNDS: WC, OO");
  // The rest of that line is only "ORGANIZATION".
  EXPECT_EQ(p.citizenship, "CITIZENSHIP OR PLACE OF ORGANIZATION");
  EXPECT_EQ(p.sole_voting_power, 1234567u);
  EXPECT_EQ(p.shared_voting_power, 0u);
  EXPECT_EQ(p.sole_dispositive_power, 1234567u);
  // Row (10) has no number of its own: the 120 characters after its marker
  // reach the "11" of the next row's marker.
  EXPECT_EQ(p.shared_dispositive_power, 11u);
  EXPECT_EQ(p.aggregate_amount, 99u);
  EXPECT_EQ(p.percent_of_class, 6.4);
  EXPECT_EQ(p.type_of_reporting_person, "TYPE OF REPORTING PERSON: PN");
  EXPECT_EQ(doc.max_percent, 6.4);
  EXPECT_EQ(doc.amendment_number, std::nullopt);
  EXPECT_EQ(doc.purpose_text, "");
}

TEST(ParseSchedule13, BlocksEndAtTheNextHeading) {
  Schedule13Doc doc = parse_schedule13(
      "NAMES OF REPORTING PERSONS First Fund LP\n(7) 10\n"
      "Names of Reporting Persons\nSecond Fund LP\n(7) 20\n"
      "1. NAME OF REPORTING PERSON\nS\n(7) 30\n"
      "(1) NAME OF REPORTING PERSON: Third Holder\n(2)\n(7) 40\n");
  ASSERT_EQ(doc.persons.size(), 3u);
  EXPECT_EQ(doc.persons[0].name, "First Fund LP");
  EXPECT_EQ(doc.persons[0].sole_voting_power, 10u);
  // The plural "S" of the heading is not read as the name's first letter.
  EXPECT_EQ(doc.persons[1].name, "Second Fund LP");
  EXPECT_EQ(doc.persons[1].sole_voting_power, 20u);
  EXPECT_EQ(doc.persons[2].name, "Third Holder");
  EXPECT_EQ(doc.persons[2].sole_voting_power, 40u);
}

TEST(ParseSchedule13, SingularHeadingMatchesThePluralOneOnTheNextLine) {
  Schedule13Doc doc = parse_schedule13("(1) NAMES OF REPORTING PERSONS\nJane Q. Public\n(2) x");
  ASSERT_EQ(doc.persons.size(), 1u);
  EXPECT_EQ(doc.persons[0].name, "Jane Q. Public");
}

TEST(ParseSchedule13, BlockIsAtMostSixThousandBytes) {
  std::string text = "NAMES OF REPORTING PERSONS Lone Holder\n(2)\n" + std::string(6000, ' ') +
                     "(11) 500\n";
  Schedule13Doc doc = parse_schedule13(text);
  ASSERT_EQ(doc.persons.size(), 1u);
  EXPECT_EQ(doc.persons[0].aggregate_amount, 0u);
}

TEST(ParseSchedule13, NameRegionWithoutRowMarkersIsTwoHundredBytes) {
  Schedule13Doc doc =
      parse_schedule13("NAMES OF REPORTING PERSONS" + std::string(199, ' ') + "\xC3\xA9tienne");
  EXPECT_TRUE(doc.persons.empty());
  doc = parse_schedule13("NAMES OF REPORTING PERSONS" + std::string(190, ' ') + "Ab Cd");
  ASSERT_EQ(doc.persons.size(), 1u);
  EXPECT_EQ(doc.persons[0].name, "Ab Cd");
}

TEST(NumberAfter, ReadsTheFirstNumberAfterTheMarker) {
  EXPECT_EQ(number_after("(7) SOLE VOTING POWER 1,234,567", "(7)"), 1234567u);
  EXPECT_EQ(number_after("(8) SHARED VOTING POWER -0-", "(8)"), 0u);
  EXPECT_EQ(number_after("(10)" + std::string(120, ' ') + "5", "(10)"), 0u);
  EXPECT_EQ(number_after("(10)" + std::string(119, ' ') + "5", "(10)"), 5u);
  EXPECT_EQ(number_after("(11) 99999999999999999999999", "(11)"), 0u);
  EXPECT_EQ(number_after("no marker 12", "(7)"), 0u);
}

TEST(TextAfter, ReadsTheRestOfTheLine) {
  EXPECT_EQ(text_after("(4) -- WC\nnext", "(4)"), "WC");
  EXPECT_EQ(text_after("(6) \xC3\x89tats-Unis \r\nx", "(6)"), "\xC3\x89tats-Unis");
  EXPECT_EQ(text_after("(6) ...\n", "(6)"), "");
  EXPECT_EQ(text_after("nothing", "(6)"), "");
  EXPECT_EQ(text::char_count(text_after("(14) " + std::string(130, 'x'), "(14)")), 120u);
}

struct PercentCase {
  std::string row;
  double percent;
};

TEST(ParseSchedule13, PercentOfClass) {
  const PercentCase cases[] = {
      {"(13) PERCENT OF CLASS REPRESENTED BY AMOUNT IN ROW (11) 6.4%", 6.4},
      {"(13) 6.4 %", 0},
      {"(13) 1.2.3%", 0},
      {"(13) 250%", 250},
      {"(13)" + std::string(117, ' ') + "7.5%", 0},
      {"(13)" + std::string(114, ' ') + "7.5%", 7.5},
  };
  for (const auto& c : cases) {
    Schedule13Doc doc = parse_schedule13("NAMES OF REPORTING PERSONS Holder\n" + c.row);
    ASSERT_EQ(doc.persons.size(), 1u) << c.row;
    EXPECT_EQ(doc.persons[0].percent_of_class, c.percent) << c.row;
  }
}

TEST(ParseSchedule13, LargestPercentage) {
  EXPECT_EQ(parse_schedule13("5.1% and 250% and 0.05% and 4 %").max_percent, 5.1);
  EXPECT_EQ(parse_schedule13("100% 0.1%").max_percent, 100);
  EXPECT_EQ(parse_schedule13("<td width=\"100%\">3%</td> 1..2%").max_percent, 3);
  EXPECT_EQ(parse_schedule13("no percentages").max_percent, 0);
}

struct AmendmentCase {
  std::string text;
  std::optional<uint32_t> number;
};

TEST(ParseSchedule13, AmendmentNumber) {
  const AmendmentCase cases[] = {
      {"(Amendment No. 3)", 3},
      {"AMENDMENT NO. 12)", 12},
      {"Amendment No.: #7", 7},
      {"Amendment No. <b>4</b>", 4},
      {"(Amendment No.        )* filed 123456789 times", std::nullopt},
      {"Amendment No.\n5", std::nullopt},
      {"Amendment No." + std::string(18, ' ') + "5", 5},  // the 20th character
      {"Amendment No." + std::string(19, ' ') + "5", std::nullopt},  // the 21st
      {"Amendment Notice 5", std::nullopt},
      {"Amendment No. 4294967295", 4294967295u},
      {"Amendment No. 4294967296", std::nullopt},
      {"Amendment No. 2 and Amendment No. 3", 2},
      {"no amendment", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_schedule13(c.text).amendment_number, c.number) << c.text;
  }
}

TEST(ParseSchedule13, PurposeIsItemFour) {
  std::string purpose(1200, 'p');
  Schedule13Doc doc = parse_schedule13("Item 4. Purpose of Transaction " + purpose + "\nItem 5.");
  EXPECT_EQ(text::char_count(doc.purpose_text), 1001u);
  EXPECT_TRUE(doc.purpose_text.ends_with("\xE2\x80\xA6"));
  EXPECT_EQ(parse_schedule13("Item 4. Investment.\nSIGNATURE").purpose_text, "Investment.");
}

TEST(ParseSchedule13, RealSchedule13G) {
  Schedule13Doc doc = parse_schedule13(testing_support::ReadFixture("sec/sc13g.html"));
  // The cover rows are numbered "1", "2" ... without parentheses, so the
  // parenthesised markers find only the "(9)" of row 10's "IN ROW (9) ..."
  // text, followed by row 11's number.
  ASSERT_EQ(doc.persons.size(), 4u);
  const char* names[] = {"ICS Opportunities, Ltd.", "Millennium Management LLC",
                         "Millennium Group Management LLC", "Israel A. Englander"};
  for (size_t i = 0; i < 4; ++i) {
    const ReportingPerson& p = doc.persons[i];
    EXPECT_EQ(p.name, names[i]);
    EXPECT_EQ(p.sole_voting_power, 0u);
    EXPECT_EQ(p.sole_dispositive_power, 11u);
    EXPECT_EQ(p.aggregate_amount, 0u);
    EXPECT_EQ(p.percent_of_class, 0);
    EXPECT_EQ(p.source_of_funds, "");
    EXPECT_EQ(p.type_of_reporting_person, "");
  }
  EXPECT_EQ(doc.persons[0].citizenship, "");
  EXPECT_EQ(doc.amendment_number, std::nullopt);
  EXPECT_EQ(doc.max_percent, 5);
  EXPECT_TRUE(text::is_valid_utf8(doc.purpose_text));
}

}  // namespace
}  // namespace sec::parsers
