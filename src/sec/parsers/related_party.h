#ifndef PLOXEN_SEC_PARSERS_RELATED_PARTY_H_
#define PLOXEN_SEC_PARSERS_RELATED_PARTY_H_

// Related-person transactions disclosed in a proxy statement or an annual
// report: one record per sentence of the disclosure that names an amount.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sec::parsers {

// One disclosed transaction.
struct RelatedPartyTxn {
  std::string counterparty_name;  // always empty
  std::string relationship;       // e.g. "director", "family member"; empty when unknown
  std::string year;               // the first year 1990-2099 of the sentence; may be empty
  std::optional<double> amount_usd;  // always present, at least 1000
  std::string description;        // the sentence as a text value (decode_text_value),
                                  // at most 240 characters plus "…"
};

// The transactions disclosed in the filing document `html`: read from its
// item 13 (the first occurrence that is no table-of-contents entry), else
// from the 4000 bytes after a related-party heading (the first heading of the
// parser's list that the text contains, at its first place); none when the
// disclosure is incorporated by reference. At most 30, in
// document order, one per sentence (cut at ". ", and in HTML also at a
// period that ends a paragraph or other block) whose first "$" figure,
// scaled by a following "billion", "million" or "thousand", is 1000 or more.
std::vector<RelatedPartyTxn> parse_related_party(std::string_view html);

}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_RELATED_PARTY_H_
