#include "sec/parsers/html_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "text/utf8.h"

namespace sec::parsers {
namespace {

struct ConversionCase {
  std::string html;
  std::string text;
};

TEST(HtmlToText, ConvertsAsWritten) {
  const ConversionCase cases[] = {
      // A block tag of an HTML document is a line feed.
      {"<p>Net&nbsp;income</p>", "\nNet income\n"},
      {"A&amp;B", "A&B"},
      {"it&#8217;s &#8216;x&#8217;", "it's 'x'"},
      {"a&#160;b", "a b"},
      {"&AMP; &amp", "&AMP; &amp"},
      {"&lt;b&gt; &quot; &#x2019;", "&lt;b&gt; &quot; &#x2019;"},
      {"&amp;nbsp;", "&nbsp;"},
      {"x > y", "x   y"},
      {"a < b and c > d", "a   d"},
      {"before <b unclosed", "before "},
      // The source's line feed between them is a space.
      {"<br>\n<br>", "\n \n"},
      {"<!-- note --><script>if (a < b) x();</script>", "  if (a  "},
      {"plain text\twith  spaces\n", "plain text\twith  spaces\n"},
      {"caf\xC3\xA9 <i>\xE2\x80\x94</i>", "caf\xC3\xA9  \xE2\x80\x94 "},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(html_to_text(c.html), c.text) << c.html;
  }
}

// White space in the source of an HTML document is one space, as a browser
// reads it, except inside pre; a plain-text filing keeps it as written.
TEST(HtmlToText, FoldsTheSourceWhiteSpaceOfHtml) {
  const ConversionCase cases[] = {
      {"<p><b>Item 5.02 Departure\nof Directors</b></p>", "\n Item 5.02 Departure of Directors \n"},
      {"<table><tr><td>Use\n    of proceeds</td></tr></table>", " \n\nUse of proceeds\n\n "},
      {"<p>We\n    are offering 250,000 shares</p>", "\nWe are offering 250,000 shares\n"},
      {"<p>a \t\r\n\f b  c</p>", "\na b c\n"},
      {"<div>a\r\nb</div>", "\na b\n"},
      // Tags and references are no white space of the source.
      {"<p>a \n<i>\n b</i></p>", "\na   b \n"},
      {"<p>a&nbsp;&nbsp; \n b</p>", "\na   b\n"},
      // Any case of the tags that make a document HTML.
      {"<FONT>a\n b</FONT>", " a b "},
      {"<BR/>a\n\nb", "\na b"},
      {"<TABLE ><TR>a  b", " \na b"},
      {"</Body>a  b", " a b"},
      {"<html>a\nb", " a b"},
      // Inside pre the white space and its line feeds stay.
      {"<p>a\n b</p><pre>x\n  y</pre>c\n d", "\na b\n x\n  y c d"},
      {"<p>a</p><PRE class=x>x\n y</PRE >z\n w", "\na\n x\n y z w"},
      {"<p>a</p><prefix>x\n y", "\na\n x y"},
      // Plain text, also inside the SEC's wrapper tags and table markup, stays
      // as written, its tags spaces.
      {"<DOCUMENT>\n<TYPE>8-K\n<TEXT>\nItem 5.02  Departure\n<PAGE>\nof",
       " \n 8-K\n \nItem 5.02  Departure\n \nof"},
      {"<TABLE>\n<S>  <C>\na  b\n</TABLE>", " \n    \na  b\n "},
      {"<pre>a\n b</pre>", " a\n b "},
      {"<tr><td>a\n b</td></tr>", "  a\n b  "},
      {"a <pa> b\n c", "a   b\n c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(html_to_text(c.html), c.text) << c.html;
  }
}

TEST(HtmlToText, PiecesConvertAsTheWhole) {
  std::string html = "<p>a\n b</p><pre>x\n  y</pre>\n<table><tr><td>c\n  d</td></tr></table>";
  // Cuts at tag boundaries, one inside the pre element.
  for (size_t cut : {size_t{0}, html.find("<pre>"), html.find("</pre>"), html.find("<table>")}) {
    SourceSpace space = SourceSpace::of(html);
    std::string text = html_to_text(std::string_view(html).substr(0, cut), space);
    text += html_to_text(std::string_view(html).substr(cut), space);
    EXPECT_EQ(text, html_to_text(html)) << cut;
  }
}

TEST(HtmlToText, ReplacesInvalidUtf8) {
  std::string text = html_to_text("a\xFF<b>\xC3</b>\xE2\x80");
  EXPECT_TRUE(text::is_valid_utf8(text));
  EXPECT_EQ(text, "a\xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD");
}

struct SectionCase {
  std::string text;
  std::string item;
  std::optional<std::string> section;
};

TEST(ItemSection, CutsTheFirstMatchingItem) {
  const SectionCase cases[] = {
      {"Item 13. Certain Relationships and Related Transactions, and Director Independence. "
       "Item 14. Principal Accountant Fees",
       "13", "Certain Relationships and Related Transactions, and Director Independence."},
      {"ITEM 4. Purpose of Transaction. The Reporting Person acquired the shares for "
       "investment.\nSIGNATURE\nAfter reasonable inquiry",
       "4", "Purpose of Transaction. The Reporting Person acquired the shares for investment."},
      // The first "ITEM " decides even after a signature line.
      {"Item 4: Purpose\nSIGNATURE\nsigned Item 5 x", "4", "Purpose\nSIGNATURE\nsigned"},
      // The signature line may start with the spaces that tags leave.
      {"ITEM 4. Purpose.\n \t SIGNATURE\nAfter", "4", "Purpose."},
      {"ITEM 4. Purpose. SIGNATURE of x", "4", "Purpose. SIGNATURE of x"},
      // The label is not delimited, and the first occurrence (a contents line) wins.
      {"Contents: Item 13 Relationships, Item 14 Fees. Item 13. Body", "13", "Relationships,"},
      {"ITEM 1A. Risk Factors", "1", "A. Risk Factors"},
      {"Item 13. -- : ;\n Item 14. Fees", "13", std::nullopt},
      {"Item 12. Something", "13", std::nullopt},
      {"item 7a. Market risk", "7a", std::nullopt},
      {"item 7A. Market risk", "7A", "Market risk"},
      {"Item 4\xE2\x80\x94\xC2\xA0\xC3\xA9tude", "4", "\xC3\xA9tude"},
      {"Item 4.", "4", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(item_section(c.text, c.item), c.section) << c.text;
  }
}

TEST(ItemSection, EndsAtTheSignatureBlockOfHtml) {
  std::string html = "<html><p>ITEM 4. Purpose of\n   the deal.</p>\n<p align=center>"
                     "<b>SIGNATURE</b></p><p>After reasonable inquiry</p>";
  EXPECT_EQ(item_section(html_to_text(html), "4"), "Purpose of the deal.");
}

TEST(ItemSection, WithoutAnEndTakesTwoThousandBytes) {
  std::string body(3000, 'x');
  EXPECT_EQ(item_section("ITEM 4 " + body, "4"), std::string(1999, 'x'));
  EXPECT_EQ(item_section("ITEM 4 short rest", "4"), "short rest");
}

struct ContentsCase {
  std::string text;
  std::vector<ByteRange> contents;
  std::optional<std::string> section;
};

TEST(ItemSection, SkipsContentsEntries) {
  const ContentsCase cases[] = {
      // Lines of a table of contents: leaders and a page after the item.
      {"ITEM 13 ........ 76\nITEM 14 ..... 80\nItem 13. Certain Relationships.\nItem 14. Fees",
       {}, "Certain Relationships."},
      {"Item 13 &#8212; 76\nItem 13 F-4\nItem 13. Body", {}, "Body"},
      {"Item 13 76", {}, std::nullopt},
      // A table of contents given as ranges of the text.
      {"Item 13. Certain Relationships 76 Item 14. Fees 80\nItem 13. Body", {{0, 50}}, "Body"},
      {"Item 13. Certain Relationships 76 Item 14. Fees 80\nItem 13. Body", {{1, 50}},
       "Certain Relationships 76"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(item_section(c.text, "13", c.contents), c.section) << c.text;
  }
}

TEST(HtmlText, GivesTheRangesOfTheTablesOfContents) {
  std::string html =
      "<p>Intro</p><table><tr><td>Item 13.</td><td>Relationships</td><td>76</td></tr>"
      "<tr><td>Item 14.</td><td>Fees</td><td>80</td></tr></table><p>Item 13. Body</p>";
  HtmlText document(html);
  EXPECT_EQ(document.text(), html_to_text(html));
  std::span<const ByteRange> contents = document.contents();
  ASSERT_EQ(contents.size(), 1u);
  std::string_view table = std::string_view(document.text())
                               .substr(contents[0].begin, contents[0].end - contents[0].begin);
  EXPECT_TRUE(table.starts_with(" ") && table.contains("Relationships") && table.contains("80"));
  EXPECT_EQ(item_section(document.text(), "13", contents), "Body");
  EXPECT_EQ(item_section(document, "13"), "Body");
  HtmlText plain("<p>Item 13. Body</p>");
  EXPECT_EQ(item_section(plain, "13"), "Body");
  EXPECT_TRUE(plain.contents().empty());
}

TEST(ItemSection, WindowEdgeInsideACharacterMovesBack) {
  // 1998 ASCII bytes after the needle, then a three-byte character that the
  // 2000-byte window would cut in two.
  std::string text = "ITEM 4 " + std::string(1997, 'y') + "\xE2\x82\xAC" + "tail";
  std::optional<std::string> section = item_section(text, "4");
  ASSERT_TRUE(section.has_value());
  EXPECT_EQ(*section, std::string(1997, 'y'));
}

}  // namespace
}  // namespace sec::parsers
