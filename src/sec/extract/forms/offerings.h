#ifndef PLOXEN_SEC_EXTRACT_FORMS_OFFERINGS_H_
#define PLOXEN_SEC_EXTRACT_FORMS_OFFERINGS_H_

// The prospectus step, run once for registration statements and once for
// prospectuses: offering terms, selling stockholders (each a person),
// underwriters and the use of proceeds. The step itself, extract_offerings,
// is in steps.h.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sec/extract/chunked_runner.h"
#include "sec/extract/filter.h"
#include "sec/parsers/offering.h"

namespace sec::extract {

// What the four offering parsers found in one document, and its CIK text.
struct OfferingFindings {
  std::optional<parsers::OfferingTerms> terms;
  std::optional<parsers::UseOfProceeds> use_of_proceeds;
  std::vector<parsers::SellingHolderRow> selling_holders;
  std::vector<parsers::UnderwriterRow> underwriters;
  std::string cik;
};

// The per-document body: Failed when the document cannot be read as UTF-8;
// Skipped when no parser finds anything, there is no CIK directory, or the
// filter refuses the CIK (the document is parsed first).
DocumentOutcome<OfferingFindings> parse_offering_filing(const std::filesystem::path& path,
                                                        const ExtractFilter& filter);

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_FORMS_OFFERINGS_H_
