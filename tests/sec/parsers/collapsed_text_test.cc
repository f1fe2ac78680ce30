/*
 * Tests that collapsed_lines and collapsed_text reduce HTML to the same whitespace-collapsed text,
 * with line feeds where block tags end. It also checks which tag interiors is_block_tag counts as
 * block tags.
 */
#include "sec/parsers/collapsed_text.h"

#include <gtest/gtest.h>

#include <string>

namespace sec::parsers {
namespace {

// Only these two entities are decoded in these tests; the same table is passed to both functions.
constexpr HtmlEntity kEntities[] = {{"&amp;", "&"}, {"&nbsp;", " "}};

TEST(CollapsedLines, LineFeedsWhereBlocksEnd) {
  struct Case {
    std::string html;
    std::string lines;
  } cases[] = {
      {"<p>Proposal 1</p>\n<p>Election of <b>Directors</b></p>",
       "Proposal 1\nElection of Directors"},
      {"<td>a</td><td>b</td>", "a\nb"},
      {"Jane Doe<br/>CEO &amp; Chair", "Jane Doe\nCEO & Chair"},
      {"<DIV>x</DIV>\n <span>y</span>  z", "x\ny z"},
      {"a <h6>b</h6> c", "a\nb\nc"},
      {"<p> </p><p>&nbsp;</p>", ""},
      {"a<header>b", "a b"},  // no block tag of ours
      {"a<tr", "a"},          // an unclosed tag drops the rest
  };
  for (const Case& c : cases) {
    std::string lines = collapsed_lines(c.html, kEntities);
    EXPECT_EQ(lines, c.lines) << c.html;
    // The same text as collapsed_text but for the separators.
    std::string text = collapsed_text(c.html, kEntities);
    // Equal length plus the per-byte check prove that the two outputs differ only where a line
    // feed takes the place of a space.
    ASSERT_EQ(lines.size(), text.size()) << c.html;
    for (size_t i = 0; i < text.size(); ++i) {
      if (lines[i] != text[i]) {
        EXPECT_TRUE(lines[i] == '\n' && text[i] == ' ') << c.html;
      }
    }
  }
}

TEST(IsBlockTag, NamesInAnyCase) {
  for (const char* inside : {"p", "/p", "P class=\"x\"", "br/", "BR", "td", "/TR", "h1", "li",
                             "table style=\"\"", "/div"}) {
    EXPECT_TRUE(is_block_tag(inside)) << inside;
  }
  // pre, header, h7 and tbody are outside the block set, and a comment that mentions p does not
  // count.
  for (const char* inside : {"", "/", "span", "pre", "header", "h7", "b", "!-- p --", "tbody"}) {
    EXPECT_FALSE(is_block_tag(inside)) << inside;
  }
}

}  // namespace
}  // namespace sec::parsers
