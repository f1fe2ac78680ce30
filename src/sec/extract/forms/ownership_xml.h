#ifndef PLOXEN_SEC_EXTRACT_FORMS_OWNERSHIP_XML_H_
#define PLOXEN_SEC_EXTRACT_FORMS_OWNERSHIP_XML_H_

// The XML step: every XML document of an indexed filing is read as a Form
// 3/4/5 statement, a Form 144 notice or a Form D notice. Statements give the
// reporting owner's person, role, transaction and holding rows; notices go to
// notice_rows.h. The step itself, extract_ownership_xml, is in steps.h.

#include <filesystem>
#include <optional>
#include <string_view>

#include "sec/error.h"
#include "sec/extract/filing_documents.h"
#include "sec/extract/run_context.h"
#include "sec/extract/steps.h"
#include "sec/parsers/form4.h"

namespace sec::extract {

// The per-file body: parsers::form4::parse_xml_filing of `path` with the
// run's issuer CIK set (null: every issuer). None when the file cannot be
// read or is of none of the three kinds.
std::optional<parsers::XmlFiling> parse_ownership_xml(const std::filesystem::path& path,
                                                      const parsers::CikFilter* ciks);

// Writes the rows of one parsed document (a statement, a Form 144 or a Form D
// notice; a skip writes nothing) found at `path`, and counts them under its
// kind. Its rows are labelled and linked by the filing catalogue `forms`
// (DocumentIds::provenance). The first write error is returned.
SecResult<void> write_ownership_rows(parsers::XmlFiling document, const std::filesystem::path& path,
                                     const FilingForms& forms, TableSink& sink,
                                     IdentitySets& identities, std::string_view extracted_at,
                                     OwnershipStats& stats);

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_FORMS_OWNERSHIP_XML_H_
