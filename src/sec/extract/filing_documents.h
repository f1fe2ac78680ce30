#ifndef PLOXEN_SEC_EXTRACT_FILING_DOCUMENTS_H_
#define PLOXEN_SEC_EXTRACT_FILING_DOCUMENTS_H_

// Finding the fetched filing documents under raw/filings: their names, the
// filing catalogue that says which form each filing is, and the walk that
// selects a step's documents.
//
// raw/filings/<cik>/<accession>/<file>: <cik> is the company's CIK in
// decimal (leading zeros allowed), <accession> the accession number as 18
// digits or dashed (10-2-6), <file> one document of the filing.

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sec/extract/text_set.h"

namespace sec::extract {

// The accession in dashed form: 18 ASCII digits become 10-2-6 digits joined
// by '-'; any other name comes back unchanged.
std::string format_accession(std::string_view directory_name);

// `cik` without its leading '0' characters; "0" when nothing is left.
std::string strip_cik_zeros(std::string_view cik);

// The CIK text of a filing document: the name of its grandparent directory.
// None when there is no grandparent or its name is not UTF-8.
std::optional<std::string> cik_of_filing_path(const std::filesystem::path& document);

// The dashed accession of a filing document: format_accession of its parent
// directory's name. None when there is no parent or its name is not UTF-8.
std::optional<std::string> accession_of_filing_path(const std::filesystem::path& document);

// Whether `name` is an Exhibit 21 document: lower-cased, it ends in ".htm",
// ".html" or ".txt" and contains "ex21", "exhibit21", "ex-21" or "exhibit-21".
bool is_exhibit21_document(std::string_view name);

// What the filing catalogue says of one filing.
struct IndexedFiling {
  std::string form_type;
  std::string primary_document;  // possibly empty

  bool operator==(const IndexedFiling&) const = default;
};

// Accession (dashed) to what the catalogue says of the filing.
using FilingForms = TextMap<IndexedFiling>;

// Reads the filing catalogue at `index_csv` (the columns "accession_number"
// and "form_type", and "primary_document" where there is one, found by
// name). Records that cannot be read, have another number of fields than the
// header, hold text that is not UTF-8 or an empty accession or form are
// passed over; a later accession replaces an earlier one. With `wanted`, only
// those accessions are kept. A file that cannot be opened, or lacks either
// of the first two columns, gives an empty map.
FilingForms load_filing_forms(const std::filesystem::path& index_csv,
                              const TextSet* wanted = nullptr);

// The dashed accessions of the filing directories under `filings_dir`
// (raw/filings/<cik>/<accession>, links followed).
TextSet fetched_accessions(const std::filesystem::path& filings_dir);

// The files three levels under `filings_dir` whose UTF-8 name `take` accepts,
// in directory-listing order, not sorted. Levels one (CIK) and two
// (accession) are entered only when they are directories, links followed; at
// level three the file type is not looked at. Directories that cannot be
// listed and entries that cannot be read are passed over.
std::vector<std::filesystem::path> walk_filing_documents(
    const std::filesystem::path& filings_dir, const std::function<bool(std::string_view)>& take);

// The files of walk_filing_documents(filings_dir, take) whose filing (the
// dashed accession of their directory) is listed in `forms`; nothing when
// `forms` is empty.
std::vector<std::filesystem::path> list_indexed_documents(
    const std::filesystem::path& filings_dir, const FilingForms& forms,
    const std::function<bool(std::string_view)>& take);

// The documents (".htm", ".html" or ".txt" in any case) of the filings whose
// form type in `forms` is one of `form_types` (exact comparison), in the
// order of walk_filing_documents. No CIK filter is applied here.
std::vector<std::filesystem::path> list_filings(const std::filesystem::path& filings_dir,
                                                const FilingForms& forms,
                                                std::span<const std::string_view> form_types);

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_FILING_DOCUMENTS_H_
