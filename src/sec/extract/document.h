#ifndef PLOXEN_SEC_EXTRACT_DOCUMENT_H_
#define PLOXEN_SEC_EXTRACT_DOCUMENT_H_

// What the extractors share about one filing document under
// raw/filings/<cik>/<accession>/<file>: its text, whether its company passes
// the run's filter, and the identifiers its rows carry.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "sec/extract/filing_documents.h"
#include "sec/extract/filter.h"
#include "sec/extract/provenance.h"
#include "sec/parsers/form4.h"

namespace sec::extract {

// The whole file as text; none when it cannot be read or is not UTF-8.
std::optional<std::string> read_utf8_document(const std::filesystem::path& path);

// The CIK text of a filing document (its grandparent directory's name, as it
// stands) when there is one and the filter admits it; none otherwise.
std::optional<std::string> admitted_cik(const std::filesystem::path& document,
                                        const ExtractFilter& filter);

// The issuer CIK set of the XML parsers: the filter's CIK set, or none.
std::optional<parsers::CikFilter> xml_cik_filter(const ExtractFilter& filter);

// The form label of the rows of filing `accession`: its form type in the
// filing catalogue `forms`, else the step's own `step_label`.
std::string_view filing_form_label(const FilingForms& forms, std::string_view accession,
                                   std::string_view step_label);

// The link of the document stored as `document` in filing `accession` of the
// company `cik_text`: archive_source_url of the stored name, which EDGAR
// serves, except for the names the fetchers choose (kOwnershipDocumentFile,
// kInfoTableFile). The ownership document is linked under the file name of
// the filing's primary document (primary_document_file, the XSL rendering
// folder dropped) as the catalogue gives it; without a usable one, and for
// the information table, which the catalogue does not name, the link is the
// filing's folder, ending in "/".
std::string filing_document_url(const FilingForms& forms, std::string_view cik_text,
                                std::string_view accession, std::string_view document);

// The identifiers of one document's rows.
struct DocumentIds {
  std::string cik;        // the CIK text without leading zeros ("0" when nothing is left)
  std::string accession;  // the dashed accession of the parent directory; empty without one
  std::string document;   // the file name; empty when it is not UTF-8

  // The provenance of the document's rows: the form label and the link by
  // the filing catalogue (filing_form_label, filing_document_url), the
  // stored name as its document.
  Provenance provenance(const FilingForms& forms, std::string_view step_label,
                        std::string_view extracted_at) const;
};

// The identifiers of the document at `path` whose CIK text is `cik_text`.
DocumentIds document_ids(const std::filesystem::path& path, std::string_view cik_text);

// The file name of `path`; empty when it is not UTF-8.
std::string document_name(const std::filesystem::path& path);

// Whether `path` is a directory, links followed; false when its metadata
// cannot be read.
bool is_directory_path(const std::filesystem::path& path);

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_DOCUMENT_H_
