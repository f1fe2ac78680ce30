/*
 * Reads offering terms, underwriters, use of proceeds and selling holders out of a prospectus
 * document. The first three each convert the document anew through ProspectusText and find their
 * phrases outside its tables of contents. They read "$" amounts through an AmountContext, which
 * keeps a reading within its label's table row and drops par values, thresholds, range ends and
 * quoted prices. scaled_dollar_amount parses each figure and applies a "million" or "billion" that
 * follows it. parse_selling_holders works on the raw markup instead, taking table cells from a
 * fixed span after the selling-holder phrase.
 */
#include "sec/parsers/offering.h"

#include <algorithm>
#include <array>

#include "sec/parsers/contents_entry.h"
#include "sec/parsers/html_text.h"
#include "sec/parsers/label_amount.h"
#include "sec/parsers/summary_compensation.h"
#include "sec/parsers/text.h"
#include "sec/parsers/text_value.h"
#include "text/ascii_case.h"
#include "text/char_class.h"
#include "text/find.h"
#include "text/utf8.h"
#include "text/white_space.h"
#include "util/decimal.h"

namespace sec::parsers {

namespace {

// The number of characters after a figure that are searched for a scale word.
constexpr size_t kScaleWordChars = 12;
// The number of bytes after a label that are read for its amount.
constexpr size_t kLabelWindow = 120;
// The number of bytes after "we are offering" that are searched for "shares".
constexpr size_t kShareCountWindow = 120;
// The number of bytes before "per share" that are searched for its price.
constexpr size_t kPriceLookBack = 40;
// The number of bytes from the underwriting phrase that are searched for bank names.
constexpr size_t kUnderwritingWindow = 6000;
// The number of bytes after "use of proceeds" that are taken as its narrative.
constexpr size_t kProceedsWindow = 600;
constexpr size_t kMinNarrativeBytes = 20;
constexpr size_t kNarrativeChars = 400;
// The number of bytes after the selling-holder phrase whose table rows are read.
constexpr size_t kSellingSection = 30000;
constexpr size_t kMaxSellingHolders = 60;
constexpr size_t kMaxNameCellBytes = 70;
// Smaller counts are no offering size (shares_offered) or no share cell (cell_shares).
constexpr double kMinSharesOffered = 1000;
constexpr double kMinCellShares = 100;

// Each name is searched for case-sensitively in the converted text; each one found gives one row,
// in this order.
constexpr std::array<std::string_view, 19> kBanks = {
    "Goldman Sachs",   "Morgan Stanley",         "J.P. Morgan",         "JPMorgan",
    "BofA Securities", "Merrill Lynch",          "Citigroup",           "Barclays",
    "Credit Suisse",   "Deutsche Bank",          "Wells Fargo Securities", "Jefferies",
    "Cowen",           "Evercore",               "RBC Capital Markets", "UBS Securities",
    "Piper Sandler",   "Raymond James",          "Allen & Company",
};

// A prospectus as its phrases are searched: the converted text and its
// lower-cased copy, where a phrase is found outside the tables of contents,
// and the text's table rows and amounts that are no stated figure. Each is
// looked for at its first need.
class ProspectusText {
 public:
  // The members are built in declaration order: the converted text is moved into doc_, then
  // amounts_ views doc_'s strings, so this order must hold; `document` must outlive the object.
  explicit ProspectusText(std::string_view document)
      : converted_(document),
        doc_(folded(converted_.take_text())),
        amounts_(document, doc_.text, doc_.lowered) {}

  std::string_view text() const { return doc_.text; }
  std::string_view lowered() const { return doc_.lowered; }

  // The first occurrence at or after `from` of the lower-case `phrase` that
  // is no contents entry, or npos.
  size_t find(std::string_view phrase, size_t from = 0) {
    // When the plain search fails, the tables of contents are never looked for.
    size_t first = text::find_text(doc_.lowered, phrase, from);
    if (first == std::string_view::npos) return first;
    return find_outside_contents(doc_.lowered, phrase, first, converted_.contents());
  }

  AmountContext& amounts() { return amounts_; }

 private:
  HtmlText converted_;
  FoldedText doc_;
  AmountContext amounts_;
};

// The start of the character before byte `pos` of `s` (pos > 0).
size_t previous_char(std::string_view s, size_t pos) {
  return text::floor_char_boundary(s, pos - 1);
}

// The share count written right before the first "shares" after "we are
// offering": digits and commas, at least 1000.
std::optional<double> shares_offered(ProspectusText& prospectus) {
  constexpr std::string_view kPhrase = "we are offering";
  size_t at = prospectus.find(kPhrase);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view lowered = prospectus.lowered();
  // The window starts at the phrase, so "shares" must appear within 120 bytes after its end;
  // lower-casing keeps digits and commas as they are.
  std::string_view w = text::byte_window(lowered, at, kPhrase.size() + kShareCountWindow);
  size_t shares = w.find("shares");
  if (shares == std::string_view::npos) return std::nullopt;
  size_t pos = shares;
  // Steps back over the white space between the count and "shares".
  while (pos > 0) {
    size_t before = previous_char(w, pos);
    size_t length = 0;
    if (!text::is_white_space(text::decode_utf8(w, before, &length))) break;
    pos = before;
  }
  size_t start = pos;
  while (start > 0 && (text::is_ascii_digit(w[start - 1]) || w[start - 1] == ',')) --start;
  std::string digits;
  for (char c : w.substr(start, pos - start)) {
    if (c != ',') digits.push_back(c);
  }
  std::optional<double> count = util::parse_decimal(digits);
  if (!count || *count < kMinSharesOffered) return std::nullopt;
  return count;
}

// The bytes of `text` in `range`.
std::string_view bytes_of(std::string_view text, ByteRange range) {
  return text.substr(range.begin, range.end - range.begin);
}

// scaled_dollar_amount of the 120 bytes of the text after `label` at `at`,
// cut at the end of the label's table row: none when their "$" is no stated
// figure.
std::optional<double> amount_after(AmountContext& amounts, size_t at, std::string_view label) {
  // The npos of a failed find gives no amount.
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view text = amounts.text();
  size_t from = at + label.size();
  size_t end = from + text::byte_window(text, from, kLabelWindow).size();
  // A window without a "$" ends here, before the table rows are found.
  if (text.substr(from, end - from).find('$') == std::string_view::npos) return std::nullopt;
  // Cut at the end of the label's row, so no "$" from the next row is read.
  ByteRange window = within_row_of(amounts.rows(), at, {from, end});
  size_t dollar = bytes_of(text, window).find('$');
  // Only the first "$" is tried; when it is no stated figure, no later "$" is read.
  if (dollar == std::string_view::npos || amounts.is_other_amount(window.begin + dollar)) {
    return std::nullopt;
  }
  // Example: "net proceeds of $12.5 million" reads 12,500,000.
  return scaled_dollar_amount(bytes_of(text, {window.begin + dollar, window.end}));
}

std::optional<double> amount_after_label(ProspectusText& prospectus, std::string_view label) {
  return amount_after(prospectus.amounts(), prospectus.find(label), label);
}

// The price of the first "public offering price of $X per share", unless
// that "$" is no stated figure.
std::optional<double> public_offering_price(ProspectusText& prospectus) {
  constexpr std::string_view kPhrase = "public offering price of";
  constexpr std::string_view kPerShare = "per share";
  std::string_view text = prospectus.text();
  std::string_view lowered = prospectus.lowered();
  for (size_t at = prospectus.find(kPhrase); at != std::string_view::npos;
       at = prospectus.find(kPhrase, at + 1)) {
    // Only white space may stand between the phrase and the "$".
    size_t dollar = text::skip_white_space(text, at + kPhrase.size());
    if (dollar == text.size() || text[dollar] != '$') continue;
    size_t figure_end = text::skip_white_space(text, dollar + 1);
    while (figure_end < text.size() &&
           (text::is_ascii_digit(text[figure_end]) || text[figure_end] == ',' ||
            text[figure_end] == '.')) {
      ++figure_end;
    }
    size_t per_share = text::skip_white_space(text, figure_end);
    // "per share" must follow the figure directly: "$18.00 per share" passes, and "$18.00, or"
    // moves on to the next occurrence.
    if (!lowered.substr(per_share).starts_with(kPerShare)) continue;
    // The phrase keeps to its table row.
    size_t end = per_share + kPerShare.size();
    // An occurrence whose row ends before the end of "per share" is skipped.
    if (within_row_of(prospectus.amounts().rows(), at, {at, end}).end < end) continue;
    std::optional<double> price = scaled_dollar_amount(text.substr(dollar, per_share - dollar));
    if (!price) continue;
    // The first well-formed occurrence decides: when its "$" is no stated figure, the search ends
    // with none rather than trying later occurrences.
    if (prospectus.amounts().is_other_amount(dollar)) return std::nullopt;
    return price;
  }
  return std::nullopt;
}

// The price of a "public offering price of $X per share", else the one
// given in the 40 bytes before the first "per share" (within its table
// row), else after "offering price".
std::optional<double> price_per_share(ProspectusText& prospectus) {
  if (std::optional<double> price = public_offering_price(prospectus)) return price;
  size_t at = prospectus.find("per share");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view text = prospectus.text();
  // The start is floored to a character boundary, so the window begins on a whole character.
  size_t start = text::floor_char_boundary(text, at < kPriceLookBack ? 0 : at - kPriceLookBack);
  ByteRange window{start, at};
  // The rows are found only when the window holds a "$".
  if (bytes_of(text, window).contains('$')) {
    window = within_row_of(prospectus.amounts().rows(), at, window);
  }
  std::string_view before = bytes_of(text, window);
  // The last "$" is the one nearest "per share": "$1.00 and $18.00 per share" reads 18.
  size_t dollar = before.rfind('$');
  if (dollar != std::string_view::npos &&
      !prospectus.amounts().is_other_amount(window.begin + dollar)) {
    // The window ends at "per share", so the scale-word scan stops there.
    if (std::optional<double> price = scaled_dollar_amount(before.substr(dollar))) return price;
  }
  return amount_after_label(prospectus, "offering price");
}

// The first test that matches wins, over the whole lowered text including its tables of contents:
// a text naming both "initial public offering" and "shelf" is "ipo", and a text matching none
// gives an empty string.
std::string offering_type(std::string_view lowered) {
  if (lowered.contains("initial public offering")) return "ipo";
  if (lowered.contains("from time to time") || lowered.contains("shelf")) return "shelf";
  if (lowered.contains("selling stockholder") || lowered.contains("selling securityholder")) {
    return "secondary";
  }
  return "";
}

// The holder's name cell of a selling-holder row: 1 to 70 bytes, 2 to 8
// words, at least five ASCII letters, no digit, and no column heading.
bool is_holder_name_cell(std::string_view cell) {
  if (cell.empty() || cell.size() > kMaxNameCellBytes) return false;
  size_t words = text::split_white_space(cell).size();
  if (words < 2 || words > 8) return false;
  size_t letters = 0;
  for (char c : cell) {
    if (text::is_ascii_digit(c)) return false;
    letters += text::is_ascii_letter(c) ? 1 : 0;
  }
  if (letters < 5) return false;
  std::string lowered = text::ascii_lowercase(cell);
  return !lowered.contains("shares") && !lowered.contains("name of");
}

std::optional<SellingHolderRow> selling_holder_row(const std::vector<std::string>& cells) {
  // The first cell that reads as a name is the holder; later cells that also read as names are
  // ignored.
  auto name = std::find_if(cells.begin(), cells.end(),
                           [](const std::string& c) { return is_holder_name_cell(c); });
  if (name == cells.end()) return std::nullopt;
  // Numbers come from all cells in order, less percentages and cells below 100, and the columns
  // are taken by their place among those kept. Example: {"Alpha Beta Fund", "1,000,000", "5.0%",
  // "500,000", "500,000"} gives 1,000,000 before, 500,000 offered and 500,000 after.
  std::vector<double> numbers = offering::numeric_cells(cells);
  if (numbers.size() < 2) return std::nullopt;
  SellingHolderRow row;
  row.holder_name = decode_text_value(*name);
  row.shares_before = numbers[0];
  row.shares_offered = numbers[1];
  if (numbers.size() > 2) row.shares_after = numbers[2];
  return row;
}

}  // namespace

std::optional<double> scaled_dollar_amount(std::string_view text) {
  // Only the first "$" of `text` is read.
  size_t dollar = text.find('$');
  if (dollar == std::string_view::npos) return std::nullopt;
  size_t pos = text::skip_white_space(text, dollar + 1);
  std::string figure;
  bool digit = false;
  bool point = false;
  for (; pos < text.size(); ++pos) {
    char c = text[pos];
    if (text::is_ascii_digit(c)) {
      figure.push_back(c);
      digit = true;
    } else if (c == ',') {
      // passed over
    } else if (c == '.' && !point) {
      figure.push_back(c);
      point = true;
    } else {
      break;
    }
  }
  if (!digit) return std::nullopt;
  std::optional<double> amount = util::parse_decimal(figure);
  if (!amount) return std::nullopt;
  size_t end = pos;
  // Up to 12 whole UTF-8 characters after the figure are searched for a scale word, so "$1,234.5
  // million" reads 1,234,500,000.
  for (size_t chars = 0; end < text.size() && chars < kScaleWordChars; ++chars) {
    size_t length = 0;
    text::decode_utf8(text, end, &length);
    end += length;
  }
  std::string scale = text::ascii_lowercase(text.substr(pos, end - pos));
  // "billion" is tested before "million".
  if (scale.contains("billion")) return *amount * 1e9;
  if (scale.contains("million")) return *amount * 1e6;
  return amount;
}

std::optional<double> amount_after_label(std::string_view text, std::string_view lowered,
                                         std::string_view label,
                                         std::span<const ByteRange> rows) {
  // The caller gives the rows, so no HTML is needed; the label is read at its first occurrence
  // that find_outside_contents gives.
  AmountContext amounts(text, lowered, rows);
  return amount_after(amounts, find_outside_contents(lowered, label), label);
}

std::optional<OfferingTerms> parse_offering_terms(std::string_view document) {
  ProspectusText prospectus(document);
  std::string_view lowered = prospectus.lowered();
  // A text that names neither a prospectus nor a registration statement gives no terms.
  if (!lowered.contains("prospectus") && !lowered.contains("registration statement")) {
    return std::nullopt;
  }
  OfferingTerms terms;
  terms.offering_type = offering_type(lowered);
  terms.shares_offered = shares_offered(prospectus);
  terms.price_per_share = price_per_share(prospectus);
  terms.gross_proceeds = amount_after_label(prospectus, "gross proceeds");
  terms.net_proceeds = amount_after_label(prospectus, "net proceeds");
  // The price and the offering type alone do not make a result.
  if (!terms.shares_offered && !terms.gross_proceeds && !terms.net_proceeds) return std::nullopt;
  return terms;
}

std::vector<UnderwriterRow> parse_underwriters(std::string_view document) {
  ProspectusText prospectus(document);
  // "underwriter" is tried only when "underwriting" does not occur.
  size_t at = prospectus.find("underwriting");
  if (at == std::string::npos) at = prospectus.find("underwriter");
  if (at == std::string::npos) return {};
  std::string_view section = text::byte_window(prospectus.text(), at, kUnderwritingWindow);
  std::vector<UnderwriterRow> rows;
  for (std::string_view bank : kBanks) {
    if (section.contains(bank)) rows.push_back(UnderwriterRow{std::nullopt, std::string(bank)});
  }
  return rows;
}

std::optional<UseOfProceeds> parse_use_of_proceeds(std::string_view document) {
  constexpr std::string_view kPhrase = "use of proceeds";
  ProspectusText prospectus(document);
  size_t at = prospectus.find(kPhrase);
  if (at == std::string::npos) return std::nullopt;
  std::string_view window =
      text::byte_window(prospectus.text(), at + kPhrase.size(), kProceedsWindow);
  // A decoded window under 20 bytes gives no result.
  std::string narrative = decode_text_value(window);
  if (narrative.size() < kMinNarrativeBytes) return std::nullopt;
  UseOfProceeds use;
  // The amount is read with the window's white space collapsed, so runs of white space do not use
  // up the 12 characters that scaled_dollar_amount scans for a scale word.
  use.amount_usd = scaled_dollar_amount(text::collapse_white_space(window));
  use.narrative = text::truncate_chars(narrative, kNarrativeChars);
  return use;
}

std::vector<SellingHolderRow> parse_selling_holders(std::string_view document) {
  std::string repaired;
  // valid_utf8_view may return a view of `repaired`, which therefore lives as long as `doc` is
  // used.
  std::string_view doc = text::valid_utf8_view(document, &repaired);
  // ASCII lower-casing keeps every byte in place, so a position in `lowered` is the same position
  // in `doc`.
  std::string lowered = text::ascii_lowercase(doc);
  std::optional<std::vector<ByteRange>> contents;  // looked for once a phrase occurs
  auto find = [&](std::string_view phrase) {
    size_t first = text::find_text(lowered, phrase);
    if (first == std::string::npos) return first;
    if (!contents) contents = contents_tables(doc);
    return find_outside_contents(lowered, phrase, first, *contents);
  };
  size_t at = find("selling stockholder");
  if (at == std::string::npos) at = find("selling securityholder");
  if (at == std::string::npos) return {};
  // The section ends at most 30000 bytes after the phrase, moved up to a character boundary.
  size_t end = text::ceil_char_boundary(doc, std::min(doc.size(), at + kSellingSection));

  std::vector<SellingHolderRow> rows;
  // Cells come from the section's raw markup. At most 60 rows are kept, and a row without a name
  // cell or without two share counts is skipped.
  for (const std::vector<std::string>& cells : table_rows(doc.substr(at, end - at))) {
    if (rows.size() == kMaxSellingHolders) break;
    if (std::optional<SellingHolderRow> row = selling_holder_row(cells)) {
      rows.push_back(std::move(*row));
    }
  }
  return rows;
}

namespace offering {

std::optional<double> cell_shares(std::string_view cell) {
  std::string_view s = text::trim(cell);
  // Any cell holding a "%" gives no count.
  if (s.contains("%")) return std::nullopt;
  s = strip_footnote_marker(s);
  std::string digits;
  for (char c : s) {
    if (text::is_ascii_digit(c)) {
      digits.push_back(c);
    } else if (c != ' ' && c != ',') {
      return std::nullopt;
    }
  }
  std::optional<double> count = util::parse_decimal(digits);
  if (!count || *count < kMinCellShares) return std::nullopt;
  return count;
}

std::vector<double> numeric_cells(std::span<const std::string> cells) {
  std::vector<double> numbers;
  for (const std::string& cell : cells) {
    if (std::optional<double> n = cell_shares(cell)) numbers.push_back(*n);
  }
  return numbers;
}

}  // namespace offering
}  // namespace sec::parsers
