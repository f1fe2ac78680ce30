#include "sec/parsers/exhibit21.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.h"

namespace sec::parsers {

void PrintTo(const Subsidiary& s, std::ostream* os) {
  *os << "{" << s.name << " | " << s.jurisdiction << "}";
}

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

MATCHER_P2(IsSubsidiary, name, jurisdiction, "") {
  return arg.name == name && arg.jurisdiction == jurisdiction;
}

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
      {"Acme  Two\tIreland", "Acme  Two", "Ireland"},  // the tab decides
      {"Acme One  Acme Two   Texas", "Acme One  Acme Two", "Texas"},  // the last run of spaces
      {"Acme Corp,", "Acme Corp,", ""},  // nothing after the comma
      {"Delaware Holdings LLC", "Delaware Holdings LLC", ""},
      {"Pageant Holdings LLC", "Pageant Holdings LLC", ""},   // "page" only inside a word
      {"Kansas Offshore LLC", "Kansas Offshore LLC", ""},     // "as of" only across words
      {"Tom &amp; Jerry LLC", "Tom & Jerry LLC", ""},
      {"Tom&amp;nbsp;Jerry LLC", "Tom&nbsp;Jerry LLC", ""},  // a decoded '&' is not decoded again
      {"O&#8217;Brien LLC", "O&#8217;Brien LLC", ""},
      {"Acme&nbsp;SA&#xA0;Lux, Luxembourg", "Acme SA Lux", "Luxembourg"},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(parse_subsidiaries("<p>" + c.line + "</p>"),
                ElementsAre(IsSubsidiary(c.name, c.jurisdiction)))
        << c.line;
  }
}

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
  EXPECT_THAT(parse_subsidiaries(doc),
              ElementsAre(IsSubsidiary("Acme LLC", "Delaware"),
                          IsSubsidiary("Beta Ltd", "Delaware, U.S."),
                          IsSubsidiary("Delta SA", ""), IsSubsidiary("Epsilon Co.", "Delaware"),
                          IsSubsidiary("Gamma Holdings Inc", ""),
                          IsSubsidiary("Zeta Inc", "Ohio")));
}

TEST(Exhibit21Test, TagsOutsideTablesEndLines) {
  std::string doc = "Alpha LLC<BR/>Bravo LLC<br>Charlie<span>Two</span>LLC<li>Delta LLC"
                    "</p>Echo LLC\r\nFoxtrot LLC<pre>Golf LLC";
  EXPECT_THAT(parse_subsidiaries(doc),
              ElementsAre(IsSubsidiary("Alpha LLC", ""), IsSubsidiary("Bravo LLC", ""),
                          IsSubsidiary("Charlie Two LLC", ""), IsSubsidiary("Delta LLC", ""),
                          IsSubsidiary("Echo LLC", ""), IsSubsidiary("Foxtrot LLC Golf LLC", "")));
}

TEST(Exhibit21Test, HeadAndScriptsAreNoText) {
  std::string doc = "<html><head><title>Document</title><style>P.Main{}</style></head><body>"
                    "<script>Var X = 1</script><p>Acme LLC</p></body></html>";
  EXPECT_THAT(parse_subsidiaries(doc), ElementsAre(IsSubsidiary("Acme LLC", "")));
  // A title that is never closed ends at the body.
  EXPECT_THAT(parse_subsidiaries("<title>Document<body><p>Acme LLC</p>"),
              ElementsAre(IsSubsidiary("Acme LLC", "")));
}

TEST(Exhibit21Test, HeadingEndingInOfContinuesOnTheNextLine) {
  std::string doc = "<p>Subsidiaries of</p><p>&#160;</p><p>Parent Corp.*</p><p>Child LLC</p>";
  EXPECT_THAT(parse_subsidiaries(doc), ElementsAre(IsSubsidiary("Child LLC", "")));
  doc = "<p>Jurisdiction of</p><p>Incorporation</p><p>Child LLC, Delaware</p>";
  EXPECT_THAT(parse_subsidiaries(doc), ElementsAre(IsSubsidiary("Child LLC", "Delaware")));
}

TEST(Exhibit21Test, FirstOfEachUpperCasedNameWinsAndOrderIsBytes) {
  std::string doc = "<p>Zeta Inc</p><p>beta GmbH</p><p>Alpha LLC, Texas</p><p>ALPHA LLC, Ohio</p>"
                    "<p>Stra\xC3\x9F" "e AG</p><p>STRASSE AG</p>";
  EXPECT_THAT(parse_subsidiaries(doc),
              ElementsAre(IsSubsidiary("Alpha LLC", "Texas"),
                          IsSubsidiary("Stra\xC3\x9F" "e AG", ""), IsSubsidiary("Zeta Inc", ""),
                          IsSubsidiary("beta GmbH", "")));
}

TEST(Exhibit21Test, StrayGreaterThanRepeatsTheLastSeparator) {
  EXPECT_THAT(parse_subsidiaries("Alpha LLC>Bravo LLC<br>Charlie LLC>Delta LLC"),
              ElementsAre(IsSubsidiary("Alpha LLC Bravo LLC", ""), IsSubsidiary("Charlie LLC", ""),
                          IsSubsidiary("Delta LLC", "")));
}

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

TEST(Exhibit21Test, InvalidBytesBecomeReplacementCharacters) {
  EXPECT_THAT(parse_subsidiaries("<p>Acme \xFF LLC, Ohio\xC3</p><p>ACME \xEF\xBF\xBD LLC</p>"),
              ElementsAre(IsSubsidiary("Acme \xEF\xBF\xBD LLC", "Ohio\xEF\xBF\xBD")));
}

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
