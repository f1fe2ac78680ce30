/*
 * Builds the eight provenance cells that end every info-table row. of_document fills the text
 * fields and derives the archive path, leaving lot, page and paragraph unset so that callers can
 * set them on a copy. columns then renders all eight in the order of kProvenanceColumns.
 */
#include "sec/extract/provenance.h"

namespace sec::extract {

namespace {

// An absent number becomes the empty cell rather than "0", so a row without a page is told apart
// from one on page 0.
std::string number_cell(std::optional<uint64_t> number) {
  return number ? std::to_string(*number) : std::string();
}

}  // namespace

Provenance Provenance::of_document(std::string_view form_label, std::string_view accession,
                                   std::string_view cik_text, std::string_view document,
                                   std::string_view extracted_at) {
  Provenance provenance;
  provenance.source_form = form_label;
  provenance.source_accession = accession;
  provenance.source_document = document;
  provenance.source_url = archive_source_url(cik_text, accession, document);
  provenance.source_extracted_at = extracted_at;
  return provenance;
}

std::array<std::string, 8> Provenance::columns() const {
  return {source_form,
          source_accession,
          source_document,
          source_url,
          number_cell(source_lot),
          number_cell(source_page),
          number_cell(source_paragraph),
          source_extracted_at};
}

std::string archive_source_url(std::string_view cik_text, std::string_view accession,
                               std::string_view document) {
  std::string url = "/Archives/edgar/data/";
  // Leading zeros are skipped by finding the first other character, so a CIK text "0001234567"
  // gives the segment "1234567".
  size_t first_significant = cik_text.find_first_not_of('0');
  if (first_significant != std::string_view::npos) url += cik_text.substr(first_significant);
  url += '/';
  // Every dash is dropped, so "0001234567-23-000045" becomes "000123456723000045"; other
  // characters pass through unchanged.
  for (char c : accession) {
    if (c != '-') url += c;
  }
  url += '/';
  url += document;
  return url;
}

}  // namespace sec::extract
