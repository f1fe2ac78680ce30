#ifndef PLOXEN_SEC_EXTRACT_FORMS_FORM13F_H_
#define PLOXEN_SEC_EXTRACT_FORMS_FORM13F_H_

// The 13F step: the information tables of institutional managers' quarterly
// holdings reports, one institutional_holding row per listed position, with
// the manager and each security as identities. The step itself,
// extract_13f, is in steps.h.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "sec/extract/chunked_runner.h"
#include "sec/extract/filter.h"
#include "sec/parsers/form13f.h"

namespace sec::extract {

// The holdings of one table and its manager's CIK text (the grandparent
// directory's name, as it stands).
struct InfoTable {
  std::vector<parsers::InfoTableHolding> holdings;  // never empty
  std::string cik;
};

// Whether `name` is taken as an information table: it ends in ".xml" and
// holds "13f", "13F" or "infotable" (exact case).
bool is_info_table_name(std::string_view name);

// The per-file body: Failed when the file cannot be opened or parsed;
// Skipped without holdings, without a CIK directory, or when the filter
// refuses the CIK (the table is parsed first).
DocumentOutcome<InfoTable> parse_13f_filing(const std::filesystem::path& path,
                                            const ExtractFilter& filter);

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_FORMS_FORM13F_H_
