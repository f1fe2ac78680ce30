/*
 * Exercises parse_subsidiaries, which reads an exhibit of HTML or plain text and returns
 * Subsidiary records of name and jurisdiction. The cases fix how a line or table row splits into
 * the two fields, which headings, notes, footnote markers and ownership figures are dropped, and
 * how tags and stray brackets end or join lines. Results keep the first of names equal when
 * upper-cased and come out in byte order of name. PrintTo and IsSubsidiary let gMock print and
 * compare records, and table_of builds tables from a shorthand.
 */
#include "sec/parsers/exhibit21.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ranges>
#include <string>
#include <string_view>
#include <vector>

#include "support/fixtures.h"

namespace sec::parsers {

// Found by argument-dependent lookup, so it sits in the namespace of Subsidiary rather than the
// anonymous one.
void PrintTo(const Subsidiary& s, std::ostream* os) {
  *os << "{" << s.name << " | " << s.jurisdiction << "}";
}

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Compares only name and jurisdiction by exact bytes, so case and decoded references must match.
MATCHER_P2(IsSubsidiary, name, jurisdiction, "") {
  return arg.name == name && arg.jurisdiction == jurisdiction;
}

// A comma splits off the jurisdiction unless a company form such as Inc., Ltd., S.p.A. or L.L.C.,
// or nothing, follows it; otherwise a tab, then the last run of spaces, divides the line.
TEST(Exhibit21Test, LineSplits) {
  struct Case {
    std::string line;
    std::string name;
    std::string jurisdiction;
  } cases[] = {
      {"Acme Europe B.V., Netherlands", "Acme Europe B.V.", "Netherlands"},
      {"Acme Holdings, Inc.", "Acme Holdings, Inc.", ""},
      {"Acme Trading Co., Ltd.", "Acme Trading Co., Ltd.", ""},
      {"Acme Italia, S.p.A.", "Acme Italia, S.p.A.", ""},
      {"Acme Holdings, L.L.C.", "Acme Holdings, L.L.C.", ""},
      {"Acme GmbH\tGermany", "Acme GmbH", "Germany"},
      {"Acme Ltd     United Kingdom", "Acme Ltd", "United Kingdom"},
      // The tab decides; the value's white space is collapsed afterwards.
      {"Acme  Two\tIreland", "Acme Two", "Ireland"},
      {"Acme One  Acme Two   Texas", "Acme One Acme Two", "Texas"},  // the last run of spaces
      {"Acme Corp,", "Acme Corp,", ""},  // nothing after the comma
      {"Delaware Holdings LLC", "Delaware Holdings LLC", ""},
      {"Pageant Holdings LLC", "Pageant Holdings LLC", ""},   // "page" only inside a word
      {"Kansas Offshore LLC", "Kansas Offshore LLC", ""},     // "as of" only across words
      {"Tom &amp; Jerry LLC", "Tom & Jerry LLC", ""},
      // The value's references are decoded once the line is split; a '&'
      // that the line's own decoding gave is read again there.
      {"Tom&amp;nbsp;Jerry LLC", "Tom Jerry LLC", ""},
      {"O&#8217;Brien LLC", "O\u2019Brien LLC", ""},
      {"S.&#224; r.l., Russia&#47;Kazakhstan", "S.\u00E0 r.l.", "Russia/Kazakhstan"},
      {"JPMorgan Chase &#38; Co.&#8203;", "JPMorgan Chase & Co.", ""},
      {"Acme&nbsp;SA&#xA0;Lux, Luxembourg", "Acme SA Lux", "Luxembourg"},
  };
  // Lines of a plain-text exhibit: in HTML the tabs and runs of spaces would
  // be single spaces.
  for (const Case& c : cases) {
    EXPECT_THAT(parse_subsidiaries(c.line), ElementsAre(IsSubsidiary(c.name, c.jurisdiction)))
        << c.line;
  }
}

// Each line stands alone in a paragraph and none may give a record: bare jurisdictions in any
// casing, headings, a page number, a date, a short code, an all-lower-case name, a 301-letter run
// and the empty line.
TEST(Exhibit21Test, SkippedLines) {
  const std::vector<std::string> lines = {
      "Delaware",     "DELAWARE.",         "england and wales", "Subsidiaries of the Registrant",
      "EXHIBIT 21.1", "Page 2",            "Name of Subsidiary", "As of December 31",
      "AB 12",        "acme holdings llc", "Ab",                 std::string(301, 'A'),
      ""};
  for (const std::string& line : lines) {
    EXPECT_THAT(parse_subsidiaries("<p>" + line + "</p>"), IsEmpty()) << line;
  }
}

// Cells of a row form one entry: the first is the name, blank and numeric cells are passed over to
// reach the jurisdiction, and a comma inside a cell does not split it. The th header row is
// dropped.
TEST(Exhibit21Test, TableRowCellsStayTogether) {
  std::string doc =
      "<table><tr><th>Name</th><th>Jurisdiction of Organization</th></tr>"
      "<tr><td><div><span>Acme LLC</span></div></td><td>Delaware</td></tr>"
      "<tr><td>Beta Ltd</td><td>100</td><td>&#160;</td><td>Delaware, U.S.</td></tr>"
      "<tr><td>Gamma\n   Holdings Inc</td><td></td></tr>"  // a source line break inside a cell
      "<tr><td>Delta SA</td></tr>"
      "<tr><td>Ireland</td><td>Ireland</td></tr>"  // a name that is only a jurisdiction
      "<tr><td>Epsilon Co.</td><td>Delaware</td>"  // no row end before the table's end
      "</table><p>Zeta Inc, Ohio</p>";
  // Order is by name bytes, not document order: Gamma follows Epsilon though it comes earlier.
  EXPECT_THAT(parse_subsidiaries(doc),
              ElementsAre(IsSubsidiary("Acme LLC", "Delaware"),
                          IsSubsidiary("Beta Ltd", "Delaware, U.S."),
                          IsSubsidiary("Delta SA", ""), IsSubsidiary("Epsilon Co.", "Delaware"),
                          IsSubsidiary("Gamma Holdings Inc", ""),
                          IsSubsidiary("Zeta Inc", "Ohio")));
}

// Dropped: the exhibit heading, the header row with an empty first cell, rows led by (1) or *, and
// paragraphs under a Notes heading whose colon is a character or a reference. Markers after a
// name, with or without a space, are cut from the names kept.
TEST(Exhibit21Test, HeadingFootnoteAndNotesRowsAreNoSubsidiaries) {
  std::string doc =
      "<p>Exhibit 21</p><table>"
      "<tr><td></td><td>Percentage of Voting Securities Owned Directly or Indirectly by "
      "Registrant</td><td>State or Country of Organization</td></tr>"
      "<tr><td>Acme Holdings LLC (1)</td><td>100%</td><td>Delaware</td></tr>"
      "<tr><td>Beta Trading Corp.(2)</td><td>51%</td><td>Texas</td></tr>"
      "<tr><td>Gamma Fund II LP (1) (2)</td><td>100%</td><td>Cayman Islands</td></tr>"
      "<tr><td>(1)</td><td>Owned jointly with an unaffiliated company</td></tr>"
      "<tr><td>*</td><td>Inactive</td></tr>"
      "<tr><td>(2)</td><td></td><td>Formed in 2023 as Beta Holdings</td></tr>"
      "</table>"
      "<p>NOTES&#58;</p><p>(1)&#160;&#160;Owned 60% by Acme Holdings LLC.</p>"
      "<p>Notes:</p><p>**\tOwned through a trust</p>";
  EXPECT_THAT(parse_subsidiaries(doc),
              ElementsAre(IsSubsidiary("Acme Holdings LLC", "Delaware"),
                          IsSubsidiary("Beta Trading Corp.", "Texas"),
                          IsSubsidiary("Gamma Fund II LP", "Cayman Islands")));
}

// Each case is one two-cell row, dropped when a cell reads as a column heading; heading words
// inside a real name, or "Organized in 2019", keep it. A date before heading words still marks a
// heading, a date before an entity name does not.
TEST(Exhibit21Test, ColumnHeadingCells) {
  struct Case {
    std::string name;
    std::string jurisdiction;
    bool subsidiary;
  } cases[] = {
      {"Name", "Jurisdiction", false},
      {"Name of Entity", "Delaware", false},
      {"Subsidiaries", "State/Country of Incorporation", false},
      {"Acme LLC", "% Owned", false},
      {"Acme LLC", "Place of Organization or Domicile", false},
      {"Names of Companies Held by Other Entities", "Ohio", false},
      {"Other Holdings Inc", "Delaware", true},
      {"Name Brands LLC", "Ohio", true},
      {"State Street Holdings LLC", "Massachusetts", true},
      {"Acme LLC", "Organized in 2019", true},
      {"Organized Under The Laws Of", "Ohio", false},
      {"Acme LLC", "Organized under the laws of", false},
      {"December 31, 2025 Name", "Jurisdiction", false},
      {"December 31, 2025", "Delaware", false},
      {"December 31, 2025 Holdings LLC", "Delaware", true},
  };
  for (const Case& c : cases) {
    std::string row = "<table><tr><td>" + c.name + "</td><td>" + c.jurisdiction + "</td></tr>";
    if (c.subsidiary) {
      EXPECT_THAT(parse_subsidiaries(row), ElementsAre(IsSubsidiary(c.name, c.jurisdiction)))
          << row;
    } else {
      EXPECT_THAT(parse_subsidiaries(row), IsEmpty()) << row;
    }
  }
}

struct RowsCase {
  std::string rows;  // table rows, each cell between "|"
  std::vector<Subsidiary> subsidiaries;
};

// Splits on newlines into rows and on '|' into cells, with no escaping; "A|B", newline, "C" gives
// two rows of two and one cells.
std::string table_of(std::string_view rows) {
  std::string html = "<table>";
  for (auto row : std::views::split(rows, '\n')) {
    html += "<tr>";
    for (auto cell : std::views::split(std::string_view(row), '|')) {
      html += "<td>" + std::string(std::string_view(cell)) + "</td>";
    }
    html += "</tr>";
  }
  return html + "</table>";
}

// In the first case both jurisdiction cells are percentages, so both records get an empty
// jurisdiction. The prose row has thirteen words and is dropped; the next has twelve and stays. A
// bare 51, 50.5 % or 1,000 is an ownership figure, so Beta Ltd gets none and Gamma SA keeps
// Luxembourg.
TEST(Exhibit21Test, MarkersProseHeadingsAndOwnershipShares) {
  const RowsCase cases[] = {
      // Markers that tell two entities apart are kept by both.
      {"Acme LNG S (2)|30.5%\nAcme LNG S (3)|30%",
       {{"Acme LNG S (2)", ""}, {"Acme LNG S (3)", ""}}},
      {"Acme LLC (1)|Delaware\nAcme LLC|Ohio",
       {{"Acme LLC", "Ohio"}, {"Acme LLC (1)", "Delaware"}}},
      // A marker that tells nothing apart is dropped: the row repeated is one.
      {"Acme LLC (1)|Delaware\nACME LLC (1)|Ohio\nBeta Inc (2)|Texas",
       {{"Acme LLC", "Delaware"}, {"Beta Inc", "Texas"}}},
      // More than twelve words is prose.
      {"Also included in the list are certain subsidiaries that are not wholly owned|Ohio\n"
       "One Two Three Four Five Six Seven Eight Nine Ten Eleven Trust|Ohio",
       {{"One Two Three Four Five Six Seven Eight Nine Ten Eleven Trust", "Ohio"}}},
      // Headings: a date before column headings, the laws of organization.
      {"December 31, 2025 Name|Organized Under The Laws Of\nAcme LLC|Delaware",
       {{"Acme LLC", "Delaware"}}},
      // Ownership shares are no jurisdiction.
      {"Acme LLC|Delaware|100%\nBeta Ltd|51\nGamma SA|Luxembourg|50.5 %|1,000",
       {{"Acme LLC", "Delaware"}, {"Beta Ltd", ""}, {"Gamma SA", "Luxembourg"}}},
  };
  for (const RowsCase& c : cases) {
    std::vector<::testing::Matcher<const Subsidiary&>> expected;
    for (const Subsidiary& s : c.subsidiaries) {
      expected.push_back(IsSubsidiary(s.name, s.jurisdiction));
    }
    EXPECT_THAT(parse_subsidiaries(table_of(c.rows)), ElementsAreArray(expected)) << c.rows;
  }
}

// Trace of the Gamma case: dropping (3) leaves Gamma (1) (2) and Gamma (1) (4), still distinct;
// one more drop would give Gamma (1) twice, so both stop at two markers.
TEST(Exhibit21Test, MarkersDroppedOneAtATime) {
  // Markers go from the end one at a time; a row keeps the one whose
  // dropping would give it the name of a row written otherwise.
  const RowsCase cases[] = {
      {"Acme LNG S (2) (5)|30.5%\nAcme LNG S (3) (5)|30%",
       {{"Acme LNG S (2)", ""}, {"Acme LNG S (3)", ""}}},
      {"Acme LNG S (2)(5)|Ohio\nAcme LNG S (3)(5)|Ohio\nAcme LNG S (2)(5)|Texas",
       {{"Acme LNG S (2)", "Ohio"}, {"Acme LNG S (3)", "Ohio"}}},
      {"Gamma (1) (2) (3)\nGamma (1) (4) (3)", {{"Gamma (1) (2)", ""}, {"Gamma (1) (4)", ""}}},
      // A row without markers, or one that stops, keeps its name from the
      // rows that would drop to it.
      {"Beta LLC (1) (2)\nBeta LLC", {{"Beta LLC", ""}, {"Beta LLC (1)", ""}}},
      {"Beta LLC (1)\nBeta LLC (1) (2)\nBeta LLC",
       {{"Beta LLC", ""}, {"Beta LLC (1)", ""}, {"Beta LLC (1) (2)", ""}}},
      // Rows written alike are one row and drop all their markers.
      {"Delta Ltd (1) (5)|Ohio\nDELTA LTD (1) (5)|Texas", {{"Delta Ltd", "Ohio"}}},
  };
  for (const RowsCase& c : cases) {
    std::vector<::testing::Matcher<const Subsidiary&>> expected;
    for (const Subsidiary& s : c.subsidiaries) {
      expected.push_back(IsSubsidiary(s.name, s.jurisdiction));
    }
    EXPECT_THAT(parse_subsidiaries(table_of(c.rows)), ElementsAreArray(expected)) << c.rows;
  }
}

// Notes or Footnotes headings, with the colon as a character or a decimal or hex reference, are
// dropped, as are lines led by a marker. A marker before the comma is cut from the name, one after
// the jurisdiction stays; (123) and (Shanghai) are no markers.
TEST(Exhibit21Test, NotesHeadingsAndFootnoteMarkersOnLines) {
  struct Case {
    std::string line;
    std::vector<Subsidiary> subsidiaries;
  } cases[] = {
      {"NOTES&#58;", {}},
      {"Notes&#x3A;", {}},
      {"Notes&#058; ", {}},
      {"Footnotes:", {}},
      {"(12)  Dissolved in 2024", {}},
      {"*\tDormant", {}},
      {"Acme Holdings LLC (1), Delaware", {{"Acme Holdings LLC", "Delaware"}}},
      {"Acme Holdings LLC, Delaware (1)", {{"Acme Holdings LLC", "Delaware (1)"}}},
      {"Acme Holdings LLC (123)", {{"Acme Holdings LLC (123)", ""}}},  // no footnote marker
      {"Acme (Shanghai) Co. Ltd", {{"Acme (Shanghai) Co. Ltd", ""}}},
      {"Acme Notes&#59;", {{"Acme Notes;", ""}}},
  };
  for (const Case& c : cases) {
    std::vector<::testing::Matcher<const Subsidiary&>> expected;
    for (const Subsidiary& s : c.subsidiaries) {
      expected.push_back(IsSubsidiary(s.name, s.jurisdiction));
    }
    EXPECT_THAT(parse_subsidiaries("<p>" + c.line + "</p>"), ElementsAreArray(expected))
        << c.line;
  }
}

// A plain-text exhibit laid out in EDGAR's table markup reads line by line,
// as it does without the markup. Before, the TABLE tag made the document
// HTML, its lines ran into one and no row was left.
TEST(Exhibit21Test, PlainTextTableMarkupKeepsTheLines) {
  // Plain text wrapped in document-type tags and upper-case TABLE, CAPTION, S and C markup, with
  // columns aligned by spaces.
  const std::string exhibit =
      "<DOCUMENT>\n<TYPE>EX-21\n<TEXT>\n"
      "                         SUBSIDIARIES OF THE REGISTRANT\n\n"
      "<TABLE>\n"
      "<CAPTION>\n"
      "NAME                                   JURISDICTION OF INCORPORATION\n"
      "<S>                                    <C>\n"
      "Acme Widgets, Inc.                     Delaware\n"
      "Acme Holdings Limited                  United Kingdom\n"
      "Acme Canada Ltd.                       Ontario, Canada\n"
      "Acme GmbH                              Germany\n"
      "</TABLE>\n"
      "</TEXT>\n</DOCUMENT>\n";
  // Erases the first occurrence of each tag, TABLE and CAPTION with their line feed; each tag
  // occurs once here.
  std::string without_markup = exhibit;
  for (std::string_view tag : {"<TABLE>\n", "<CAPTION>\n", "<S>", "<C>", "</TABLE>\n"}) {
    without_markup.erase(without_markup.find(tag), tag.size());
  }
  auto four = ElementsAre(IsSubsidiary("Acme Canada Ltd.", "Ontario, Canada"),
                          IsSubsidiary("Acme GmbH", "Germany"),
                          IsSubsidiary("Acme Holdings Limited", "United Kingdom"),
                          IsSubsidiary("Acme Widgets, Inc.", "Delaware"));
  EXPECT_THAT(parse_subsidiaries(exhibit), four);
  EXPECT_THAT(parse_subsidiaries(without_markup), four);
}

// A table holding no row leaves the two texts on one line, split into name and jurisdiction.
TEST(Exhibit21Test, TableTagOutsideARowIsASpace) {
  EXPECT_THAT(parse_subsidiaries("<p>Acme Holdings LLC<table></table>Delaware</p>"),
              ElementsAre(IsSubsidiary("Acme Holdings LLC", "Delaware")));
  // Inside a row it still ends the row.
  EXPECT_THAT(parse_subsidiaries("<table><tr><td>Acme LLC</td><td>Ohio</td></table>Beta LLC"),
              ElementsAre(IsSubsidiary("Acme LLC", "Ohio"), IsSubsidiary("Beta LLC", "")));
}

// br in either form, li, the paragraph end and h2 each end a line, while span only separates
// words, giving Charlie Two LLC.
TEST(Exhibit21Test, TagsOutsideTablesEndLines) {
  // In HTML the source's line feed is a space, and a pre tag is one too.
  std::string doc = "Alpha LLC<BR/>Bravo LLC<br>Charlie<span>Two</span>LLC<li>Delta LLC"
                    "</p>Echo LLC\r\nFoxtrot LLC<pre>Golf LLC<h2>Hotel LLC</h2>India LLC";
  EXPECT_THAT(parse_subsidiaries(doc),
              ElementsAre(IsSubsidiary("Alpha LLC", ""), IsSubsidiary("Bravo LLC", ""),
                          IsSubsidiary("Charlie Two LLC", ""), IsSubsidiary("Delta LLC", ""),
                          IsSubsidiary("Echo LLC Foxtrot LLC Golf LLC", ""),
                          IsSubsidiary("Hotel LLC", ""), IsSubsidiary("India LLC", "")));
  // In plain text the line feeds end lines.
  EXPECT_THAT(parse_subsidiaries("Echo LLC\r\nFoxtrot LLC<pre>Golf LLC"),
              ElementsAre(IsSubsidiary("Echo LLC", ""), IsSubsidiary("Foxtrot LLC Golf LLC", "")));
}

// Text inside title, style and script gives no record.
TEST(Exhibit21Test, HeadAndScriptsAreNoText) {
  std::string doc = "<html><head><title>Document</title><style>P.Main{}</style></head><body>"
                    "<script>Var X = 1</script><p>Acme LLC</p></body></html>";
  EXPECT_THAT(parse_subsidiaries(doc), ElementsAre(IsSubsidiary("Acme LLC", "")));
  // A title that is never closed ends at the body.
  EXPECT_THAT(parse_subsidiaries("<title>Document<body><p>Acme LLC</p>"),
              ElementsAre(IsSubsidiary("Acme LLC", "")));
}

// A heading line ending in "of" joins the next non-blank line, so Parent Corp.* is read as
// heading; likewise "Jurisdiction of" joins "Incorporation".
TEST(Exhibit21Test, HeadingEndingInOfContinuesOnTheNextLine) {
  std::string doc = "<p>Subsidiaries of</p><p>&#160;</p><p>Parent Corp.*</p><p>Child LLC</p>";
  EXPECT_THAT(parse_subsidiaries(doc), ElementsAre(IsSubsidiary("Child LLC", "")));
  doc = "<p>Jurisdiction of</p><p>Incorporation</p><p>Child LLC, Delaware</p>";
  EXPECT_THAT(parse_subsidiaries(doc), ElementsAre(IsSubsidiary("Child LLC", "Delaware")));
}

// The Texas entry wins because it comes first; the sharp s upper-cases to SS, so STRASSE AG is a
// duplicate. Byte order puts beta GmbH last.
TEST(Exhibit21Test, FirstOfEachUpperCasedNameWinsAndOrderIsBytes) {
  std::string doc = "<p>Zeta Inc</p><p>beta GmbH</p><p>Alpha LLC, Texas</p><p>ALPHA LLC, Ohio</p>"
                    "<p>Stra\xC3\x9F" "e AG</p><p>STRASSE AG</p>";
  EXPECT_THAT(parse_subsidiaries(doc),
              ElementsAre(IsSubsidiary("Alpha LLC", "Texas"),
                          IsSubsidiary("Stra\xC3\x9F" "e AG", ""), IsSubsidiary("Zeta Inc", ""),
                          IsSubsidiary("beta GmbH", "")));
}

// Before any tag the last separator is a space, so the first > joins Alpha and Bravo; after the br
// it splits Charlie from Delta.
TEST(Exhibit21Test, StrayGreaterThanRepeatsTheLastSeparator) {
  EXPECT_THAT(parse_subsidiaries("Alpha LLC>Bravo LLC<br>Charlie LLC>Delta LLC"),
              ElementsAre(IsSubsidiary("Alpha LLC Bravo LLC", ""), IsSubsidiary("Charlie LLC", ""),
                          IsSubsidiary("Delta LLC", "")));
}

// pad takes seventeen values, 0 to 16, before each piece and inside the p tag, where spaces before
// > still close it. In "<span <br>" the br restarts the tag and ends the line, and the trailing <
// gives nothing.
TEST(Exhibit21Test, TagBracketsAnywhereInTheText) {
  // Tags and stray brackets at every offset, so that each falls at every
  // place of a multi-byte scan; a '<' inside a tag starts it afresh.
  for (size_t pad = 0; pad < 17; ++pad) {
    std::string lead(pad, ' ');
    std::string doc = lead + "Alpha LLC<br>" + lead + "Bravo LLC<span <br>Charlie LLC>Delta LLC" +
                      lead + "<p" + lead + ">Echo LLC, Ohio<";
    EXPECT_THAT(parse_subsidiaries(doc),
                ElementsAre(IsSubsidiary("Alpha LLC", ""), IsSubsidiary("Bravo LLC", ""),
                            IsSubsidiary("Charlie LLC", ""), IsSubsidiary("Delta LLC", ""),
                            IsSubsidiary("Echo LLC", "Ohio")))
        << pad;
  }
}

// The FF byte and the lone C3 each become the replacement character; the second paragraph then
// upper-cases to the first's name and is dropped.
TEST(Exhibit21Test, InvalidBytesBecomeReplacementCharacters) {
  EXPECT_THAT(parse_subsidiaries("<p>Acme \xFF LLC, Ohio\xC3</p><p>ACME \xEF\xBF\xBD LLC</p>"),
              ElementsAre(IsSubsidiary("Acme \xEF\xBF\xBD LLC", "Ohio\xEF\xBF\xBD")));
}

// In byte order the name with a lower-case initial comes last, and commas inside names such as
// Co., Ltd. do not split off a jurisdiction.
TEST(Exhibit21Test, AppleExhibit) {
  auto subsidiaries = parse_subsidiaries(testing_support::ReadFixture("sec/ex21-apple.html"));
  EXPECT_THAT(
      subsidiaries,
      ElementsAre(IsSubsidiary("Apple Asia LLC", "Delaware, U.S."),
                  IsSubsidiary("Apple Asia Limited", "Hong Kong"),
                  IsSubsidiary("Apple Canada Inc.", "Canada"),
                  IsSubsidiary("Apple Computer Trading (Shanghai) Co., Ltd.", "China"),
                  IsSubsidiary("Apple Distribution International Limited", "Ireland"),
                  IsSubsidiary("Apple India Private Limited", "India"),
                  IsSubsidiary("Apple Insurance Company, Inc.", "Arizona, U.S."),
                  IsSubsidiary("Apple Japan, Inc.", "Japan"),
                  IsSubsidiary("Apple Korea Limited", "South Korea"),
                  IsSubsidiary("Apple Operations International Limited", "Ireland"),
                  IsSubsidiary("Apple Operations Limited", "Ireland"),
                  IsSubsidiary("Apple Operations Mexico, S.A. de C.V.", "Mexico"),
                  IsSubsidiary("Apple Pty Limited", "Australia"),
                  IsSubsidiary("Apple Services Pte. Ltd.", "Singapore"),
                  IsSubsidiary("Apple South Asia (Thailand) Limited", "Thailand"),
                  IsSubsidiary("Apple South Asia Pte. Ltd.", "Singapore"),
                  IsSubsidiary("Apple Vietnam Limited Liability Company", "Vietnam"),
                  IsSubsidiary("Braeburn Capital, Inc.", "Nevada, U.S."),
                  IsSubsidiary("iTunes K.K.", "Japan")));
}

}  // namespace
}  // namespace sec::parsers
