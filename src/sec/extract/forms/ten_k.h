#ifndef PLOXEN_SEC_EXTRACT_FORMS_TEN_K_H_
#define PLOXEN_SEC_EXTRACT_FORMS_TEN_K_H_

// The 10-K step: the beneficial-ownership table (holding, with every holder
// as a person) and the related-person transactions of annual reports, read
// once per document of a 10-K or 10-K/A filing and counted by rows only; then
// the subsidiaries of every Exhibit 21 document of an indexed filing, counted
// as documents. Rows are labelled with their filing's form type ("10-K"
// where the catalogue lacks the filing). The step itself, extract_ten_k, is
// in steps.h.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "sec/extract/chunked_runner.h"
#include "sec/extract/filing_documents.h"
#include "sec/extract/filter.h"
#include "sec/parsers/exhibit21.h"
#include "sec/parsers/ownership_table.h"
#include "sec/parsers/related_party.h"

namespace sec::extract {

inline constexpr std::string_view kTenKForms[] = {"10-K", "10-K/A"};

// What one annual-report document gives, and its CIK text.
struct TenKFindings {
  std::vector<parsers::OwnershipRow> ownership;
  std::vector<parsers::RelatedPartyTxn> related_party;
  std::string cik;
};

// The subsidiaries of one Exhibit 21 document (never empty), and its CIK text.
struct Subsidiaries {
  std::vector<parsers::Subsidiary> subsidiaries;
  std::string cik;
};

// The per-document body of the annual reports: Failed when the document
// cannot be read as UTF-8; Skipped when neither parser finds anything, there
// is no CIK directory or the filter refuses the CIK (parsed first).
DocumentOutcome<TenKFindings> parse_ten_k_document(const std::filesystem::path& path,
                                                   const ExtractFilter& filter);

// The per-document body of the Exhibit 21 documents, alike.
DocumentOutcome<Subsidiaries> parse_exhibit21_filing(const std::filesystem::path& path,
                                                     const ExtractFilter& filter);

// The Exhibit 21 documents of the indexed filings under `filings_dir`: every
// entry of an accession directory whose name is_exhibit21_document accepts,
// whatever the filing's form, in directory-listing order.
std::vector<std::filesystem::path> list_exhibit21_documents(
    const std::filesystem::path& filings_dir, const FilingForms& forms);

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_FORMS_TEN_K_H_
