#ifndef PLOXEN_SEC_FILING_NAMES_H_
#define PLOXEN_SEC_FILING_NAMES_H_

#include <optional>
#include <string>
#include <string_view>

#include "sec/error.h"

namespace sec {

// Names that arrive from callers or from a filing index and end up in paths
// under the workdir and in URLs. Each check fails with Decode and sends no
// request, so nothing lands outside the filing's folder.

// The names the fetchers store a filing's document under, whatever the
// filing calls it: the ownership document (the XML of a Form 3, 4, 5, 144 or
// D, from the filing's primary document) and the 13F information table.
inline constexpr std::string_view kOwnershipDocumentFile = "form4.xml";
inline constexpr std::string_view kInfoTableFile = "13f-infotable.xml";

// The CIK text of a company-facts file name "companyfacts_CIK{cik}.json",
// as the company-facts fetcher names them with ten digits (exact case; the
// text may be empty); none for any other name.
std::optional<std::string_view> company_facts_cik(std::string_view name);

// The file name of a primary document, the part after its last "/": the raw
// XML of a filing whose primary document is its XSL rendering
// ("xslF345X05/doc.xml" gives "doc.xml").
std::string_view primary_document_file(std::string_view primary_document);

// The filing key: the accession number without its dashes, which must then be
// exactly 18 ASCII digits.
SecResult<std::string> accession_key(std::string_view accession);

// Accepts a relative path of plain components: none empty (so no leading,
// doubled or trailing "/"), none "." or "..", no backslash, no control
// character.
SecResult<void> check_primary_document(std::string_view document);

// Accepts one plain file-name component (a name from a filing index that
// becomes a file of the filing's folder).
SecResult<void> check_attachment_name(std::string_view name);

// `path` for a URL: every byte other than the unreserved characters
// (A-Z a-z 0-9 - . _ ~) and "/" percent-encoded.
std::string percent_encode_path(std::string_view path);

}  // namespace sec

#endif  // PLOXEN_SEC_FILING_NAMES_H_
