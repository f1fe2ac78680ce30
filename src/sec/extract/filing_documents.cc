#include "sec/extract/filing_documents.h"

#include <algorithm>
#include <system_error>

#include "sec/csv_reader.h"
#include "text/ascii_case.h"
#include "text/char_class.h"
#include "text/utf8.h"

namespace sec::extract {

namespace fs = std::filesystem;

namespace {

// The name of `path`'s last component when it has one and it is UTF-8.
std::optional<std::string> utf8_name(const fs::path& path) {
  std::string name = path.filename().string();
  // A path that ends in a separator or is a root has an empty filename and gives none.
  if (name.empty() || !text::is_valid_utf8(name)) return std::nullopt;
  return name;
}

// Calls visit(entry) for each entry of `dir` in listing order. A directory
// that cannot be listed yields nothing; a listing that fails part way ends
// there.
template <typename Visit>
void for_each_entry(const fs::path& dir, Visit&& visit) {
  std::error_code error;
  fs::directory_iterator it(dir, error);
  // increment(error) sets the error instead of throwing, and the loop test then stops at the first
  // failure.
  for (; !error && it != fs::directory_iterator(); it.increment(error)) visit(*it);
}

// Whether `entry` is a directory, links followed; false when its metadata
// cannot be read.
bool is_directory(const fs::directory_entry& entry) {
  std::error_code error;
  return entry.is_directory(error) && !error;
}

// Calls visit(accession directory) for every raw/filings/<cik>/<accession>.
template <typename Visit>
void for_each_filing_directory(const fs::path& filings_dir, Visit&& visit) {
  for_each_entry(filings_dir, [&](const fs::directory_entry& cik) {
    // Plain files at the CIK level are skipped, and only directories at the accession level are
    // visited.
    if (!is_directory(cik)) return;
    for_each_entry(cik.path(), [&](const fs::directory_entry& accession) {
      if (is_directory(accession)) visit(accession.path());
    });
  });
}

bool has_document_extension(std::string_view name) {
  // The comparison ignores case, so "D123.HTM" matches, while ".xml" and ".xhtml" names do not.
  std::string lower = text::ascii_lowercase(name);
  return lower.ends_with(".htm") || lower.ends_with(".html") || lower.ends_with(".txt");
}

struct FormColumns {
  size_t accession;
  size_t form_type;
  // The primary document column is optional; without it, every catalogued filing gets an empty
  // primary document.
  std::optional<size_t> primary_document;
};

std::optional<FormColumns> find_form_columns(const std::vector<std::string_view>& header) {
  auto column = [&](std::string_view name) -> std::optional<size_t> {
    for (size_t i = 0; i < header.size(); ++i) {
      // When a header names a column twice, the first occurrence is used.
      if (header[i] == name) return i;
    }
    return std::nullopt;
  };
  std::optional<size_t> accession = column("accession_number");
  std::optional<size_t> form_type = column("form_type");
  if (!accession || !form_type) return std::nullopt;
  return FormColumns{*accession, *form_type, column("primary_document")};
}

bool all_utf8(const std::vector<std::string_view>& fields) {
  for (std::string_view field : fields) {
    if (!text::is_valid_utf8(field)) return false;
  }
  return true;
}

}  // namespace

std::string format_accession(std::string_view name) {
  // Any other name is returned unchanged, so a name that already has dashes passes through. For
  // example, "000032019324000012" becomes "0000320193-24-000012": 10 digits, then 2, then the
  // remaining 6.
  if (name.size() != 18 || !std::all_of(name.begin(), name.end(), text::is_ascii_digit)) {
    return std::string(name);
  }
  std::string dashed;
  dashed.reserve(20);
  dashed.append(name.substr(0, 10)).append("-").append(name.substr(10, 2)).append("-");
  dashed.append(name.substr(12));
  return dashed;
}

std::string strip_cik_zeros(std::string_view cik) {
  size_t first = cik.find_first_not_of('0');
  // An all-zero or empty CIK gives "0", not an empty string.
  if (first == std::string_view::npos) return "0";
  return std::string(cik.substr(first));
}

std::optional<std::string> cik_of_filing_path(const fs::path& document) {
  // For "raw/filings/0000320193/acc/x.htm" the grandparent is "raw/filings/0000320193". A path
  // with fewer than three components has an empty grandparent.
  fs::path grandparent = document.parent_path().parent_path();
  if (grandparent.empty()) return std::nullopt;
  return utf8_name(grandparent);
}

std::optional<std::string> accession_of_filing_path(const fs::path& document) {
  fs::path parent = document.parent_path();
  if (parent.empty()) return std::nullopt;
  std::optional<std::string> name = utf8_name(parent);
  if (!name) return std::nullopt;
  // The name gets the same formatting as in fetched_accessions, so accessions from paths and from
  // the set compare equal.
  return format_accession(*name);
}

bool is_exhibit21_document(std::string_view name) {
  if (name.empty() || !has_document_extension(name)) return false;
  std::string lower = text::ascii_lowercase(name);
  // A marker can appear anywhere in the lowercased name, so "d12ex21.htm" and "EX-21.1.txt" both
  // match, and so does "ex210.htm".
  for (std::string_view marker : {"ex21", "exhibit21", "ex-21", "exhibit-21"}) {
    if (lower.find(marker) != std::string::npos) return true;
  }
  return false;
}

FilingForms load_filing_forms(const fs::path& index_csv, const TextSet* wanted) {
  FilingForms forms;
  auto reader = CsvReader::open(index_csv);
  // A missing or unreadable index, an index without a header record, or an index lacking either
  // required column gives an empty map rather than an error.
  if (!reader) return forms;
  std::vector<std::string_view> fields;
  if (reader->next(fields) != CsvReader::Status::Record) return forms;
  std::optional<FormColumns> columns = find_form_columns(fields);
  if (!columns) return forms;
  size_t width = fields.size();
  for (;;) {
    CsvReader::Status status = reader->next(fields);
    // A malformed record is skipped and reading goes on; any status other than Record or Malformed
    // ends the loop.
    if (status == CsvReader::Status::Malformed) continue;
    if (status != CsvReader::Status::Record) break;
    // Skipping rows whose width differs from the header also keeps every column index within the
    // row.
    if (fields.size() != width) continue;
    std::string_view accession = fields[columns->accession];
    std::string_view form_type = fields[columns->form_type];
    if (accession.empty() || form_type.empty()) continue;
    if (wanted != nullptr && !wanted->contains(accession)) continue;
    // Every field of the row must be UTF-8, not just the fields kept.
    if (!all_utf8(fields)) continue;
    std::string_view primary_document;
    if (columns->primary_document) primary_document = fields[*columns->primary_document];
    // When an accession appears in several rows, the last one wins.
    forms.insert_or_assign(std::string(accession),
                           IndexedFiling{std::string(form_type), std::string(primary_document)});
  }
  return forms;
}

TextSet fetched_accessions(const fs::path& filings_dir) {
  TextSet accessions;
  for_each_filing_directory(filings_dir, [&](const fs::path& accession) {
    if (std::optional<std::string> name = utf8_name(accession)) {
      accessions.insert(format_accession(*name));
    }
  });
  return accessions;
}

std::vector<fs::path> walk_filing_documents(const fs::path& filings_dir,
                                            const std::function<bool(std::string_view)>& take) {
  std::vector<fs::path> documents;
  for_each_filing_directory(filings_dir, [&](const fs::path& accession) {
    for_each_entry(accession, [&](const fs::directory_entry& entry) {
      std::optional<std::string> name = utf8_name(entry.path());
      // take sees only the file name, and entries of any kind, including subdirectories, are
      // offered to it.
      if (name && take(*name)) documents.push_back(entry.path());
    });
  });
  return documents;
}

std::vector<fs::path> list_indexed_documents(const fs::path& filings_dir, const FilingForms& forms,
                                             const std::function<bool(std::string_view)>& take) {
  std::vector<fs::path> documents;
  // An empty catalogue returns at once without walking the tree.
  if (forms.empty()) return documents;
  for (fs::path& path : walk_filing_documents(filings_dir, take)) {
    std::optional<std::string> accession = accession_of_filing_path(path);
    if (accession && forms.contains(*accession)) documents.push_back(std::move(path));
  }
  return documents;
}

std::vector<fs::path> list_filings(const fs::path& filings_dir, const FilingForms& forms,
                                   std::span<const std::string_view> form_types) {
  std::vector<fs::path> selected;
  if (forms.empty()) return selected;
  for (fs::path& document : walk_filing_documents(filings_dir, has_document_extension)) {
    std::optional<std::string> accession = accession_of_filing_path(document);
    if (!accession) continue;
    auto form = forms.find(*accession);
    if (form == forms.end()) continue;
    // The form type must equal one of the listed types exactly, with case significant, so "s-1"
    // does not match "S-1".
    if (std::find(form_types.begin(), form_types.end(), form->second.form_type) !=
        form_types.end()) {
      selected.push_back(std::move(document));
    }
  }
  return selected;
}

}  // namespace sec::extract
