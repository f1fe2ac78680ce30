#ifndef PLOXEN_SEC_PARSERS_PROXY_GOVERNANCE_H_
#define PLOXEN_SEC_PARSERS_PROXY_GOVERNANCE_H_

// Governance facts of a proxy statement: the CEO pay ratio, the proposals put
// to the shareholders, and the fees paid to the independent auditor.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  std::string auditor_name;  // one of the known firms, or empty
};

// The pay-ratio disclosure of `document` (HTML), if it has one.
std::optional<PayRatio> parse_pay_ratio(std::string_view document);

// The numbered proposals of `document` (HTML) in document order: at most 20,
// each number once.
std::vector<Proposal> parse_proposals(std::string_view document);

// The auditor fees of `document` (HTML), when it states audit fees of at
// least $50,000.
std::optional<AuditFees> parse_audit_fees(std::string_view document);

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
