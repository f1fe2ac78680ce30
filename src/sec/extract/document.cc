/*
 * Supports the per-document extractors: reads a filing file as UTF-8 text, takes the company CIK
 * from the file's grandparent directory and checks it against the run filter, and builds the
 * identifiers and provenance of the document's rows. The form label and link are looked up in the
 * filing catalogue by dashed accession, so document_ids has to yield the accession in that same
 * form for those lookups to find the filing.
 */
#include "sec/extract/document.h"

#include <system_error>

#include "sec/filing_names.h"
#include "text/utf8.h"
#include "util/read_file.h"

namespace sec::extract {

namespace fs = std::filesystem;

std::optional<std::string> read_utf8_document(const fs::path& path) {
  std::optional<std::string> text = util::read_file(path);
  // A file that cannot be read and a file that is not UTF-8 both give none, so callers cannot tell
  // the two cases apart.
  if (!text || !text::is_valid_utf8(*text)) return std::nullopt;
  return text;
}

std::optional<std::string> admitted_cik(const fs::path& document, const ExtractFilter& filter) {
  std::optional<std::string> cik = cik_of_filing_path(document);
  if (!cik || !filter.admits_cik_text(*cik)) return std::nullopt;
  return cik;
}

std::optional<parsers::CikFilter> xml_cik_filter(const ExtractFilter& filter) {
  if (!filter.ciks) return std::nullopt;
  return parsers::CikFilter(filter.ciks->begin(), filter.ciks->end());
}

std::string document_name(const fs::path& path) {
  std::string name = path.filename().string();
  return text::is_valid_utf8(name) ? name : std::string();
}

std::string_view filing_form_label(const FilingForms& forms, std::string_view accession,
                                   std::string_view step_label) {
  auto filing = forms.find(accession);
  return filing == forms.end() ? step_label : std::string_view(filing->second.form_type);
}

std::string filing_document_url(const FilingForms& forms, std::string_view cik_text,
                                std::string_view accession, std::string_view document) {
  if (document != kOwnershipDocumentFile && document != kInfoTableFile) {
    return archive_source_url(cik_text, accession, document);
  }
  auto filing = forms.find(accession);
  // The information table never passes this test, so it always gets the folder link. The ownership
  // document also gets the folder link when its filing is not in the catalogue, its primary
  // document yields no file name, or check_primary_document rejects it.
  if (document == kOwnershipDocumentFile && filing != forms.end()) {
    std::string_view primary = filing->second.primary_document;
    std::string_view name = primary_document_file(primary);
    if (!name.empty() && check_primary_document(primary)) {
      return archive_source_url(cik_text, accession, name);
    }
  }
  return archive_source_url(cik_text, accession, "");
}

Provenance DocumentIds::provenance(const FilingForms& forms, std::string_view step_label,
                                   std::string_view extracted_at) const {
  Provenance provenance = Provenance::of_document(filing_form_label(forms, accession, step_label),
                                                  accession, cik, document, extracted_at);
  provenance.source_url = filing_document_url(forms, cik, accession, document);
  return provenance;
}

DocumentIds document_ids(const fs::path& path, std::string_view cik_text) {
  // For example, the CIK text "0000320193" becomes "320193", and a parent directory named with 18
  // digits becomes its dashed accession.
  return DocumentIds{strip_cik_zeros(cik_text), accession_of_filing_path(path).value_or(""),
                     document_name(path)};
}

bool is_directory_path(const fs::path& path) {
  std::error_code error;
  // The error_code overload keeps a failed metadata read from throwing.
  return fs::is_directory(path, error) && !error;
}

}  // namespace sec::extract
