#include "sec/parsers/eightk.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/fixtures.h"

namespace sec::parsers {
namespace {

using Items = std::vector<std::pair<std::string, std::string>>;

Items items_of(std::string_view html) {
  Items out;
  for (const EightKItem& item : parse_items(html)) {
    out.emplace_back(item.item_code, item.description);
  }
  return out;
}

struct Case {
  std::string html;
  Items items;
};

TEST(ParseItems, ReadsCodesAndTitles) {
  const Case cases[] = {
      {"Item 2.02 Results of Operations and Financial Condition.\n"
       "Item 9.01 Financial Statements and Exhibits.",
       {{"2.02", "Results of Operations and Financial Condition"},
        {"9.01", "Financial Statements and Exhibits"}}},
      {"<b>Item&nbsp;5.02</b>&nbsp;Departure of Directors", {{"5.02", "Departure of Directors"}}},
      {"Item&#160;8.01&#xa0;Other&#xA0;Events", {{"8.01", "Other Events"}}},
      // Entities are replaced after the tags are stripped.
      {"Item&nbsp;5.02&nb<b></b>sp;Departure of Directors", {{"5.02", "Departure of Directors"}}},
      {"Item<i>&#1</i>60;7.01 Regulation FD", {{"7.01", "Regulation FD"}}},
      {"Item&<b>amp;</b>nbsp;8.01 Other Events", {}},  // no other entity is decoded
      // The title's references are decoded once it is cut out.
      {"Item 8.01 Other Events &#8212; Acme&#8217;s &amp; Co&#8203;\n",
       {{"8.01", "Other Events \u2014 Acme\u2019s & Co"}}},
      {"Item 2.02. Results", {{"2.02", "Results"}}},
      {"Item 7.01 Regulation FD Disclosure   ", {{"7.01", "Regulation FD Disclosure"}}},
      {"Item 1.01 Entry into Agreement with Acme Inc. and others",
       {{"1.01", "Entry into Agreement with Acme Inc"}}},
      {"Item 9.01 Exhibits\nItem 2.02 Results\n",
       {{"2.02", "Results"}, {"9.01", "Exhibits"}}},
      // A table of contents and the body: the first occurrence with a title counts.
      {"Item 2.02 Results Summary\nItem 2.02 Results of Operations", {{"2.02", "Results Summary"}}},
      // A lower-case word after the code does not use the code up.
      {"see Item 2.02 above. Item 2.02 Results", {{"2.02", "Results"}}},
      {"Item 2.02 - Results", {}},
      {"Item 1.01 entry into an agreement", {}},
      {"Item 10.01 X", {}},
      {"Item 2.2 X", {}},
      {"item 2.02 Results", {}},
      {"Item 2.02", {}},
      {"Item ", {}},
      {"", {}},
      {"Item 8.01 Caf\xC3<b>\xA9</b>", {{"8.01", "Caf\xEF\xBF\xBD\xEF\xBF\xBD"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(items_of(c.html), c.items) << c.html;
  }
}

TEST(ParseItems, BoundariesTitlesAndSubItems) {
  const Case cases[] = {
      // The all-capital heading, and any run of white space before the code,
      // written as characters or as references.
      {"ITEM 2.02 RESULTS OF OPERATIONS", {{"2.02", "RESULTS OF OPERATIONS"}}},
      {"ITEM 2.02. Results", {{"2.02", "Results"}}},
      {"Item\t\t5.02  Departure", {{"5.02", "Departure"}}},
      {"Item\n 8.01\nOther Events", {{"8.01", "Other Events"}}},
      {"Item\xC2\xA0\xC2\xA0" "7.01 Regulation FD", {{"7.01", "Regulation FD"}}},
      {"Item&#8194;&ensp;&#x2003;9.01 Exhibits", {{"9.01", "Exhibits"}}},
      {"<td>Item</td><td>2.02</td> Results", {{"2.02", "Results"}}},
      // A sub-item letter after the code.
      {"ITEM 9.01(d). FINANCIAL STATEMENTS AND EXHIBITS",
       {{"9.01", "FINANCIAL STATEMENTS AND EXHIBITS"}}},
      {"Item 5.02(e) Compensatory Arrangements", {{"5.02", "Compensatory Arrangements"}}},
      {"Item 5.02 (e) Compensatory", {{"5.02", "Compensatory"}}},
      {"Item 5.02(ee) Compensatory", {}},
      // A title ends with its block; inline tags leave nothing.
      {"<p><b>Item 8.01 Other Events</b></p><p>Effective December 19, 2023 the board</p>",
       {{"8.01", "Other Events"}}},
      {"<div>Item 8.01 Other<span> Ev</span>ents<br>On May 1</div>", {{"8.01", "Other Events"}}},
      {"<h2>Item 7.01 Regulation FD</h2>Text", {{"7.01", "Regulation FD"}}},
      {"<li>Item 2.02 Results</li><li>Item 9.01 Exhibits</li>",
       {{"2.02", "Results"}, {"9.01", "Exhibits"}}},
      // Other casings and words stay no item.
      {"see item 5.02 of the report", {}},
      {"Items 2.02 Results", {}},
      {"ITEMS 2.02 Results", {}},
      {"Item5.02 Results", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(items_of(c.html), c.items) << c.html;
  }
}

TEST(ParseItems, RealEightK) {
  std::string html = testing_support::ReadFixture("sec/8k-1800flowers.html");
  EXPECT_EQ(items_of(html),
            (Items{{"5.07", "Submission of Matters to a Vote of Security Holders"}}));
}

}  // namespace
}  // namespace sec::parsers
