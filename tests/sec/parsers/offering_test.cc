/*
 * Tests the offering-document parsers: the dollar and label helpers, parse_offering_terms,
 * parse_underwriters, parse_use_of_proceeds, parse_selling_holders and the cell-level share
 * readers. Most cases build a small HTML prospectus and check one field. expect_terms and
 * holder_table add the share count or heading that a record needs, so each case reaches the field
 * under test. The later tests check that every search passes over table-of-contents entries. They
 * also run all the rules over a dividend reinvestment plan prospectus fixture, where most of them
 * find nothing.
 */
#include "sec/parsers/offering.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sec/parsers/html_text.h"
#include "sec/parsers/label_amount.h"
#include "text/ascii_case.h"
#include "text/utf8.h"
#include "support/fixtures.h"

namespace sec::parsers {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The number after the first $ may follow a space and use thousands commas. A million or billion
// word in any case, even after a no-break space, scales it. A second decimal point ends the
// number, so $1.2.3 reads as 1.2, and a $ with no digits after it gives nothing.
TEST(ScaledDollarAmountTest, Cases) {
  struct Case {
    std::string text;
    std::optional<double> amount;
  } cases[] = {
      {"$15.00 per share", 15},
      {"approximately $86.3 million", 86300000},
      {"$2 BILLION", 2e9},
      {"$1.2.3", 1.2},
      {"$ 1,000,000", 1000000},
      {"$1.5\xC2\xA0million", 1500000},
      {"$5 and then a million", 5},  // "million" beyond 12 characters
      {"no dollar", std::nullopt},
      {"$ per share", std::nullopt},
      {"$.", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(scaled_dollar_amount(c.text), c.amount) << c.text;
}

TEST(AmountAfterLabelTest, WithinTheLabelWindow) {
  // The 120 spaces put the $5 beyond the window searched after "gross proceeds", so only net
  // proceeds gives an amount. A label that is absent gives nothing.
  std::string text = "Net proceeds of $12 million; gross proceeds " + std::string(120, ' ') + "$5";
  std::string lowered = text::ascii_lowercase(text);
  EXPECT_EQ(amount_after_label(text, lowered, "net proceeds"), 12e6);
  EXPECT_EQ(amount_after_label(text, lowered, "gross proceeds"), std::nullopt);
  EXPECT_EQ(amount_after_label(text, lowered, "offering price"), std::nullopt);

  // Within the label's table row, and never an amount that is no figure.
  const std::string html = "<table><tr><td>Net proceeds</td><td>-</td></tr>"
                           "<tr><td>Gross proceeds</td><td>up to $9</td></tr></table>";
  text = html_to_text(html);
  lowered = text::ascii_lowercase(text);
  std::vector<ByteRange> rows = table_rows_in_text(html, text);
  // Neither label gives an amount. The net proceeds row holds only a dash, and the next $ after
  // it, "up to $9", is a threshold and no figure.
  EXPECT_EQ(amount_after_label(text, lowered, "net proceeds"), std::nullopt);
  EXPECT_EQ(amount_after_label(text, lowered, "gross proceeds"), std::nullopt);
  text = "Net proceeds - $5";
  lowered = text::ascii_lowercase(text);
  // A $5 after a dash still reads as 5 when rows are given.
  EXPECT_EQ(amount_after_label(text, lowered, "net proceeds", rows), 5);
}

TEST(OfferingTermsTest, Fields) {
  // The first per-share amount is the price, and gross and net come from their labels scaled by
  // "million". The type is ipo even though the text also says "from time to time".
  auto terms = parse_offering_terms(
      "<p>PROSPECTUS</p><p>We are offering 5,000,000 shares of our common stock in our initial "
      "public offering, from time to time.</p><p>The price is $15.00 per share.</p>"
      "<p>We expect gross proceeds of approximately $86.3 million and net proceeds of $80 "
      "million.</p>");
  ASSERT_TRUE(terms);
  EXPECT_EQ(terms->shares_offered, 5000000);
  EXPECT_EQ(terms->price_per_share, 15);
  EXPECT_EQ(terms->gross_proceeds, 86300000);
  EXPECT_EQ(terms->net_proceeds, 80000000);
  EXPECT_EQ(terms->offering_type, "ipo");
}

// 500 gives no share count while 1,000 and 2,000 with a no-break space do. An amount followed by
// "per share" ($9) wins over the offering price label. Without one, the amount after "offering
// price" ($14.50) is the price.
TEST(OfferingTermsTest, ShareCountsAndPrices) {
  struct Case {
    std::string body;
    std::optional<double> shares;
    std::optional<double> price;
  } cases[] = {
      {"we are offering 500 shares; net proceeds $1", std::nullopt, std::nullopt},
      {"we are offering shares of common stock; net proceeds $1", std::nullopt, std::nullopt},
      {"we are offering 1,000 shares", 1000, std::nullopt},
      {"we are offering 2,000\xC2\xA0 shares", 2000, std::nullopt},
      {"we are offering 3,000 shares. The initial offering price is $14.50 and it is paid per "
       "share in cash.",
       3000, 14.5},
      {"we are offering 3,000 shares at $9 per share; the offering price is $14.50", 3000, 9},
  };
  for (const Case& c : cases) {
    // The leading "prospectus" paragraph lets each case make a record.
    auto terms = parse_offering_terms("<p>prospectus</p><p>" + c.body + "</p>");
    ASSERT_TRUE(terms) << c.body;
    EXPECT_EQ(terms->shares_offered, c.shares) << c.body;
    EXPECT_EQ(terms->price_per_share, c.price) << c.body;
  }
}

// initial public offering gives ipo even with "from time to time". "from time to time" or "shelf"
// alone gives shelf, selling stockholders or securityholders in any case gives secondary, and
// anything else gives an empty type.
TEST(OfferingTermsTest, TypesAndGate) {
  struct Case {
    std::string body;
    std::string type;
  } cases[] = {
      {"an initial public offering sold from time to time", "ipo"},
      {"sold from time to time", "shelf"},
      {"a shelf takedown", "shelf"},
      {"the selling stockholders named below", "secondary"},
      {"the Selling Securityholders", "secondary"},
      {"an offering", ""},
  };
  for (const Case& c : cases) {
    auto terms =
        parse_offering_terms("<p>Registration Statement</p><p>" + c.body + "; net proceeds $5</p>");
    ASSERT_TRUE(terms) << c.body;
    EXPECT_EQ(terms->offering_type, c.type) << c.body;
  }
  // Without a prospectus or registration statement heading, even a share count makes no record.
  EXPECT_FALSE(parse_offering_terms("<p>we are offering 5,000,000 shares</p>"));
  // A price and a type alone make no record.
  EXPECT_FALSE(
      parse_offering_terms("<p>prospectus for an initial public offering at $15 per share</p>"));
}

// The expected price and proceeds, nullopt where the rules must find none.
struct TermsCase {
  std::string body;
  std::optional<double> price;
  std::optional<double> gross;
  std::optional<double> net;
};

// Each body goes into a prospectus with a share count, so that every case
// makes a record.
void expect_terms(const TermsCase& c) {
  auto terms =
      parse_offering_terms("<p>Prospectus. We are offering 1,000,000 shares.</p>" + c.body);
  ASSERT_TRUE(terms) << c.body;
  EXPECT_EQ(terms->price_per_share, c.price) << c.body;
  EXPECT_EQ(terms->gross_proceeds, c.gross) << c.body;
  EXPECT_EQ(terms->net_proceeds, c.net) << c.body;
}

TEST(OfferingTermsTest, TableValueStaysInItsRow) {
  // A $ and its figure may sit in separate cells of one row, as $ and then 2,250 in the net
  // proceeds row.
  const TermsCase cases[] = {
      // A row without a "$" figure gives nothing; the next row's is not its.
      {"<table><tr><td>Gross proceeds</td><td>0</td></tr><tr><td>Underwriting discount</td>"
       "<td>41,500</td></tr><tr><td>Net proceeds</td><td>$</td><td>2,250</td></tr></table>",
       std::nullopt, std::nullopt, 2250},
      {"<table><tr><td>Gross proceeds</td><td>$</td><td>20,000,000</td></tr><tr><td>Net "
       "proceeds</td><td>$</td><td>18,600,000</td></tr></table>",
       std::nullopt, 20e6, 18.6e6},
      {"<table><tr><td>Gross proceeds</td><td>$</td></tr><tr><td>9</td></tr></table>",
       std::nullopt, std::nullopt, std::nullopt},
      // A column heading "Per Share" has no price before it in its row: the
      // price comes after "offering price".
      {"<p>Fee: $9.50</p><table><tr><td></td><td>Per Share</td><td>Total</td></tr>"
       "<tr><td>Public offering price</td><td>$</td><td>10.00</td><td>$</td>"
       "<td>10,000,000</td></tr></table>",
       10, std::nullopt, std::nullopt},
      {"<table><tr><td>Sold at $12.00 per share</td></tr></table>", 12, std::nullopt,
       std::nullopt},
  };
  for (const TermsCase& c : cases) expect_terms(c);
}

TEST(OfferingTermsTest, AmountsThatAreNotTheFigure) {
  // In the dividend cases, "a share" is not "per share", so the later offering price does not
  // override the earlier $0.50. The assumed offering price shares its sentence with a market
  // quotation and is rejected.
  const TermsCase cases[] = {
      // A par value or market quotation is no price; "offering price" may
      // still give one.
      {"<p>Our common stock, par value $0.01 per share, is listed. The offering price is "
       "$12.00.</p>",
       12, std::nullopt, std::nullopt},
      {"<p>On May 1, the last reported sale price of our common stock was $17.34 per share.</p>",
       std::nullopt, std::nullopt, std::nullopt},
      {"<p>The closing price on May 1 was $35 per share. Net proceeds will be $9 million.</p>",
       std::nullopt, std::nullopt, 9e6},
      {"<p>The expected price range is $14.00 to $16.00 per share.</p>", std::nullopt,
       std::nullopt, std::nullopt},
      // Thresholds and ranges give no proceeds, and later mentions are not
      // read: they are as often a past financing.
      {"<p>If the gross proceeds are less than $500 million, we may stop. The gross proceeds "
       "will be $400 million.</p>",
       std::nullopt, std::nullopt, std::nullopt},
      {"<p>Net proceeds of up to $50 million.</p>", std::nullopt, std::nullopt, std::nullopt},
      {"<p>Net proceeds between $10 million and $12 million.</p>", std::nullopt, std::nullopt,
       std::nullopt},
      {"<p>Net proceeds of $10 million to $12 million.</p>", std::nullopt, std::nullopt,
       std::nullopt},
      {"<p>Gross proceeds in excess of $2 billion; net proceeds of $1.9 billion.</p>",
       std::nullopt, std::nullopt, 1.9e9},
      // "public offering price of $X per share" comes ahead of an earlier
      // per-share amount.
      {"<p>We paid a dividend of $0.50 per share. The shares are sold at a public offering "
       "price of $20.00 per share.</p>",
       20, std::nullopt, std::nullopt},
      {"<p>We paid a dividend of $0.50 per share at a public offering price of $20.00 a "
       "share.</p>",
       0.5, std::nullopt, std::nullopt},
      {"<p>The public offering price of the shares is $20.00 per share.</p>", 20, std::nullopt,
       std::nullopt},
      {"<p>An assumed public offering price of $21.00 per share, the last reported sale price "
       "of our stock.</p>",
       std::nullopt, std::nullopt, std::nullopt},
  };
  for (const TermsCase& c : cases) expect_terms(c);
}

// The 6,000 dots put the last bank beyond the window searched from the underwriting heading. Banks
// come out in the order of the parser's own list, not in text order, and a bank named twice, in
// any case, appears once under its short name. A bank with no underwriting heading gives nothing,
// while "the underwriters:" before a bank gives one row.
TEST(UnderwritersTest, BankListOrderWithinTheWindow) {
  std::string doc = "<p>Underwriting</p><p>J.P. Morgan Securities LLC and Goldman Sachs &amp; Co. "
                    "LLC; GOLDMAN SACHS; Allen &amp; Company LLC</p>" +
                    std::string(6000, '.') + "<p>Morgan Stanley</p>";
  auto rows = parse_underwriters(doc);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].underwriter_name, "Goldman Sachs");
  EXPECT_EQ(rows[1].underwriter_name, "J.P. Morgan");
  EXPECT_EQ(rows[2].underwriter_name, "Allen & Company");
  EXPECT_FALSE(rows[0].shares_underwritten);
  EXPECT_THAT(parse_underwriters("<p>Goldman Sachs</p>"), IsEmpty());
  EXPECT_EQ(parse_underwriters("<p>the underwriters: Cowen</p>").size(), 1u);
}

TEST(UseOfProceedsTest, NarrativeAndAmount) {
  std::string long_text(500, 'a');
  auto use = parse_use_of_proceeds("<h2>Use of Proceeds</h2><p>We will use about $10 million for "
                                   "research and " + long_text + "</p>");
  ASSERT_TRUE(use);
  EXPECT_EQ(use->amount_usd, 10e6);
  EXPECT_EQ(use->category, "");
  // The narrative is cut to 400 characters plus an ellipsis, 401 counted in characters, not bytes.
  // The amount is the first scaled $ figure, and no category is set for this text.
  EXPECT_EQ(text::char_count(use->narrative), 401u);
  EXPECT_TRUE(use->narrative.starts_with("We will use about $10 million"));
  EXPECT_TRUE(use->narrative.ends_with("a\u2026"));

  // Runs of white space and the line feed in the narrative read as single spaces. "general use."
  // is too short to make a record.
  use = parse_use_of_proceeds("<p>USE OF PROCEEDS</p><p>general   corporate\npurposes.</p>");
  ASSERT_TRUE(use);
  EXPECT_EQ(use->narrative, "general corporate purposes.");
  EXPECT_FALSE(use->amount_usd);
  EXPECT_FALSE(parse_use_of_proceeds("<p>Use of proceeds</p><p>general use.</p>"));
  // The narrative's references are decoded; what is left must be long enough.
  use = parse_use_of_proceeds("<p>Use of proceeds</p><p>for the company&#8217;s&#160;general "
                              "purposes&#8203;</p>");
  ASSERT_TRUE(use);
  EXPECT_EQ(use->narrative, "for the company's general purposes");
  EXPECT_FALSE(parse_use_of_proceeds("<p>Use of proceeds</p><p>&#8203; &#8203; &#8203;</p>"));
  EXPECT_FALSE(parse_use_of_proceeds("<p>nothing</p>"));
}

TEST(UseOfProceedsTest, WindowEndsOnACharacterBoundary) {
  auto use = parse_use_of_proceeds("use of proceeds" + std::string(599, ' ') + "\xC3\xA9\xC3\xA9");
  EXPECT_FALSE(use);  // the window stops before the cut character: nothing but spaces
  // 300 lone lead bytes are not valid UTF-8, yet the narrative must still come out as valid UTF-8.
  use = parse_use_of_proceeds("use of proceeds " + std::string(300, '\xE2') + "ok");
  ASSERT_TRUE(use);
  EXPECT_TRUE(text::is_valid_utf8(use->narrative));
}

// Builds a Selling Stockholders heading and a table with one td per given cell, so each row's
// cells appear as written.
std::string holder_table(const std::vector<std::vector<std::string>>& rows) {
  std::string html = "<p>Selling Stockholders</p><table>";
  for (const auto& row : rows) {
    html += "<tr>";
    for (const std::string& cell : row) html += "<td>" + cell + "</td>";
    html += "</tr>";
  }
  return html + "</table>";
}

TEST(SellingHoldersTest, Rows) {
  // Percentages, dashes and cells under 100 are passed over, so Jane Roe's two counts fill before
  // and offered and leave after empty. Footnote markers after a figure are dropped, so the marker
  // row reads like the first. References in a name are decoded. The header, Fund 3 LP and Small
  // Holder rows make no record.
  auto rows = parse_selling_holders(holder_table({
      {"Name of Selling Stockholder", "Shares Beneficially Owned Prior to the Offering"},
      {"John Q. Holder", "1,250,000", "250,000", "1,000,000"},
      {"Jane Roe", "50,000", "4.5%", "50,000", "-"},
      {"Fund 3 LP", "10,000", "10,000"},
      {"Small Holder", "75", "1.5", "1,000"},  // only one number of at least 100
      {"Marker Holder", "1,250,000<sup>1</sup>", "250,000 (2)", "1,000,000"},
      {"Jos&eacute; Cruz&nbsp;&amp; Sons", "2,000", "1,000"},
  }));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].holder_name, "John Q. Holder");
  EXPECT_EQ(rows[0].shares_before, 1250000);
  EXPECT_EQ(rows[0].shares_offered, 250000);
  EXPECT_EQ(rows[0].shares_after, 1000000);
  EXPECT_EQ(rows[1].holder_name, "Jane Roe");
  EXPECT_EQ(rows[1].shares_before, 50000);
  EXPECT_EQ(rows[1].shares_offered, 50000);
  EXPECT_FALSE(rows[1].shares_after);
  EXPECT_EQ(rows[2].shares_before, 1250000);
  EXPECT_EQ(rows[2].shares_offered, 250000);
  EXPECT_EQ(rows[3].holder_name, "Jos\u00E9 Cruz & Sons");
}

TEST(SellingHoldersTest, SixtyRowsAtMostAndNoAnchor) {
  std::vector<std::vector<std::string>> table;
  // 61 rows go in and 60 come out, so the count is capped at 60.
  for (int i = 0; i < 61; ++i) {
    table.push_back({"Holder Name " + std::string(1, 'A' + i % 26), "1,000", "500"});
  }
  EXPECT_EQ(parse_selling_holders(holder_table(table)).size(), 60u);
  // Without the Selling Stockholders heading, the same kind of table gives no rows.
  EXPECT_THAT(parse_selling_holders("<table><tr><td>John Q. Holder</td><td>1,000</td><td>500</td>"
                                    "</tr></table>"),
              IsEmpty());
}

TEST(OfferingNumericCellsTest, Cases) {
  struct Case {
    std::string cell;
    std::optional<double> shares;
  } cases[] = {
      {"1,250,000", 1250000}, {" 100 ", 100},         {"75", std::nullopt},
      {"1.5", std::nullopt},  {"4.5%", std::nullopt}, {"-", std::nullopt},
      {"$1,000", std::nullopt}, {"", std::nullopt},   {"1 000", 1000},
      {"1,000 1", 1000},  // a footnote number set after the figure
  };
  for (const Case& c : cases) EXPECT_EQ(offering::cell_shares(c.cell), c.shares) << c.cell;
  std::vector<std::string> cells = {"Jane Roe", "50,000", "4.5%", "50,000", "-"};
  // numeric_cells keeps, in order, only the cells that read as shares.
  EXPECT_THAT(offering::numeric_cells(cells), ElementsAre(50000, 50000));
}

// A table of contents whose entries end in pages, before the sections.
const std::string kContents =
    "<table><tr><td>Use of Proceeds</td><td>S-5</td></tr>"
    "<tr><td>Selling Stockholders</td><td>S-6</td></tr>"
    "<tr><td>Underwriting</td><td>S-9</td></tr></table>";

TEST(OfferingTest, SearchesSkipContentsEntries) {
  std::string body =
      "<p>Prospectus. We are offering 2,000,000 shares at $10.00 per share. The gross proceeds "
      "will be $20 million.</p><h2>Use of Proceeds</h2><p>We intend to use the net proceeds for "
      "general corporate purposes.</p><h2>Underwriting</h2><p>Goldman Sachs is the "
      "underwriter.</p><h2>Selling Stockholders</h2><table><tr><th>Name</th></tr>"
      "<tr><td>John Q. Holder</td><td>1,250,000</td><td>250,000</td></tr></table>";
  // The banks and holders of a long front section are out of reach from the
  // contents entries.
  std::string front = "<p>Morgan Stanley " + std::string(31000, 'x') + "</p>";
  // Contents given as lines with dot leaders and page numbers, in place of a table.
  const std::string contents_lines =
      "<p>Use of Proceeds .... S-5</p>\n<p>Underwriting .... S-9</p>\n";
  // Both contents forms are tried. A search that stopped at a contents entry would read the
  // 31,000-byte front paragraph, or nothing, instead of the body's section.
  for (const std::string& contents : {kContents, contents_lines}) {
    std::string doc = contents + front + body;
    auto use = parse_use_of_proceeds(doc);
    ASSERT_TRUE(use) << contents;
    // The narrative runs on over the following headings to the end of the text, since it is
    // shorter than the cut.
    EXPECT_EQ(use->narrative, "We intend to use the net proceeds for general corporate purposes. "
                              "Underwriting Goldman Sachs is the underwriter. Selling "
                              "Stockholders Name John Q. Holder 1,250,000 250,000")
        << contents;
    auto banks = parse_underwriters(doc);
    ASSERT_EQ(banks.size(), 1u) << contents;
    EXPECT_EQ(banks[0].underwriter_name, "Goldman Sachs");
    auto terms = parse_offering_terms(doc);
    ASSERT_TRUE(terms);
    EXPECT_EQ(terms->shares_offered, 2000000);
    EXPECT_EQ(terms->gross_proceeds, 20e6);
  }
  // Selling holders are checked only after the contents table.
  auto holders = parse_selling_holders(kContents + front + body);
  ASSERT_EQ(holders.size(), 1u);
  EXPECT_EQ(holders[0].holder_name, "John Q. Holder");
}

TEST(OfferingTest, HealthpeakProspectusAsTheRulesReadIt) {
  // A dividend reinvestment plan prospectus: no "we are offering", and the
  // first gross and net proceeds mention no amount, so no terms; no bank of
  // the list near "underwriting"; no selling stockholders. The first "use of
  // proceeds" outside its tables of contents heads the supplement's section.
  std::string doc = testing_support::ReadFixture("sec/424b2-healthpeak.html");
  EXPECT_FALSE(parse_offering_terms(doc));
  EXPECT_THAT(parse_underwriters(doc), IsEmpty());
  EXPECT_THAT(parse_selling_holders(doc), IsEmpty());
  auto use = parse_use_of_proceeds(doc);
  ASSERT_TRUE(use);
  EXPECT_FALSE(use->amount_usd);
  EXPECT_TRUE(use->narrative.starts_with(
      "We will receive the net proceeds from any sale of common stock purchased by the plan's "
      "agent directly from us. We intend to use the net proceeds from this offering for general "
      "corporate purposes, including future acquisitions,"))
      << use->narrative;
  // The section is long enough to be cut, so the narrative ends with the ellipsis.
  EXPECT_TRUE(use->narrative.ends_with("\u2026"));

  // Given a share count, the supplement makes a record. Its first "per
  // share" closes "the last reported sales price of our common stock on the
  // New York Stock Exchange was $17.34 per share": the market price, no
  // offering price. The first "offering price" outside its contents has no
  // amount after it.
  auto terms = parse_offering_terms(doc + "<p>We are offering 6,912,969 shares.</p>");
  ASSERT_TRUE(terms);
  EXPECT_EQ(terms->shares_offered, 6912969);
  EXPECT_EQ(terms->price_per_share, std::nullopt);
  EXPECT_EQ(terms->gross_proceeds, std::nullopt);
  EXPECT_EQ(terms->net_proceeds, std::nullopt);
}

}  // namespace
}  // namespace sec::parsers
