/*
 * Tests parse_officer_changes and find_month_date by parsing short texts, most of them prefixed
 * with an Item 5.02 gate, and checking the returned OfficerChange records field by field. Most
 * tests are tables of cases (NameCase, SentenceCase, DateCase) run in a loop, and each failure
 * message includes the input text so a failing row identifies itself. Records are compared by
 * index, so many cases also fix the order in which the parser emits records, not only their
 * contents. expect_records is the shared checker for the four-field tables.
 */
#include "sec/parsers/officer_change.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "text/utf8.h"
#include "support/fixtures.h"

namespace sec::parsers {
namespace {

// Prepended to most inputs, because without an Item 5.02 code the parser returns nothing. The line
// feed after the code reappears as a single space in reason_summary, as FillsTitleDateAndSummary
// expects, so one line feed does not end a sentence.
const std::string kGate = "Item 5.02\n";

// One row: the text after the gate and the name and type of the single record expected; when name
// is empty no record is expected and type is not checked.
struct NameCase {
  std::string text;
  std::string name;  // empty: no record
  std::string type;
};

TEST(ParseOfficerChanges, ReadsNamesAndChangeTypes) {
  // The rows require several behaviours. A name keeps at most three capitalised words. A
  // one-letter or lower-case word after the title gives no name. A possessive ending is stripped
  // in both its straight and its curly quote form. A sentence without a change keyword gives no
  // record. With appointed and resignation in one sentence, resignation wins. A period after a
  // name ends the sentence, but the periods in "J.R." and "Jr." do not, and the name drops only
  // the final period.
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
      {"The Board appointed Mr. Zhu. Then it adjourned.", "Zhu", "appointment"},
      {"The Board appointed Mr. J.R. Ewing Jr. today.", "J.R. Ewing Jr", "appointment"},
  };
  for (const auto& c : cases) {
    std::vector<OfficerChange> changes = parse_officer_changes(kGate + c.text);
    if (c.name.empty()) {
      EXPECT_TRUE(changes.empty()) << c.text;
      continue;
    }
    // ASSERT stops the whole test at the first row with the wrong count, so changes[0] is never
    // read from an empty or too-short result.
    ASSERT_EQ(changes.size(), 1u) << c.text;
    EXPECT_EQ(changes[0].person_name, c.name) << c.text;
    EXPECT_EQ(changes[0].change_type, c.type) << c.text;
  }
}

// The gate is found in any letter case, through tags and through character references or a
// non-breaking space standing for white space. It still needs at least one white space character
// and the exact digits "5.02". An escaped ampersand between the words does not count as white
// space.
TEST(ParseOfficerChanges, GateNeedsItemFiveOhTwo) {
  const std::string body = " Mr. John Smith resigned.";
  // Any letter case, and any kind and length of white space before the code.
  for (std::string gate : {"ITEM 5.02", "<b>item&nbsp;5.02</b>", "Item <b>5.02</b>",
                           "Item\n\t 5.02", "Item&#xa0;&#160;5.02", "ITEM\xC2\xA0" "5.02",
                           "Item&ensp;5.02"}) {
    // The body starts with a space so the gate's last word and "Mr." stay separate words.
    EXPECT_EQ(parse_officer_changes(gate + body).size(), 1u) << gate;
  }
  for (std::string gate : {"Item 5.2", "Item 5. 02", "Item5.02", "Items 5.02", "Item &amp; 5.02"}) {
    EXPECT_EQ(parse_officer_changes(gate + body).size(), 0u) << gate;
  }
}

// The expected title is the last title in "President and Chief Executive Officer", not the whole
// phrase. The date after "effective" wins over the earlier January date in the same sentence. In
// the summary, a closing tag leaves a space before the comma, and the gate line joins the sentence
// because it has no period.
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

// The parser decodes named and numeric references in every value: the accented letter is kept, the
// zero-width reference disappears, and the non-breaking space becomes a plain space.
// find_month_date, by contrast, returns references as written.
TEST(ParseOfficerChanges, DecodesReferencesInItsValues) {
  auto changes = parse_officer_changes(
      kGate + "Mr. Jos&eacute; Smith resigned as Treasurer&#8203;, effective March&#xa0;1, 2024.");
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].person_name, "Jos\u00E9 Smith");
  EXPECT_EQ(changes[0].effective_date, "March 1, 2024");
  EXPECT_EQ(changes[0].reason_summary,
            "Item 5.02 Mr. Jos\u00E9 Smith resigned as Treasurer, effective March 1, 2024.");
}

// "effective at once" has no date after it, so the first date anywhere in the sentence is taken
// instead.
TEST(ParseOfficerChanges, WithoutADateAfterEffectiveSearchesTheSentence) {
  std::vector<OfficerChange> changes = parse_officer_changes(
      kGate + "On December 31, 2023 Mr. Al Bo resigned as Vice President, effective at once.");
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].effective_date, "December 31, 2023");
  EXPECT_EQ(changes[0].position_title, "Vice President");
}

TEST(ParseOfficerChanges, OneRecordPerNameAndType) {
  // 600 spaces between mentions keep each sentence far from the next. The two resignations of Lee
  // merge into one record, while his appointment stays separate. Records follow the order of first
  // appearance.
  std::string filler(600, ' ');
  std::vector<OfficerChange> changes = parse_officer_changes(
      kGate + "Mr. Lee resigned." + filler + "Mr. Lee resigned again." + filler +
      "Mr. Lee was appointed.");
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].change_type, "resignation");
  EXPECT_EQ(changes[1].change_type, "appointment");
}

// Records come out grouped by courtesy title in the parser's own table order, Ms. before Mrs.
// before Dr., not in text order. "Dr. and" gives no name because a lower-case word follows the
// title, so Jones is read only through "Mrs.".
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
  // 26 letters times two endings give 52 distinct names such as "XAa", all resigning, so only the
  // cap limits the count.
  for (char a = 'A'; a <= 'Z'; ++a) {
    for (char b = 'a'; b < 'c'; ++b) text += std::string("Mr. X") + a + b + " resigned. ";
  }
  EXPECT_EQ(parse_officer_changes(text).size(), 25u);
}

// 100000 repetitions make a text of 400000 bytes. The test has no timing assertion, so quadratic
// scanning would show only as a slow or timed-out run.
TEST(ParseOfficerChanges, TitlesInATextWithoutWhiteSpaceTakeLinearTime) {
  // Every "Mr." is followed by the rest of the text as one capitalised word;
  // without a change keyword nearby none of them is read as a name.
  std::string text = kGate;
  for (int i = 0; i < 100000; ++i) text += "Mr.A";
  EXPECT_TRUE(parse_officer_changes(text).empty());
}

TEST(ParseOfficerChanges, LongWindowSummaryIsCut) {
  std::string words;
  // Each word ends in a multi-byte character, so a cut by bytes rather than characters would fail
  // either the count or the encoding.
  for (int i = 0; i < 40; ++i) words += "word\xC3\xA9 ";
  std::vector<OfficerChange> changes =
      parse_officer_changes(kGate + words + "Mr. Long resigned. " + words + words);
  ASSERT_EQ(changes.size(), 1u);
  // char_count counts characters, not bytes: 240 kept characters plus one appended end mark give
  // 241.
  EXPECT_EQ(text::char_count(changes[0].reason_summary), 241u);
  EXPECT_TRUE(changes[0].reason_summary.ends_with("\xE2\x80\xA6"));
}

TEST(ParseOfficerChanges, SummaryIsTheSentenceThatNamesThePerson) {
  // Euro signs (three bytes) fill the sentences before and after, and the
  // cut at 240 characters falls among them.
  std::string euros;
  for (int i = 0; i < 200; ++i) euros += "\xE2\x82\xAC";
  // "Nothing here. " ends a sentence, so the naming sentence starts with the euro run; the
  // sentence runs on to the period after the second run.
  std::vector<OfficerChange> changes = parse_officer_changes(
      kGate + "Nothing here. " + euros + " Mr. Ed Ng resigned " + euros + ". Next one.");
  ASSERT_EQ(changes.size(), 1u);
  // Valid UTF-8 shows the 240-character cut never splits a three-byte sequence.
  EXPECT_TRUE(text::is_valid_utf8(changes[0].reason_summary));
  EXPECT_TRUE(changes[0].reason_summary.starts_with("\xE2\x82\xAC"));
  EXPECT_EQ(text::char_count(changes[0].reason_summary), 241u);

  // When the naming sentence is short, the summary is that sentence alone, without its neighbours
  // or the gate text.
  changes = parse_officer_changes(kGate + "Before. Mr. Ed Ng resigned as Treasurer. After.");
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].reason_summary, "Mr. Ed Ng resigned as Treasurer.");
}

// One record as the table below expects it: name, type, title, date.
struct Expected {
  std::string name;
  std::string type;
  std::string title;
  std::string date;
};

// what labels failure messages; records lists the expected output in emission order, and an empty
// list means no record at all.
struct SentenceCase {
  std::string what;
  std::string text;  // after the gate
  std::vector<Expected> records;
};

// Checks name, type, title and date but not reason_summary. An ASSERT failure returns only from
// this helper, so the caller's loop goes on to the next case.
void expect_records(const std::string& document, const std::vector<Expected>& records,
                    const std::string& what) {
  std::vector<OfficerChange> changes = parse_officer_changes(document);
  ASSERT_EQ(changes.size(), records.size()) << what;
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(changes[i].person_name, records[i].name) << what << " #" << i;
    EXPECT_EQ(changes[i].change_type, records[i].type) << what << " #" << i;
    EXPECT_EQ(changes[i].position_title, records[i].title) << what << " #" << i;
    EXPECT_EQ(changes[i].effective_date, records[i].date) << what << " #" << i;
  }
}

// The expected records show that a heading naming "P. Ortiz" gives the record its fuller name even
// where the body says "Mr. Ortiz". "Class II director" is expected as the title "Director". A
// keyword only in a neighbouring sentence or heading gives nothing, and the same person can hold
// two records with different types. "Inc." before a lower-case word does not end a sentence. A
// dateless "in March 2001" is taken whole, while an impossible day such as 301 yields no date.
TEST(ParseOfficerChanges, ReadsEachNamingInItsOwnSentence) {
  // Block tags with a line feed between them, so that a block ends a
  // sentence whether the conversion keeps the source's line feeds or turns
  // block tags into line ends.
  const SentenceCase cases[] = {
      {"a departure heading, then an appointment heading",
       "<p><b>Departure of P. Ortiz as Chief Financial Officer</b></p>\n"
       "<p>On May 1, 2024, Mr. Ortiz informed the Company of his decision to step down as "
       "Chief Financial Officer, effective June 5, 2024 (the &#8220;Transition Date&#8221;). "
       "Mr. Ortiz will remain employed by the Company as a senior advisor through December 31, "
       "2024.</p>\n"
       "<p><b>Appointment of L. Chen as Chief Financial Officer</b></p>\n"
       "<p>On May 2, 2024, the Board appointed Mr. Chen as Chief Financial Officer, effective "
       "June 5, 2024. In the event of a termination of Mr. Chen&#8217;s employment without "
       "cause or his resignation for good reason, he will be entitled to severance.</p>",
       {{"P. Ortiz", "departure", "Chief Financial Officer", ""},
        {"L. Chen", "appointment", "Chief Financial Officer", ""}}},
      {"a written-out name counts, and a biography gives nothing",
       "<p>On May 30, 2024, the Board of Directors of the Company elected Anna K. Berg to serve "
       "as a Class II director, effective June 3, 2024. Ms. Berg, age 57, served as Special "
       "Assistant to the President from March 2001 through May 2006.</p>",
       {{"Anna K. Berg", "election", "Director", "June 3, 2024"}}},
      {"severance terms announce no resignation",
       "Mr. Chen was appointed Treasurer. In the event that Mr. Chen resigns, he will receive "
       "his salary. In case of a termination, Mr. Chen keeps his options. Mr. Chen would "
       "receive a bonus upon his retirement.",
       {{"Chen", "appointment", "Treasurer", ""}}},
      {"a keyword in the next sentence is not this one's",
       "Mr. Gray attended the meeting as Secretary. The Board accepted the resignation of a "
       "committee member.",
       {}},
      {"a keyword in the heading above is not this sentence's",
       "<p>Resignation of Director</p>\n<p>Mr. Gray will continue to serve as Treasurer</p>",
       {}},
      {"one person leaving a post and taking another keeps both",
       "Mr. Ortiz resigned as Chief Financial Officer, effective June 5, 2024. The Board "
       "appointed Mr. Ortiz as Chief Operating Officer, effective 7/1/2024.",
       {{"Ortiz", "resignation", "Chief Financial Officer", "June 5, 2024"},
        {"Ortiz", "appointment", "Chief Operating Officer", "7/1/2024"}}},
      {"initials, courtesy titles and a lower-case next word end no sentence",
       "Mr. John A. Smith resigned as President of Acme Holdings, Inc. effective March 1, 2024. "
       "Dr. Al Bo was named Controller.",
       {{"John A. Smith", "resignation", "President", "March 1, 2024"},
        {"Al Bo", "appointment", "Controller", ""}}},
      {"plain text wraps its lines; an empty line ends a paragraph",
       "Mr. Smith, our Chief Financial Officer, has\ninformed us that he resigns, effective\n"
       "June 5, 2024\n\nMr. Jones serves as Treasurer",
       {{"Smith", "resignation", "Chief Financial Officer", "June 5, 2024"}}},
      {"a date is whole or nothing",
       "Mr. Ng resigned as Director in March 2001 through some years. Ms. Wu retired as "
       "Treasurer effective September 301, 2024.",
       {{"Ng", "resignation", "Director", "March 2001"}, {"Wu", "retirement", "Treasurer", ""}}},
  };
  // Each row gets the gate so that only the sentence rules decide the outcome.
  for (const auto& c : cases) expect_records(kGate + c.text, c.records, c.what);
}

// Keywords must match whole words, or the words built on them that a row lists, such as
// "reelected" and "selected" for election. Mr. Yu is expected before Ms. Holt, which follows the
// courtesy-title order again.
TEST(ParseOfficerChanges, KeywordsAreNoPartsOfOtherWords) {
  const SentenceCase cases[] = {
      {"a department is no departure",
       "Mr. Ridge served as Secretary of the United States Department of Homeland Security "
       "from January 2003 through February 2005.",
       {}},
      {"an electric cooperative is no election",
       "Ms. Holt was Chief Financial Officer of Northern Plains Electric Cooperative.",
       {}},
      {"electronic and electrical neither",
       "Dr. Vance led the Electronic Systems and Electrical Products divisions as President.",
       {}},
      {"a departure beside a department still counts",
       "Mr. Ridge, head of the Department of Finance, will depart as Treasurer on May 1, 2024.",
       {{"Ridge", "departure", "Treasurer", "May 1, 2024"}}},
      {"elected, reelected and selected count as today",
       "Ms. Holt was reelected as Director. Mr. Yu was selected as Controller.",
       {{"Yu", "election", "Controller", ""}, {"Holt", "election", "Director", ""}}},
  };
  for (const auto& c : cases) expect_records(kGate + c.text, c.records, c.what);
}

// After "would", only the change verbs themselves (resign, retire, step down, be appointed) report
// an event; any other verb makes the sentence state terms. A condition such as "in the event of"
// cancels even a change verb. "terminated" and a termination of an agreement give a departure,
// with an empty title where the sentence names no post.
TEST(ParseOfficerChanges, TermsAndEventsInReportedSpeech) {
  const SentenceCase cases[] = {
      {"a termination states terms",
       "During Mr. Chen's employment and for twelve months following a termination of his "
       "employment for any reason, he will not compete with the Company.",
       {}},
      {"any termination states terms",
       "Upon any termination of employment, Mr. Chen will receive accrued salary.", {}},
      {"would resign reports a resignation",
       "On May 1, 2024, Ms. Ana Ruiz informed the Board that she would resign as Treasurer, "
       "effective June 30, 2024.",
       {{"Ana Ruiz", "resignation", "Treasurer", "June 30, 2024"}}},
      {"would retire, would step down",
       "Mr. Ng announced that he would retire as Controller. Ms. Wu said she would step down "
       "as Secretary.",
       {{"Ng", "retirement", "Controller", ""}, {"Wu", "departure", "Secretary", ""}}},
      {"would be appointed",
       "The Board announced that Dr. Al Bo would be appointed President.",
       {{"Al Bo", "appointment", "President", ""}}},
      {"would and any other word states terms",
       "Mr. Chen would receive a bonus upon his retirement. Mr. Lee would become Treasurer upon "
       "his appointment.",
       {}},
      {"would resign in the event of a sale gives none",
       "Mr. Chen would resign as Treasurer in the event of a sale of the Company.", {}},
      {"terminated and termination of an agreement count as today",
       "Mr. Chen's employment terminated effective May 1, 2024. The termination of the "
       "agreement with Ms. Wu was announced.",
       {{"Chen", "departure", "", "May 1, 2024"}, {"Wu", "departure", "", ""}}},
  };
  for (const auto& c : cases) expect_records(kGate + c.text, c.records, c.what);
}

// The written-out form with the most words for the same surname wins over the courtesy-title form.
// Title words and a capitalised keyword before the name are not taken into it. Two different first
// names for one surname leave only the surname. A bare surname adds nothing, and words in separate
// table cells are not joined into one name.
TEST(ParseOfficerChanges, NamesThePersonByTheFullestWrittenForm) {
  struct Case {
    std::string text;  // after the gate
    std::string name;  // of the one record
  };
  const Case cases[] = {
      {"Ms. Berg resigned. Anna K. Berg joined us in 2001. Anna Berg is 57.", "Anna K. Berg"},
      {"Ms. Berg resigned. Upon Anna Berg's arrival we met.", "Anna Berg"},
      {"Ms. Berg resigned. Our Chief Financial Officer Anna Berg met us.", "Anna Berg"},
      {"Ms. Berg resigned. Resigning Anna Berg met us.", "Anna Berg"},
      {"Mr. Ortiz resigned. P. Ortiz and Paul Ortiz are one.", "Paul Ortiz"},
      {"Mr. Ortiz resigned. Paul Ortiz and Maria Ortiz are two.", "Ortiz"},
      {"Mr. John Smith resigned. John A. Smith met Jane B. Smith.", "John A. Smith"},
      {"Mr. Jos&eacute; Ruiz resigned. Jos&eacute; M. Ruiz met us.", "Jos\u00E9 M. Ruiz"},
      {"Mr. Berg resigned. Berg met us, and so did Berg.", "Berg"},
      {"<p>Ms. Berg resigned.</p>\n<table><tr><td>Anna</td>\n<td>Berg</td></tr></table>",
       "Berg"},
  };
  for (const auto& c : cases) {
    std::vector<OfficerChange> changes = parse_officer_changes(kGate + c.text);
    ASSERT_EQ(changes.size(), 1u) << c.text;
    EXPECT_EQ(changes[0].person_name, c.name) << c.text;
  }
}

TEST(ParseOfficerChanges, WrittenOutNamesKeepTheCourtesyTitlesOrder) {
  // Ms. Wu's records come after Mr. Lee's although Ann Wu is named first;
  // one name in two sentences with one type gives the first sentence's record.
  std::vector<OfficerChange> changes = parse_officer_changes(
      kGate + "Ann Wu was appointed Treasurer. Mr. Lee resigned. Ms. Wu was appointed "
              "Secretary. Ms. Wu's compensation was set.");
  // The expected order shows written-out names sorting under the courtesy title of the record they
  // merge into, and compensation counting as a third, separate type.
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].person_name, "Lee");
  EXPECT_EQ(changes[1].person_name, "Ann Wu");
  EXPECT_EQ(changes[1].position_title, "Treasurer");
  EXPECT_EQ(changes[2].change_type, "compensation");
}

// An 8-K written as filers write them: cover page, the item with its
// sub-headings, exhibits and signature.
const std::string kEightK = R"(<html><body>
<div style="text-align:center"><font size="4"><b>UNITED STATES<br>SECURITIES AND EXCHANGE COMMISSION</b></font></div>
<div style="text-align:center"><b>FORM 8-K</b></div>
<div>Date of Report (Date of earliest event reported): May 1, 2024</div>
<table><tr><td>Delaware</td><td>001-12345</td><td>12-3456789</td></tr></table>
<p><b>Item&#160;5.02 Departure of Directors or Certain Officers; Election of Directors; Appointment of Certain Officers; Compensatory Arrangements of Certain Officers.</b></p>
<p><i>Departure of P. Ortiz as Chief Financial Officer</i></p>
<p>On May 1, 2024, Paul Ortiz informed Example Corp. (the &#8220;Company&#8221;) of his decision to step down as Chief Financial Officer of the Company, effective June 5, 2024 (the &#8220;Transition Date&#8221;). Mr. Ortiz will remain employed by the Company as a senior advisor through December 31, 2024 to ensure an orderly transition.</p>
<p><i>Appointment of L. Chen as Chief Financial Officer</i></p>
<p>On May 1, 2024, the Board of Directors of the Company (the &#8220;Board&#8221;) appointed Lin Chen, age 48, as Chief Financial Officer, effective as of the Transition Date. Mr. Chen has served as Vice President, Finance since March 2019.</p>
<p>In the event of a termination of Mr. Chen&#8217;s employment without cause or his resignation for good reason, he will be entitled to twelve months of base salary.</p>
<p><i>Election of Director</i></p>
<p>On May 30, 2024, the Board elected Anna K. Berg to serve as a Class II director, effective June 3, 2024. Ms. Berg, age 57, served as Special Assistant to the President from March 2001 through May 2006.</p>
<p><b>Item&#160;9.01 Financial Statements and Exhibits.</b></p>
<p>SIGNATURE</p>
<p>Pursuant to the requirements of the Securities Exchange Act of 1934, the registrant has duly caused this report to be signed.</p>
<p>By: /s/ Lin Chen, Chief Financial Officer</p>
</body></html>
)";

// Chen's date is May 1, 2024 because "effective as of the Transition Date" has no date, so the
// sentence's first date is used. The signature line naming Lin Chen with a title adds no record.
TEST(ParseOfficerChanges, EightKWithHeadingsAndSeveranceTerms) {
  // Before, windows of bytes around each name gave Ortiz an appointment as
  // well, Chen a resignation (from the severance terms), and Berg an
  // appointment as "President" on "March 2001 through".
  expect_records(kEightK,
                 {{"Paul Ortiz", "departure", "Chief Financial Officer", "June 5, 2024"},
                  {"Lin Chen", "appointment", "Chief Financial Officer", "May 1, 2024"},
                  {"Anna K. Berg", "election", "", "June 3, 2024"}},
                 "8-K");
}

// A nullopt date means find_month_date must find nothing.
struct DateCase {
  std::string text;
  std::optional<std::string> date;
};

// Month-name dates win over numeric ones, and among month names the earliest month of the year
// wins, not the earliest position. Years such as 1985 and 2100 are rejected. Days outside 1 to 31,
// years with more than four digits, and a missing comma between day and year all reject a match,
// though the space after the comma may be absent. The month must be a whole word. Numeric dates
// need a month up to 12, a day up to 31 and a four-digit year standing alone, and among them the
// first in the text wins.
TEST(FindMonthDate, TakesTheFirstMonthInCalendarOrder) {
  const DateCase cases[] = {
      {"September 30, 2024.", "September 30, 2024"},
      {"May 5, 2024. The", "May 5, 2024"},
      {"on December 31, 2023 and January 15, 2024", "January 15, 2024"},
      {"March 1, 1985", std::nullopt},
      {"March 1, 2100", std::nullopt},
      {"April 1 and then some 2024", std::nullopt},
      {"June 2024", "June 2024"},
      {"September 301, 2024 x", std::nullopt},
      {"effective June 5, 2024 (the Transition Date)", "June 5, 2024"},
      {"from March 2001 through May 2006", "March 2001"},
      {"the May meeting, effective May 3, 2024", "May 3, 2024"},
      {"Mayor 2024, DeMay 2024", std::nullopt},
      {"March&#xa0;1,&#160;2024", "March&#xa0;1,&#160;2024"},
      {"June 5,2024", "June 5,2024"},
      {"June 5 2024", std::nullopt},
      {"June 0, 2024 or June 32, 2024", std::nullopt},
      {"June 5, 20245", std::nullopt},
      {"on 6/5/2024.", "6/5/2024"},
      {"12/31/2023 and 1/2/2024", "12/31/2023"},
      {"1/2/2024 then March 3, 2024", "March 3, 2024"},
      {"13/5/2024 6/32/2024 6/5/24 16/5/2024 6/5/2024/7 106/5/2024", std::nullopt},
      {"no date here", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_month_date(c.text), c.date) << c.text;
  }
}

TEST(ParseOfficerChanges, RealEightKWithoutItemFiveOhTwo) {
  // A whole filing without the item code gives no records, because the gate rejects the entire
  // document before any name is read.
  std::string html = testing_support::ReadFixture("sec/8k-1800flowers.html");
  EXPECT_TRUE(parse_officer_changes(html).empty());
}

}  // namespace
}  // namespace sec::parsers
