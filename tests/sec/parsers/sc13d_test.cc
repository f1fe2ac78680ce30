#include "sec/parsers/sc13d.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "text/utf8.h"
#include "support/fixtures.h"

namespace sec::parsers {
namespace {

// A Schedule 13D cover page as the SEC prints it: parenthesised row numbers
// before the printed labels.
const std::string kCoverPage =
    "(1) NAMES OF REPORTING PERSONS\n"
    "<p>Acme Capital&nbsp;&amp; Partners, L.P.</p>\n"
    "(2) CHECK THE APPROPRIATE BOX IF A MEMBER OF A GROUP (a) o (b) x\n"
    "(3) SEC USE ONLY\n"
    "(4) SOURCE OF FUNDS (See Instructions): WC, OO\n"
    "(5) CHECK BOX IF DISCLOSURE OF LEGAL PROCEEDINGS IS REQUIRED PURSUANT TO ITEMS 2(d) OR 2(e)\n"
    "(6) CITIZENSHIP OR PLACE OF ORGANIZATION Delaware\r\n"
    "(7) SOLE VOTING POWER 1,234,567\n"
    "(8) SHARED VOTING POWER -0-\n"
    "(9) SOLE DISPOSITIVE POWER 1,234,567 shares\n"
    "(10) SHARED DISPOSITIVE POWER\n"
    "(11) AGGREGATE AMOUNT BENEFICIALLY OWNED BY EACH REPORTING PERSON 99\n"
    "(12) CHECK BOX IF THE AGGREGATE AMOUNT IN ROW (11) EXCLUDES CERTAIN SHARES\n"
    "(13) PERCENT OF CLASS REPRESENTED BY AMOUNT IN ROW (11) 6.4%\n"
    "(14) TYPE OF REPORTING PERSON: PN\n";

TEST(ParseSchedule13, ReadsACoverPage) {
  Schedule13Doc doc = parse_schedule13(kCoverPage);
  ASSERT_EQ(doc.persons.size(), 1u);
  const ReportingPerson& p = doc.persons[0];
  // The tag stripper decodes "&nbsp;" and "&amp;".
  EXPECT_EQ(p.name, "Acme Capital & Partners, L.P.");
  // The note after a label belongs to the label.
  EXPECT_EQ(p.source_of_funds, "WC, OO");
  EXPECT_EQ(p.citizenship, "Delaware");
  EXPECT_EQ(p.sole_voting_power, 1234567u);
  EXPECT_EQ(p.shared_voting_power, 0u);
  EXPECT_EQ(p.sole_dispositive_power, 1234567u);
  // An empty row does not read the next row's number.
  EXPECT_EQ(p.shared_dispositive_power, 0u);
  EXPECT_EQ(p.aggregate_amount, 99u);
  EXPECT_EQ(p.percent_of_class, 6.4);
  EXPECT_EQ(p.type_of_reporting_person, "PN");
  EXPECT_EQ(doc.max_percent, 6.4);
  EXPECT_EQ(doc.amendment_number, std::nullopt);
  EXPECT_EQ(doc.purpose_text, "");
}

// The rows of one person, for comparison.
struct Rows {
  std::string source_of_funds, citizenship, type;
  uint64_t sole_voting = 0, shared_voting = 0, sole_dispositive = 0, shared_dispositive = 0,
           aggregate = 0;
  double percent = 0;

  bool operator==(const Rows&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rows& r) {
  return os << "{" << r.source_of_funds << " | " << r.citizenship << " | " << r.type << " | "
            << r.sole_voting << " " << r.shared_voting << " " << r.sole_dispositive << " "
            << r.shared_dispositive << " " << r.aggregate << " " << r.percent << "}";
}

Rows rows_of(const ReportingPerson& p) {
  return {p.source_of_funds,      p.citizenship,           p.type_of_reporting_person,
          p.sole_voting_power,    p.shared_voting_power,   p.sole_dispositive_power,
          p.shared_dispositive_power, p.aggregate_amount,  p.percent_of_class};
}

// A cover page after its heading and the name "Alpha Fund LP", and the rows
// it gives.
struct PageCase {
  std::string page;
  Rows rows;
};

void expect_rows(std::span<const PageCase> cases) {
  for (const PageCase& c : cases) {
    Schedule13Doc doc = parse_schedule13("1 NAMES OF REPORTING PERSONS\nAlpha Fund LP\n" + c.page);
    ASSERT_EQ(doc.persons.size(), 1u) << c.page;
    EXPECT_EQ(doc.persons[0].name, "Alpha Fund LP") << c.page;
    EXPECT_EQ(rows_of(doc.persons[0]), c.rows) << c.page;
  }
}

TEST(ParseSchedule13, CoverRowsByLabelThenByMarker) {
  const PageCase cases[] = {
      // A 13G the SEC's way: rows numbered without parentheses, labels broken
      // across lines, empty rows followed by the next row's number.
      {"2 CHECK THE APPROPRIATE BOX IF A MEMBER OF A GROUP\n(a) o\n(b) o\n3 SEC USE ONLY\n"
       "4 CITIZENSHIP OR PLACE OF\n ORGANIZATION Cayman Islands\nNUMBER OF\nSHARES\n"
       "BENEFICIALLY\nOWNED BY\nEACH\nREPORTING\nPERSON WITH\n5 SOLE VOTING POWER\n"
       "6 SHARED VOTING POWER 1,000\n7 SOLE DISPOSITIVE POWER -0-\n8 SHARED DISPOSITIVE\n"
       "POWER 1,000\n9 AGGREGATE AMOUNT BENEFICIALLY OWNED BY EACH REPORTING\nPERSON 1,000\n"
       "10 CHECK BOX IF THE AGGREGATE AMOUNT IN ROW (9) EXCLUDES CERTAIN SHARES o\n"
       "11 PERCENT OF CLASS REPRESENTED BY AMOUNT IN ROW (9)\n5.2%\n"
       "12 TYPE OF REPORTING\nPERSON PN\n",
       {"", "Cayman Islands", "PN", 0, 1000, 0, 1000, 1000, 5.2}},
      // Rows numbered "5." and labels in another letter case, white space of
      // every kind between their words.
      {"5. Sole&nbsp; Voting\n  Power\n6. Shared Voting Power: 300\n"
       "Type of Reporting Person (see  instructions)  IA\n",
       {"", "", "IA", 0, 300, 0, 0, 0, 0}},
      // A 13D without labels: the parenthesised markers, each value ending at
      // a later row's marker.
      {"(2) (a) o\n(4) OO\n(6) Nevada\n(7) 500\n(8)\n(9) 500\n(10)\n(11) 500\n(12)\n"
       "(13) 7.1%\n(14) CO\n",
       {"OO", "Nevada", "CO", 500, 0, 500, 0, 500, 7.1}},
      // A row without its label is read by its marker.
      {"(7) 250\n(8) SHARED VOTING POWER 125\n(13) PERCENT OF CLASS REPRESENTED BY AMOUNT IN "
       "ROW (11) 3%\n",
       {"", "", "", 250, 125, 0, 0, 0, 3}},
      // A label with nothing after it on its line has its text on the lines
      // below; the row number after a value is not part of it.
      {"(6) CITIZENSHIP OR PLACE OF ORGANIZATION\nUnited States\n(7) SOLE VOTING POWER 5,000\n"
       "8 SHARED VOTING POWER",
       {"", "United States", "", 5000, 0, 0, 0, 0, 0}},
      // Rows without numbers: a value is taken for the next row's number
      // only when it is that number.
      {"SOLE VOTING POWER 10 SHARED VOTING POWER 20 SOLE DISPOSITIVE POWER (8)\n",
       {"", "", "", 10, 20, 8, 0, 0, 0}},
      {"SOLE VOTING POWER 6 SHARED VOTING POWER 6\n", {"", "", "", 0, 6, 0, 0, 0, 0}},
      // A reference to a row is no row marker.
      {"(12) CHECK BOX IF THE AGGREGATE AMOUNT IN ROW (11) EXCLUDES CERTAIN SHARES\n"
       "(13) 4.5%\n",
       {"", "", "", 0, 0, 0, 0, 0, 4.5}},
  };
  expect_rows(cases);
}

TEST(ParseSchedule13, DecodesReferencesInItsTexts) {
  Schedule13Doc doc = parse_schedule13(
      "NAMES OF REPORTING PERSONS\nJPMorgan Chase &#38; Co.&#8203;\n"
      "(6) CITIZENSHIP OR PLACE OF ORGANIZATION S.&#224; r.l.&#47;Lux\n"
      "(14) TYPE OF REPORTING PERSON &#8203;BK\n"
      "Item 4. Purpose of Transaction&#8212;the Reporting Person&#8217;s   investment.\n"
      "Item 5. Interest");
  ASSERT_EQ(doc.persons.size(), 1u);
  EXPECT_EQ(doc.persons[0].name, "JPMorgan Chase & Co.");
  EXPECT_EQ(doc.persons[0].citizenship, "S.\u00E0 r.l./Lux");
  EXPECT_EQ(doc.persons[0].type_of_reporting_person, "BK");
  EXPECT_EQ(doc.purpose_text,
            "Purpose of Transaction\u2014the Reporting Person\u2019s investment.");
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

TEST(ParseSchedule13, TextRowsRunToTheNextRowOrBlankLine) {
  const PageCase cases[] = {
      // A cell that wraps its value over two lines.
      {"4 CITIZENSHIP OR PLACE OF ORGANIZATION  United\n      States   \n \nNUMBER OF SHARES\n"
       "5 SOLE VOTING POWER 7",
       {"", "United States", "", 7, 0, 0, 0, 0, 0}},
      // The value on a line below its label.
      {"(4) SOURCE OF FUNDS\n  \n   WC\n(5) CHECK BOX\n(6) CITIZENSHIP OR PLACE OF ORGANIZATION\n"
       "\n  Delaware\n\n(7) SOLE VOTING POWER 9",
       {"WC", "Delaware", "", 9, 0, 0, 0, 0, 0}},
      // A blank line ends a value before what follows it.
      {"CITIZENSHIP OR PLACE OF ORGANIZATION Cayman\n Islands\n&#160;\n* see note\n"
       "SOLE VOTING POWER 3",
       {"", "Cayman Islands", "", 3, 0, 0, 0, 0, 0}},
      // A value ends at the next row's marker as at its label.
      {"(6) CITIZENSHIP OR PLACE OF ORGANIZATION Nevada (7) 500",
       {"", "Nevada", "", 500, 0, 0, 0, 0, 0}},
      // The marker of a row without its label stops at the next label.
      {"(4) CITIZENSHIP OR PLACE OF ORGANIZATION Delaware\n(5) SOLE VOTING POWER 8",
       {"", "Delaware", "", 8, 0, 0, 0, 0, 0}},
      {"(4)\n(6) Texas\n(14)\nIN\n", {"", "Texas", "IN", 0, 0, 0, 0, 0, 0}},
      // The last row, which no label follows, is its first line with text.
      {"(14) TYPE OF REPORTING PERSON\n\nIN\nItem 1. Security and Issuer\n",
       {"", "", "IN", 0, 0, 0, 0, 0, 0}},
      {"12 TYPE OF REPORTING PERSON CO\nItem 1(a). Name of Issuer",
       {"", "", "CO", 0, 0, 0, 0, 0, 0}},
  };
  expect_rows(cases);
}

TEST(ParseSchedule13, TextRowCutAtItsLimitEndsInNoSpace) {
  const std::string x119(119, 'x');
  const PageCase cases[] = {
      {"(6) CITIZENSHIP OR PLACE OF ORGANIZATION " + x119 + " Islands\n(7) SOLE VOTING POWER 9",
       {"", x119, "", 9, 0, 0, 0, 0, 0}},
      {"(14) TYPE OF REPORTING PERSON " + x119 + "&#160;&#160;IN\nItem 1.",
       {"", "", x119, 0, 0, 0, 0, 0, 0}},
  };
  expect_rows(cases);
  EXPECT_EQ(text_after("(6) " + x119 + " y", "(6)"), x119);
}

TEST(ParseSchedule13, ScheduleThirteenGHasNoSourceOfFundsNorPurpose) {
  const std::string body =
      "NAMES OF REPORTING PERSONS\nAlpha Fund LP\n(4) SOURCE OF FUNDS WC\n"
      "(14) TYPE OF REPORTING PERSON PN\n\nItem 4. Ownership (a) Amount beneficially owned: 7\n"
      "Item 5.";
  struct Case {
    std::string heading;
    std::string form_type;
    bool schedule_13g;
  } cases[] = {
      {"", "SC 13G", true},
      {"", "SC 13G/A", true},
      {"", "SCHEDULE 13G", true},
      {"SCHEDULE 13G\n", "SC 13D", false},
      {"", "SC 13D/A", false},
      {"SCHEDULE&nbsp;13G\n", "", true},
      {"SCHEDULE 13D (previously filed on SCHEDULE 13G)\n", "", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    Schedule13Doc doc = parse_schedule13(c.heading + body, c.form_type);
    ASSERT_EQ(doc.persons.size(), 1u);
    EXPECT_EQ(doc.persons[0].source_of_funds, c.schedule_13g ? "" : "WC")
        << c.heading << c.form_type;
    EXPECT_EQ(doc.purpose_text, c.schedule_13g ? "" : "Ownership (a) Amount beneficially owned: 7")
        << c.heading << c.form_type;
    EXPECT_EQ(doc.persons[0].type_of_reporting_person, "PN");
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
  // The rows are numbered "1", "2" ... without parentheses and found by their
  // printed labels; every power and amount reads "-0-", every percent 0.0%.
  ASSERT_EQ(doc.persons.size(), 4u);
  const char* names[] = {"ICS Opportunities, Ltd.", "Millennium Management LLC",
                         "Millennium Group Management LLC", "Israel A. Englander"};
  const char* types[] = {"CO", "OO", "OO", "IN"};
  // The last cell wraps "United" and, on the next line, "States".
  const char* citizenships[] = {"Cayman Islands", "Delaware", "Delaware", "United States"};
  for (size_t i = 0; i < 4; ++i) {
    const ReportingPerson& p = doc.persons[i];
    EXPECT_EQ(p.name, names[i]);
    EXPECT_EQ(rows_of(p), (Rows{"", citizenships[i], types[i], 0, 0, 0, 0, 0, 0})) << i;
  }
  EXPECT_EQ(doc.amendment_number, std::nullopt);
  EXPECT_EQ(doc.max_percent, 5);
  // Its "SCHEDULE 13G" heading tells a Schedule 13G, whose item 4 is the
  // ownership, not a purpose.
  EXPECT_EQ(doc.purpose_text, "");
  EXPECT_EQ(parse_schedule13(testing_support::ReadFixture("sec/sc13g.html"), "SC 13G").purpose_text,
            "");
}

}  // namespace
}  // namespace sec::parsers
