#ifndef PLOXEN_SEC_EXTRACT_PROVENANCE_H_
#define PLOXEN_SEC_EXTRACT_PROVENANCE_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sec::extract {

// Where the rows of one document come from: the eight columns that follow
// the own columns of every info table, in column order. Copy it to set the
// lot, page or paragraph of some rows.
struct Provenance {
  std::string source_form;       // the filing's form type, or the step's own label
  std::string source_accession;  // normally with dashes
  std::string source_document;   // the document's file name; may be empty
  std::string source_url;        // root-relative archive path of what EDGAR serves
  std::optional<uint64_t> source_lot;
  std::optional<uint64_t> source_page;
  std::optional<uint64_t> source_paragraph;
  std::string source_extracted_at;  // the run's stamp

  // The provenance of a document; lot, page and paragraph absent.
  static Provenance of_document(std::string_view form_label, std::string_view accession,
                                std::string_view cik_text, std::string_view document,
                                std::string_view extracted_at);

  // The eight cells in column order; an absent number is the empty text.
  std::array<std::string, 8> columns() const;
};

// The names of the eight provenance columns, in order.
inline constexpr std::array<std::string_view, 8> kProvenanceColumns = {
    "source_form", "source_accession", "source_document",  "source_url",
    "source_lot",  "source_page",      "source_paragraph", "source_extracted_at"};

// "/Archives/edgar/data/{cik}/{accession}/{document}": the CIK without its
// leading zeros, the accession without its dashes, the document unchanged.
std::string archive_source_url(std::string_view cik_text, std::string_view accession,
                               std::string_view document);

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_PROVENANCE_H_
