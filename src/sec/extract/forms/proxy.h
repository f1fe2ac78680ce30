#ifndef PLOXEN_SEC_EXTRACT_FORMS_PROXY_H_
#define PLOXEN_SEC_EXTRACT_FORMS_PROXY_H_

// The proxy statement step: beneficial owners (persons, holdings and roles),
// the summary compensation table, proposals, the CEO pay ratio, audit fees
// and related-person transactions of DEF 14A, DEFA14A and PRE 14A documents,
// each labelled with its filing's form type ("DEF 14A" where the catalogue
// lacks the filing). The step itself, extract_proxy, is in steps.h.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sec/extract/chunked_runner.h"
#include "sec/extract/filter.h"
#include "sec/extract/run_context.h"
#include "sec/parsers/ownership_table.h"
#include "sec/parsers/proxy_governance.h"
#include "sec/parsers/related_party.h"
#include "sec/parsers/summary_compensation.h"

namespace sec::extract {

inline constexpr std::string_view kProxyForms[] = {"DEF 14A", "DEFA14A", "PRE 14A"};

// What the six parsers found in one proxy statement, and its CIK text.
struct ProxyFindings {
  std::vector<parsers::OwnershipRow> ownership;
  std::vector<parsers::CompensationRow> compensation;
  std::vector<parsers::Proposal> proposals;
  std::optional<parsers::PayRatio> pay_ratio;
  std::optional<parsers::AuditFees> audit_fees;
  std::vector<parsers::RelatedPartyTxn> related_party;
  std::string cik;
};

// The per-document body: Failed when the document cannot be read as UTF-8;
// Skipped when no parser finds anything, without a CIK directory, or when
// the filter refuses the CIK (the document is parsed first).
DocumentOutcome<ProxyFindings> parse_proxy_filing(const std::filesystem::path& path,
                                                  const ExtractFilter& filter);

// Runs the step's chunked runner over `paths`, writing each document's rows;
// adds to stats' files_read, parse_errors and rows_written.
SecResult<void> extract_proxy_filings(std::span<const std::filesystem::path> paths, RunContext& run,
                                      FormStats& stats);

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_FORMS_PROXY_H_
