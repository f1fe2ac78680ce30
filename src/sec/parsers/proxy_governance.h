#ifndef PLOXEN_SEC_PARSERS_PROXY_GOVERNANCE_H_
#define PLOXEN_SEC_PARSERS_PROXY_GOVERNANCE_H_

// Governance facts of a proxy statement: the CEO pay ratio, the proposals put
// to the shareholders, and the fees paid to the independent auditor.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sec/parsers/contents_entry.h"

namespace sec::parsers {

// The CEO pay-ratio disclosure; produced only with a ratio or a median pay.
struct PayRatio {
  std::optional<double> ceo_total_comp;
  std::optional<double> median_employee_comp;
  std::optional<double> ratio;  // 245 for "245 to 1"
  std::string fiscal_year;      // four digits, or empty
};

// One proposal of the meeting.
struct Proposal {
  std::string proposal_number;       // "1" to "20"
  std::string description;           // the title, more than 3 bytes
  std::string board_recommendation;  // "FOR", "AGAINST" or empty
  std::string proposal_type;         // "shareholder" or "company"
};

// The independent auditor's fees.
struct AuditFees {
  std::optional<double> audit_fees;  // always present, at least 50000
  std::optional<double> audit_related_fees;
  std::optional<double> tax_fees;
  std::optional<double> other_fees;
  std::string fiscal_year;   // four digits, or empty
  std::string auditor_name;  // the known firm named most often, or empty
};

// A proxy statement as the three parsers below read it: the cleaned text
// (clean_text), its lower-cased copy, the same text with a line feed where a
// block tag stood (collapsed_lines, which tells where headings, paragraphs
// and cells end), and the ranges of the cleaned text that its tables of
// contents and its table rows take. A caller that runs more than one of the
// parsers prepares the document once and hands each this.
struct ProxyText {
  std::string text;
  std::string lowered;
  std::string lines;
  std::vector<ByteRange> contents;
  std::vector<ByteRange> rows;  // ascending and disjoint
};

// `document` (HTML) prepared for the parsers below.
ProxyText proxy_text(std::string_view document);

// The same, for a caller that has found the document's tables of contents
// already (`tables` is contents_tables(document)).
ProxyText proxy_text(std::string_view document, std::span<const ByteRange> tables);

// The three parsers search the body of the statement: an occurrence in a
// table of contents (a table whose rows end in page references) or on a
// contents line (followed only by leaders and a page reference) is passed
// over. Each reads the HTML document or the ProxyText made of it alike.

// The pay-ratio disclosure of `document` (HTML), if it has one. The CEO's
// and the median employee's amounts and the fiscal year are read from the
// sentences around the ratio. An amount of a sentence belongs to the role
// named last before it, and each role takes its first; a CEO left out of the
// median ("all employees other than our CEO", "(excluding our CEO)") names
// no role, and a sentence that gives its amounts "respectively" gives none.
// The CEO's amount comes from a sentence that names the CEO with "total
// compensation" or "compensation ... was", never from a table's cells; the
// median employee's from a sentence that names the median (in a table row,
// from that row).
std::optional<PayRatio> parse_pay_ratio(std::string_view document);
std::optional<PayRatio> parse_pay_ratio(const ProxyText& document);

// The numbered proposals of `document` (HTML) in document order: at most 20,
// each number once. A proposal is taken from its heading (a line holding
// only "Proposal N" and its title, or "Proposal N" above a line holding the
// title), else from its first mention; its recommendation from the first
// "recommends ... vote FOR / AGAINST" sentence of its section (up to the next
// proposal); it is a shareholder's only when its title or that sentence says
// so. Descriptions come back with character references decoded.
std::vector<Proposal> parse_proposals(std::string_view document);
std::vector<Proposal> parse_proposals(const ProxyText& document);

// The auditor fees of `document` (HTML), when it states audit fees of at
// least $50,000; the other fees of the same table, the year that heads it,
// and the listed firm the statement names most often. A fee label in a table
// row takes its amount from the later cells of that row only (a figure
// without "$" when it is above zero), and none when the row has none.
std::optional<AuditFees> parse_audit_fees(std::string_view document);
std::optional<AuditFees> parse_audit_fees(const ProxyText& document);

// `html` as one line of plain text: tags (and '>') become spaces, "&amp;",
// "&nbsp;" and "&#160;" are decoded, white space is collapsed and trimmed.
std::string clean_text(std::string_view html);

// The first dollar amount ("$" then digits, with ',' passed over and '.'
// kept) in the `window` bytes of `text` from `pos`; none without one.
std::optional<double> dollar_amount_in(std::string_view text, size_t pos, size_t window);

// The largest year 2010 to 2099 written as a four-digit run of its own in the
// `window` bytes of `text` from `start`.
std::optional<std::string> find_year(std::string_view text, size_t start, size_t window);

}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_PROXY_GOVERNANCE_H_
