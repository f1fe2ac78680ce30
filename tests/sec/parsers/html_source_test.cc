/*
 * Tests how the parsers tell HTML from plain-text filings and how they fold source white space.
 * is_html_document and is_line_end_tag are checked against lists of tags, and SourceSpace is
 * checked for its folding state as pre tags open and close. Then each parser family runs on
 * documents whose labels span source line feeds. A table of Reading records pairs each document
 * with a lambda that writes one parser's result as a string, so every family is compared against a
 * single expected text. The last tests wrap the fixture filings at 80 columns and require every
 * reading to stay byte for byte the same. They also check that EDGAR's table markup leaves a
 * plain-text 8-K reading line by line.
 */
#include "sec/parsers/html_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "sec/parsers/earnings_release.h"
#include "sec/parsers/eightk.h"
#include "sec/parsers/exhibit21.h"
#include "sec/parsers/html_text.h"
#include "sec/parsers/offering.h"
#include "sec/parsers/officer_change.h"
#include "sec/parsers/ownership_table.h"
#include "sec/parsers/proxy_governance.h"
#include "sec/parsers/related_party.h"
#include "sec/parsers/sc13d.h"
#include "sec/parsers/summary_compensation.h"
#include "support/fixtures.h"

namespace sec::parsers {
namespace {

// Each pair is a document and whether it counts as HTML. A tag name followed by more letters or a
// dash, as in <pa>, <tables> or <p-x>, does not count. An unclosed <br at the end of the input
// does count.
TEST(IsHtmlDocument, KnowsHtmlByItsTags) {
  const std::pair<std::string, bool> cases[] = {
      {"<html>", true},
      {"<BODY bgcolor=white>", true},
      {"text<p>more", true},
      {"</P>", true},
      {"<Div\nclass=x>", true},
      {"<FONT size=2>", true},
      {"<br/>", true},
      {"<br>", true},
      {"a<br", true},
      // A table is HTML with its rows or cells, in either order.
      {"<table><tr>", true},
      {"<TD>x</TD> ... </TABLE>", true},
      // The SEC's wrapper tags, its plain-text table markup and other tags
      // make no HTML.
      {"<DOCUMENT>\n<TYPE>10-K\n<TEXT>\n<PAGE>\nplain", false},
      {"<TABLE>\n<CAPTION>\nNAME\n<S>    <C>\nAcme<FN>\n</TABLE>\n<PAGE>", false},
      {"<table>", false},
      {"<pre>x</pre><b>y</b><td>z</td><tr><li><h1>", false},
      {"<pa> <bra> <tables> <fonts> <htmlx> <p-x>", false},
      {"a < p and b <", false},
      {"", false},
  };
  // The document is streamed into the failure message so that the failing case is named.
  for (const auto& [document, html] : cases) {
    EXPECT_EQ(is_html_document(document), html) << document;
  }
}

// A tag is given without its angle brackets, in any case and with attributes. p, div, br and its
// self-closing forms, tr, a closing td, li and h1 through h6 end a line. Longer names such as
// divx, h7, table, th, inline tags, an empty tag and a bare slash do not.
TEST(IsLineEndTag, BlockTagsOnly) {
  for (std::string_view tag : {"p", "/P", "p class=x", "div", "/DIV", "br", "br/", "BR /", "tr",
                               "/td", "li", "h1", "/H6"}) {
    EXPECT_TRUE(is_line_end_tag(tag)) << tag;
  }
  for (std::string_view tag : {"pre", "b", "span", "table", "th", "h7", "hr", "tbody", "divx", "",
                               "/"}) {
    EXPECT_FALSE(is_line_end_tag(tag)) << tag;
  }
}

// see_tag takes a tag's contents without the brackets. "PRE class=x" stops the folding and "/pre"
// starts it again, while "prefix" is no pre tag and leaves folding on.
TEST(SourceSpace, FoldsOutsidePre) {
  std::string out;
  SourceSpace html(true);
  // Space, tab, CR, LF and form feed between a and b fold into one space, and the trailing line
  // feed becomes a space too.
  html.append("a \t\r\n\f b  c d\n", &out);
  EXPECT_EQ(out, "a b c d ");
  html.see_tag("PRE class=x");
  EXPECT_FALSE(html.folds());
  out.clear();
  html.append("a\n  b", &out);
  EXPECT_EQ(out, "a\n  b");
  html.see_tag("/pre");
  EXPECT_TRUE(html.folds());
  html.see_tag("prefix");
  EXPECT_TRUE(html.folds());

  // A SourceSpace built with false never folds, even after a closing pre tag.
  SourceSpace plain(false);
  plain.see_tag("/pre");
  EXPECT_FALSE(plain.folds());
  out.clear();
  plain.append("a\n  b", &out);
  EXPECT_EQ(out, "a\n  b");
}

// What a parser reads from a document, written as one text.
struct Reading {
  // Names the case in the failure message.
  const char* what;
  std::string document;
  // Writes one parser's result for the document as a string; the lambdas below write a dash where
  // the parser gives nothing.
  std::function<std::string(std::string_view)> read;
  std::string expected;
};

// Writes each 8-K item as its code, a space, its description and a semicolon. A whole item list
// then compares as one string, and no items gives an empty string.
std::string items(std::string_view html) {
  std::string out;
  for (const EightKItem& item : parse_items(html)) {
    out += fmt::format("{} {};", item.item_code, item.description);
  }
  return out;
}

// An absent value prints as a dash. fmt prints a whole double without a fraction, so 250000.0 is
// written as 250000.
std::string number(std::optional<double> value) {
  return value ? fmt::format("{}", *value) : "-";
}

// White space in the source of an HTML document reads as one space in every
// family's text, at the ends of titles and in every phrase search; inside
// pre and in plain text the line feeds still end lines.
TEST(SourceWhiteSpace, IsOneSpaceInEveryFamily) {
  // Each document breaks a label or phrase with a source line feed, tab or run of spaces, and the
  // expected text holds it with single spaces. In the pre and plain-text cases the line feed still
  // ends the line, so the title stops at "Departure".
  const Reading readings[] = {
      {"8-K title", "<html><p><b>Item 5.02 Departure\nof Directors or Certain Officers; Election "
                    "of Directors.</b></p>",
       items, "5.02 Departure of Directors or Certain Officers; Election of Directors;"},
      {"8-K item word", "<div>ITEM\n  2.02\tResults of\r\nOperations</div>", items,
       "2.02 Results of Operations;"},
      {"8-K title in pre", "<html><pre>Item 5.02 Departure\nof Directors</pre>", items,
       "5.02 Departure;"},
      {"8-K in plain text", "<DOCUMENT>\n<TEXT>\nItem 5.02 Departure\nof Directors\n<PAGE>", items,
       "5.02 Departure;"},
      {"use of proceeds label",
       "<html><p>Prospectus</p><table><tr><td>Use\n    of proceeds</td><td>We intend to use the "
       "net proceeds for general corporate purposes.</td></tr></table>",
       [](std::string_view html) {
         auto use = parse_use_of_proceeds(html);
         return use ? use->narrative : "-";
       },
       "We intend to use the net proceeds for general corporate purposes."},
      {"we are offering",
       "<html><p>This prospectus relates to our offering. We\n    are offering 250,000 shares of "
       "common stock, for gross proceeds of $1.0 million.</p>",
       [](std::string_view html) {
         auto terms = parse_offering_terms(html);
         return terms ? number(terms->shares_offered) : "-";
       },
       "250000"},
      {"earnings labels",
       "<html><p>Total\n   revenue was $12.5 million and net\n   income was $1.5 million for the "
       "quarter.</p>",
       [](std::string_view html) {
         auto release = parse_earnings_release(html);
         return release ? number(release->revenue) + " " + number(release->net_income) : "-";
       },
       "12500000 1500000"},
      {"officer title",
       "<html><p>Item 5.02</p><p>Mr. John Smith resigned as Chief Financial\n   Officer.</p>",
       [](std::string_view html) {
         auto changes = parse_officer_changes(html);
         // The title must come back as one phrase even though its source breaks between
         // "Financial" and "Officer".
         return changes.empty() ? "-" : changes[0].person_name + ", " + changes[0].position_title;
       },
       "John Smith, Chief Financial Officer"},
      {"related-party sentences",
       "<html><p>Item 13. Certain Relationships</p><p>Mr. Lee, a director, was paid\n   $120,000 "
       "in 2021.</p><p>His spouse was paid $90,000 in 2022.</p>",
       [](std::string_view html) {
         std::string out;
         for (const RelatedPartyTxn& txn : parse_related_party(html)) {
           out += fmt::format("{} {};", number(txn.amount_usd), txn.year);
         }
         return out;
       },
       "120000 2021;90000 2022;"},
      {"13D/G name and amendment",
       "<html><p>(Amendment No.\n   3)</p><table><tr><td>NAMES OF REPORTING PERSONS</td>"
       "<td>Acme Capital\n   Management LLC</td></tr><tr><td>(4) SOURCE OF FUNDS</td>"
       "<td>WC</td></tr></table>",
       [](std::string_view html) {
         Schedule13Doc doc = parse_schedule13(html);
         // A missing amendment number is written as 0, so an unread number fails against the
         // expected 3.
         std::string out = fmt::format("{}:", doc.amendment_number.value_or(0));
         for (const ReportingPerson& p : doc.persons) {
           out += fmt::format("{} ({});", p.name, p.source_of_funds);
         }
         return out;
       },
       "3:Acme Capital Management LLC (WC);"},
      {"Exhibit 21 lines",
       "<html><p>Acme Holdings\n   LLC, Delaware</p><p>Beta\n   Corp</p><p>(1)\tDissolved in "
       "2024</p>",
       [](std::string_view html) {
         std::string out;
         for (const Subsidiary& s : parse_subsidiaries(html)) {
           out += fmt::format("{} | {};", s.name, s.jurisdiction);
         }
         return out;
       },
       "Acme Holdings LLC | Delaware;Beta Corp | ;"},
      {"ownership lines",
       "<html><p>Security\n   Ownership of Management</p><p>Richard Roe\n   1,234,567 5.2%</p>",
       [](std::string_view html) {
         std::string out;
         for (const OwnershipRow& row : parse_ownership_table(html)) {
           // The line number is written too, so a holder's wrapped source line that changed the
           // count would show here.
           out += fmt::format("{} {} line {};", row.holder_name, row.shares.value_or(0), row.line);
         }
         return out;
       },
       "Richard Roe 1234567 line 1;"},
      {"proxy proposals",
       "<html><p>Proposal\n   1: Election of\n   Directors.</p>",
       [](std::string_view html) {
         auto proposals = parse_proposals(html);
         return proposals.empty() ? "-" : proposals[0].description;
       },
       "Election of Directors"},
      {"table cells", "<table><tr><td>Jane\n   Doe</td></tr></table>",
       [](std::string_view html) { return table_rows(html).at(0).at(0); }, "Jane Doe"},
  };
  for (const Reading& r : readings) {
    EXPECT_EQ(r.read(r.document), r.expected) << r.what;
  }
}

// Collects the file names, not the paths, of the .html and .htm fixtures in the sec fixture
// directory, in whatever order the directory iterator gives them.
std::vector<std::string> html_fixtures() {
  std::vector<std::string> names;
  for (const auto& entry :
       std::filesystem::directory_iterator(testing_support::FixturePath("sec"))) {
    std::string ext = entry.path().extension().string();
    if (ext == ".html" || ext == ".htm") names.push_back(entry.path().filename().string());
  }
  return names;
}

// `html` with its source wrapped as at 80 columns: the first space outside a
// tag past the 80th byte of a line becomes a line feed.
std::string wrapped_at_80_columns(std::string html) {
  size_t column = 0;
  bool in_tag = false;
  for (char& c : html) {
    // column counts bytes since the last line feed, so the first byte of a line is column 1.
    column = c == '\n' ? 0 : column + 1;
    // The text between < and the next > is a tag, and a space inside it is never replaced, so tag
    // names and attributes are not split.
    if (c == '<') in_tag = true;
    if (c == '>') in_tag = false;
    // Only a space past column 80 becomes a line feed, and column restarts at 0. A line with no
    // space after column 80 stays long.
    if (!in_tag && c == ' ' && column > 80) {
      c = '\n';
      column = 0;
    }
  }
  return html;
}

// Every reading that a text routine gives, written as one text.
std::string every_reading(std::string_view html) {
  // Joins the converted text, the cleaned text, the 8-K items and each listed parser's fields with
  // separators. Any reading that changes under wrapping then changes this string.
  std::string out = html_to_text(html) + "\n" + clean_text(html) + "\n" + items(html);
  Schedule13Doc doc = parse_schedule13(html);
  out += fmt::format("\n{} {} {}", doc.purpose_text, doc.amendment_number.value_or(0),
                     doc.max_percent);
  for (const ReportingPerson& p : doc.persons) {
    out += fmt::format("\n{}|{}|{}|{}|{}|{}|{}", p.name, p.source_of_funds, p.citizenship,
                       p.type_of_reporting_person, p.sole_voting_power, p.aggregate_amount,
                       p.percent_of_class);
  }
  for (const OwnershipRow& row : parse_ownership_table(html)) {
    out += fmt::format("\n{}|{}|{}|{}", row.holder_name, row.shares.value_or(0), row.page,
                       row.line);
  }
  for (const Subsidiary& s : parse_subsidiaries(html)) {
    out += fmt::format("\n{}|{}", s.name, s.jurisdiction);
  }
  // table_rows gives each row's cells, joined here with a bar.
  for (const auto& row : table_rows(html)) out += fmt::format("\n{}", fmt::join(row, "|"));
  return out;
}

// A plain-text 8-K whose exhibit list stands in EDGAR's table markup.
const std::string kPlainEightK = R"(<DOCUMENT>
<TYPE>8-K
<TEXT>
                                    FORM 8-K

Item 5.02 Departure of Directors or Principal Officers; Election of
Directors; Appointment of Principal Officers.

     On March 3, 2004, Mr. Robert J. Stone informed the Board of Directors
that he will resign as Chief Financial Officer of the Company, effective
March 31, 2004.

     On March 4, 2004, the Board appointed Ms. Carol White as Controller,
effective April 1, 2004.

Item 9.01 Financial Statements and Exhibits.

<TABLE>
<CAPTION>
     Exhibit No.       Description
<S>                    <C>
     99.1              Press release dated March 4, 2004.
</TABLE>

<PAGE>
                                   SIGNATURE
</TEXT>
</DOCUMENT>
)";

// Writes each change as name, type, title and effective date, joined by bars and ended by a
// semicolon.
std::string officer_changes(std::string_view document) {
  std::string out;
  for (const OfficerChange& c : parse_officer_changes(document)) {
    out += fmt::format("{}|{}|{}|{};", c.person_name, c.change_type, c.position_title,
                       c.effective_date);
  }
  return out;
}

// EDGAR's plain-text table markup leaves a document plain text: its line
// feeds still end lines, as in the same document without the markup. Before,
// the TABLE tag made it HTML and folded its lines away.
TEST(SourceWhiteSpace, PlainTextTableMarkupKeepsTheLines) {
  std::string without_markup = kPlainEightK;
  // Erases the first occurrence of each markup tag, with its line feed where the tag has one, and
  // leaves every other line as written.
  for (std::string_view tag : {"<TABLE>\n", "<CAPTION>\n", "<S>", "<C>", "</TABLE>\n"}) {
    without_markup.erase(without_markup.find(tag), tag.size());
  }
  // The 5.02 title stops at "Election of" because its source line ends there. In plain text a line
  // feed still ends the line.
  EXPECT_EQ(items(kPlainEightK),
            "5.02 Departure of Directors or Principal Officers; Election of;"
            "9.01 Financial Statements and Exhibits;");
  EXPECT_EQ(officer_changes(kPlainEightK),
            "Robert J. Stone|resignation|Chief Financial Officer|March 31, 2004;"
            "Carol White|appointment|Controller|April 1, 2004;");
  // Removing the markup must change neither the items nor the officer changes.
  EXPECT_EQ(items(kPlainEightK), items(without_markup));
  EXPECT_EQ(officer_changes(kPlainEightK), officer_changes(without_markup));
}

// Many filings have their source wrapped at 80 columns: it reads as the
// same document. Before the white space was folded, the 8-K's title
// "Submission of Matters to a Vote of Security Holders" came back cut where
// its source line ended.
TEST(SourceWhiteSpace, RealFilingsWrappedAt80ColumnsReadTheSame) {
  std::vector<std::string> names = html_fixtures();
  // With no fixtures the loop would pass without checking anything, so an empty list fails
  // instead.
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    std::string html = testing_support::ReadFixture("sec/" + name);
    std::string wrapped = wrapped_at_80_columns(html);
    // A fixture with no space past column 80 would compare a document with itself, so the wrapping
    // must change each one.
    ASSERT_NE(wrapped, html) << name;
    std::string original = every_reading(html);
    std::string read = every_reading(wrapped);
    // The offset of the first differing byte; the failure message shows 80 bytes of the unwrapped
    // reading from there.
    size_t differs = std::ranges::mismatch(original, read).in1 - original.begin();
    EXPECT_TRUE(read == original) << name << " first differs at: " << original.substr(differs, 80);
  }
  // One 8-K fixture's 5.07 title must come back whole after wrapping, not cut where a source line
  // ends.
  std::string flowers = testing_support::ReadFixture("sec/8k-1800flowers.html");
  EXPECT_EQ(items(wrapped_at_80_columns(flowers)),
            "5.07 Submission of Matters to a Vote of Security Holders;");
}

}  // namespace
}  // namespace sec::parsers
