#ifndef PLOXEN_SEC_PARSERS_EARNINGS_RELEASE_H_
#define PLOXEN_SEC_PARSERS_EARNINGS_RELEASE_H_

// The headline figures of an earnings release filed with an 8-K: revenue, net
// income or loss, earnings per share, the period end and the fiscal period.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sec/parsers/contents_entry.h"

namespace sec::parsers {

// The figures of one release. Amounts are in dollars.
struct EarningsRelease {
  std::optional<double> revenue;
  std::optional<double> net_income;  // a net loss is negative
  std::optional<double> eps_basic;   // negative when written in parentheses
  std::optional<double> eps_diluted;
  std::optional<double> guidance_revenue_low;  // the guidance fields are always absent
  std::optional<double> guidance_revenue_high;
  std::optional<double> guidance_eps_low;
  std::optional<double> guidance_eps_high;
  std::string period_end_date;  // e.g. "March 31, 2024", a text value; empty when none
  std::string fiscal_period;    // e.g. "fourth quarter"; empty when none is found
};

// The figures of the 8-K document `html` (HTML or plain). Absent unless the
// text speaks of revenue or net sales and of net income, net loss or per-share
// results, and yields a revenue, net income or diluted per-share figure. The
// figures are read as labelled_amount and labelled_per_share read them, with
// the document's table rows (table_rows_in_text).
// Without a per-share label, the sentence that gives net income gives them:
// its first figure followed within 12 bytes by "per share" is the basic one,
// its first followed within 40 bytes by "per share on a diluted basis",
// "diluted" or "per diluted share" (no other "$" between) the diluted one.
std::optional<EarningsRelease> parse_earnings_release(std::string_view html);

// The first dollar amount after the first occurrence of the first label of
// `labels` (in list order, each label's occurrences in text order) whose
// 140-byte window holds a readable "$" figure, scaled by a "billion" or
// "million" right after it. The window's first "$" alone is read, and an
// occurrence whose first "$" is no stated figure (OtherAmounts: a par value,
// a market quotation, a threshold, a range) gives way to the next. A "$"
// that opens a change "from $X ... to $Y" in one sentence gives $Y, $X being
// an earlier period's. A label in one of `rows` (table rows of `text`,
// ascending) reads that row alone.
// `lower` is the ASCII-lower-cased copy of `text`; the labels are lower-case.
std::optional<double> labelled_amount(std::string_view text, std::string_view lower,
                                      std::span<const std::string_view> labels,
                                      std::span<const ByteRange> rows = {});

// The per-share figure nearest to the first label of `labels` that has one
// within 60 bytes on either side (within its row, when the label stands in
// one of `rows`): a "$" figure with a decimal point below 1000, negative when
// written in parentheses.
std::optional<double> labelled_per_share(std::string_view text, std::string_view lower,
                                         std::span<const std::string_view> labels,
                                         std::span<const ByteRange> rows = {});

}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_EARNINGS_RELEASE_H_
