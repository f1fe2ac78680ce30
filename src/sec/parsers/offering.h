#ifndef PLOXEN_SEC_PARSERS_OFFERING_H_
#define PLOXEN_SEC_PARSERS_OFFERING_H_

// The terms of a securities offering read from a registration statement or
// prospectus: the offering itself, its underwriters, the use of proceeds and
// the selling holders.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sec/parsers/contents_entry.h"

namespace sec::parsers {

// Kind, size, price and proceeds of an offering (dollar figures scaled by a
// following "million" or "billion").
struct OfferingTerms {
  std::optional<double> shares_offered;  // at least 1000
  std::optional<double> price_per_share;
  std::optional<double> gross_proceeds;
  std::optional<double> net_proceeds;
  std::string offering_type;  // "ipo", "shelf", "secondary" or empty
};

// An underwriting bank named near the underwriting section.
struct UnderwriterRow {
  std::optional<double> shares_underwritten;  // always absent
  std::string underwriter_name;
};

// The use-of-proceeds narrative and its first dollar amount.
struct UseOfProceeds {
  std::optional<double> amount_usd;
  std::string category;   // always empty
  std::string narrative;  // a text value (decode_text_value), at most 400 characters,
                          // then "…"
};

// One row of the selling-stockholder table.
struct SellingHolderRow {
  std::optional<double> shares_before;   // always present
  std::optional<double> shares_offered;  // always present
  std::optional<double> shares_after;    // absent when the row has two numbers
  std::string holder_name;  // a text value (decode_text_value)
};

// The offering terms of `document` (HTML or plain text): none unless it is a
// prospectus or registration statement giving a share count or proceeds. The
// phrases that place a figure are searched outside the table of contents
// (find_outside_contents), as are the anchors of the three parsers below.
// The proceeds are read as amount_after_label reads them, with the
// document's table rows. The price is that of the first "public offering
// price of $X per share", else the last "$" figure within 40 bytes before
// the first "per share" (and within its table row), else the amount after
// "offering price"; a "$" that is no stated figure (OtherAmounts) gives none.
std::optional<OfferingTerms> parse_offering_terms(std::string_view document);

// The known banks named within 6000 bytes of the first mention of
// underwriting, in the order of the bank list.
std::vector<UnderwriterRow> parse_underwriters(std::string_view document);

// The 600 bytes after the first "use of proceeds" as a text value, when
// that has at least 20 bytes; its amount is read before the decoding.
std::optional<UseOfProceeds> parse_use_of_proceeds(std::string_view document);

// Up to 60 rows of the selling-stockholder table (read from the HTML).
std::vector<SellingHolderRow> parse_selling_holders(std::string_view document);

// The first dollar amount in `text`: "$", white space, then digits with ','
// passed over and one '.', multiplied when "billion" or "million" follows
// within 12 characters.
std::optional<double> scaled_dollar_amount(std::string_view text);

// scaled_dollar_amount of the 120 bytes of `text` after the first `label` in
// `lowered` (the ASCII-lower-cased copy of `text`) that is not followed by a
// contents line (is_contents_line). A label in one of `rows` (table rows of
// `text`, ascending) reads its row alone. None when the first "$" there is no
// stated figure (OtherAmounts: a par value, a market quotation, a threshold,
// a range); later occurrences of the label are not tried.
std::optional<double> amount_after_label(std::string_view text, std::string_view lowered,
                                         std::string_view label,
                                         std::span<const ByteRange> rows = {});

namespace offering {

// The share count of a table cell: digits, spaces and commas only, at least
// 100; a footnote number set after the figure is not part of it.
std::optional<double> cell_shares(std::string_view cell);

// The share counts of `cells` in order, skipping cells that hold none.
std::vector<double> numeric_cells(std::span<const std::string> cells);

}  // namespace offering
}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_OFFERING_H_
