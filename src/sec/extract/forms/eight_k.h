#ifndef PLOXEN_SEC_EXTRACT_FORMS_EIGHT_K_H_
#define PLOXEN_SEC_EXTRACT_FORMS_EIGHT_K_H_

// The 8-K step: the disclosed items of current reports (corporate_event),
// officer and director changes (officer_change, with the officer as a person)
// and earnings figures (earnings_release), labelled with the filing's form
// type ("8-K" where the catalogue lacks the filing). Every document
// of an 8-K or 8-K/A filing is read once; its items and changes count as a
// read document, a release found in it (an exhibit, say) adds its row only.
// The step itself, extract_eight_k, is in steps.h.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sec/extract/chunked_runner.h"
#include "sec/extract/filter.h"
#include "sec/parsers/earnings_release.h"
#include "sec/parsers/eightk.h"
#include "sec/parsers/officer_change.h"

namespace sec::extract {

inline constexpr std::string_view kEightKForms[] = {"8-K", "8-K/A"};

// What one current-report document gives, and its CIK text.
struct EightKFindings {
  std::vector<parsers::EightKItem> items;
  std::vector<parsers::OfficerChange> changes;  // looked for only when there are items
  std::optional<parsers::EarningsRelease> release;
  std::string cik;
};

// The per-document body: Failed when the document cannot be read as UTF-8;
// Skipped when it has neither items nor a release, has no CIK directory, or
// the filter refuses its CIK (the document is parsed first).
DocumentOutcome<EightKFindings> parse_eight_k_document(const std::filesystem::path& path,
                                                       const ExtractFilter& filter);

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_FORMS_EIGHT_K_H_
