/*
 * Builds the company rows and processed filing_index.csv from submission JSON documents, and
 * sic.csv from the SIC descriptions seen along the way. build_companies_and_filing_index takes its
 * CIKs from the filter or from raw data on disk. With CIKs it reads each company's own file or its
 * archive entry (per_company); with none it streams every document of the bulk archive
 * (whole_archive). Both paths hand each result to CompanyPass::take, which counts a failure or
 * calls write_company_and_filings. document_rows turns a parsed record into the company cells and
 * pre-encoded filing rows, and write_sic_csv later writes the collected map in sorted order.
 */
#include "sec/extract/companies.h"

#include <fmt/format.h>

#include <algorithm>
#include <new>
#include <optional>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "sec/extract/archive_documents.h"
#include "sec/extract/filing_documents.h"
#include "sec/extract/tables.h"
#include "sec/extract/zip_archive.h"
#include "sec/filing_names.h"
#include "text/utf8.h"
#include "util/byte_budget.h"
#include "util/decimal.h"
#include "util/read_file.h"
#include "workdir/workdir.h"

namespace sec::extract {

namespace fs = std::filesystem;

namespace {

// The same order as the cells that document_rows encodes: accession, cik, form, filed, report and
// primary document.
constexpr std::string_view kFilingIndexColumns[] = {
    "accession_number", "cik", "form_type", "filed_date", "report_date", "primary_document"};
constexpr std::string_view kSicColumns[] = {"sic", "description"};
// Where the company row holds the SIC code; its description follows.
constexpr size_t kSicCell = 2;

// Whether `path` is a regular file, links followed.
bool is_regular_file_at(const fs::path& path) {
  // With the error_code overload, a failed status check reads as false instead of throwing.
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// "CIK" and the CIK zero-padded to ten digits, ".json".
std::string submission_file_name(uint64_t cik) { return fmt::format("CIK{:010}.json", cik); }

// Adds to `ciks` the numeric names of the directories in raw/filings and the
// CIKs of the "companyfacts_CIK<n>.json" files in raw/financials.
void collect_ciks_on_disk(const workdir::SecWorkdir& dirs, std::set<uint64_t>& ciks) {
  // An unreadable directory quietly ends its loop. The second iterator's constructor resets error,
  // so a failure in raw/filings does not stop the raw/financials loop.
  std::error_code error;
  for (fs::directory_iterator it(dirs.filings_dir(), error);
       !error && it != fs::directory_iterator(); it.increment(error)) {
    std::string name = it->path().filename().string();
    std::error_code kind_error;
    // Names that are not UTF-8 are skipped, and so is anything that is not a directory; kind_error
    // is ignored, so a failed check counts as not a directory.
    if (!text::is_valid_utf8(name) || !it->is_directory(kind_error)) continue;
    // A directory named "320193" adds 320193; a name that parse_unsigned_decimal rejects adds
    // nothing.
    if (std::optional<uint64_t> cik = util::parse_unsigned_decimal(name)) ciks.insert(*cik);
  }
  for (fs::directory_iterator it(dirs.financials_dir(), error);
       !error && it != fs::directory_iterator(); it.increment(error)) {
    std::string name = it->path().filename().string();
    if (!text::is_valid_utf8(name)) continue;
    std::optional<std::string_view> digits = company_facts_cik(name);
    if (!digits) continue;
    if (std::optional<uint64_t> cik = util::parse_unsigned_decimal(*digits)) ciks.insert(*cik);
  }
}

// {"AAPL", "AAPLX"} gives "AAPL; AAPLX"; an empty list gives the empty text.
std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += "; ";
    text += items[i];
  }
  return text;
}

// Element i of a recent-filings column, or the empty text past its end.
std::string_view cell(const TextList& column, size_t i) {
  // The recent-filings columns may be shorter than accession_number, and the cells they lack read
  // as empty.
  return i < column.size() ? column[i] : std::string_view();
}

SecError zip_error(const ZipFailure& failure) { return SecError::Zip(failure.text); }

// The state of one company and filing-index pass.
class CompanyPass {
 public:
  CompanyPass(const ExtractFilter& filter, CsvWriter& company, TextSet& company_keys,
              CsvWriter& filing_index)
      : filter_(filter),
        company_(company),
        company_keys_(company_keys),
        filing_index_(filing_index) {}

  // Writes the rows of one parsed document, or counts and names the failure.
  SecResult<void> take(std::string_view name, const SecResult<DocumentRows>& rows) {
    // A document that cannot be read or parsed is counted and the pass goes on; only write errors
    // end it.
    if (!rows) {
      count_failure(name, rows.error());
      return {};
    }
    return write_company_and_filings(*rows, company_, company_keys_, filing_index_,
                                     summary_.sic_descriptions);
  }

  void count_failure(std::string_view name, const SecError& error) {
    ++summary_.submission_parse_errors;
    // Only the first kNamedFailures failures are named, while the count keeps growing.
    if (summary_.failed_submissions.size() < kNamedFailures) {
      summary_.failed_submissions.push_back(fmt::format("{}: {}", name, message(error)));
    }
  }

  SecResult<void> per_company(const workdir::SecWorkdir& dirs, const std::set<uint64_t>& ciks);
  SecResult<void> whole_archive(const fs::path& archive_path);

  // Moves the summary out, so it is called once, after the pass.
  CompanyIndexSummary finish() {
    summary_.distinct_sic_codes = summary_.sic_descriptions.size();
    return std::move(summary_);
  }

 private:
  const ExtractFilter& filter_;
  CsvWriter& company_;
  TextSet& company_keys_;
  CsvWriter& filing_index_;
  CompanyIndexSummary summary_;
  // Reused for every archive entry in per_company, so its buffer is not allocated again for each
  // company.
  std::string document_;  // the bytes of the current archive entry
};

SecResult<void> CompanyPass::per_company(const workdir::SecWorkdir& dirs,
                                         const std::set<uint64_t>& ciks) {
  // A company's own file lies in the same directory as the archive.
  fs::path submissions_dir = dirs.submissions_paths().parent_path();
  // The archive is opened lazily, so a run where every CIK has its own file never opens it.
  std::optional<ZipArchive> archive;  // opened at its first use
  for (uint64_t cik : ciks) {
    std::string name = submission_file_name(cik);
    fs::path own_file = submissions_dir / name;
    // A company's own file takes precedence over its archive entry.
    if (is_regular_file_at(own_file)) {
      std::optional<std::string> document = util::read_file(own_file);
      if (!document) {
        count_failure(name, SecError::Io("cannot read " + own_file.string()));
        continue;
      }
      if (auto taken = take(name, parse_document(*document, filter_)); !taken) return taken;
      continue;
    }
    if (!archive) {
      SecResult<ZipArchive> opened = ZipArchive::open(dirs.submissions_paths());
      // A failure to open the archive ends the whole pass, unlike a failure of one document.
      if (!opened) return std::unexpected(std::move(opened.error()));
      archive.emplace(std::move(*opened));
    }
    std::optional<uint64_t> index = archive->find(name);
    // A CIK absent from the archive is skipped without counting a failure.
    if (!index) continue;
    auto entry = archive->open_entry(*index);
    if (!entry) {
      // An entry reported as not_found is skipped silently too; any other open failure is counted.
      if (!entry.error().not_found()) count_failure(name, zip_error(entry.error()));
      continue;
    }
    if (auto read = entry->read_all(document_); !read) {
      count_failure(name, zip_error(read.error()));
      continue;
    }
    if (auto taken = take(name, parse_document(document_, filter_)); !taken) return taken;
  }
  return {};
}

SecResult<void> CompanyPass::whole_archive(const fs::path& archive_path) {
  SecResult<ZipArchive> archive = ZipArchive::open(archive_path);
  if (!archive) return std::unexpected(std::move(archive.error()));
  // The budget bounds the bytes held by entries that have been read but not yet handed to take.
  util::ByteBudget budget(kArchiveBytesInFlight);
  return read_archive_documents(
      *archive, filter_, budget,
      [this](std::string_view name, const SecResult<DocumentRows>& rows) {
        return take(name, rows);
      });
}

}  // namespace

SecResult<DocumentRows> parse_document(std::string_view document, const ExtractFilter& filter) {
  // Only std::bad_alloc becomes a Decode error, so a document too large to parse fails alone;
  // other exceptions propagate.
  try {
    SecResult<SubmissionRecord> record = read_submission(document);
    if (!record) return std::unexpected(std::move(record.error()));
    return document_rows(*record, filter);
  } catch (const std::bad_alloc&) {
    return std::unexpected(SecError::Decode("submission JSON: out of memory"));
  }
}

SecError filing_index_row_error(std::string_view error) {
  return SecError::Malformed(fmt::format("filing_index.csv row: {}", error));
}

DocumentRows document_rows(const SubmissionRecord& record, const ExtractFilter& filter) {
  DocumentRows rows;
  // An empty cik or name gives rows with an empty cik, which write_company_and_filings writes
  // nothing for.
  if (record.cik.empty() || record.name.empty()) return rows;
  if (!filter.admits_cik_text(record.cik)) return rows;
  // The stripped CIK is the key in company_keys and the cik cell of every filing row.
  rows.cik = strip_cik_zeros(record.cik);
  // The cell order matters: kSicCell (2) must hold record.sic and the next cell its description.
  rows.company = {rows.cik,
                  record.name,
                  record.sic,
                  record.sic_description,
                  record.state_of_incorporation,
                  record.fiscal_year_end,
                  joined(record.tickers),
                  joined(record.exchanges),
                  record.entity_type,
                  record.former_names};
  const RawRecent& recent = record.filings.recent;
  // accession_number drives the loop. Rows without an accession, or rejected by the form or year
  // filter, are skipped.
  for (size_t i = 0; i < recent.accession_number.size(); ++i) {
    std::string_view accession = recent.accession_number[i];
    if (accession.empty()) continue;
    std::string_view form = cell(recent.form, i);
    if (!filter.admits_form(form)) continue;
    std::string_view filed = cell(recent.filing_date, i);
    if (!year_in_range(filter, filed)) continue;
    std::string_view cells[] = {accession, rows.cik, form, filed, cell(recent.report_date, i),
                                cell(recent.primary_document, i)};
    // The rows are encoded here, away from the writer, so they can be prepared wherever
    // parse_document runs and later written as they are by write_encoded.
    encode_csv_record(cells, rows.filings);
  }
  return rows;
}

SecResult<void> write_company_and_filings(const DocumentRows& rows, CsvWriter& company,
                                          TextSet& company_keys, CsvWriter& filing_index,
                                          SicMap& sic_descriptions) {
  // An empty cik means document_rows admitted nothing from this document.
  if (rows.cik.empty()) return {};
  // The company row is written only when insert_new adds the CIK, so a CIK already in
  // company_keys, including one from an earlier call, gets no second row.
  if (insert_new(company_keys, rows.cik)) {
    std::vector<std::string_view> cells(rows.company.begin(), rows.company.end());
    if (auto written = write_identity_row(company, cells); !written) return written;
  }
  const std::string& sic = rows.company[kSicCell];
  // The first description seen for a code is kept, and later ones are ignored.
  if (!sic.empty() && !sic_descriptions.contains(sic)) {
    sic_descriptions.emplace(sic, rows.company[kSicCell + 1]);
  }
  if (rows.filings.empty()) return {};
  // write_encoded does not check the width; the rows already hold the header's six cells.
  if (auto written = filing_index.write_encoded(rows.filings); !written) {
    return std::unexpected(filing_index_row_error(written.error()));
  }
  return {};
}

SecResult<CompanyIndex> build_companies_and_filing_index(const fs::path& workdir,
                                                         const ExtractFilter& filter,
                                                         CsvWriter& company,
                                                         TextSet& company_keys) {
  workdir::SecWorkdir dirs{workdir};
  fs::path archive_path = dirs.submissions_paths();
  // The archive must exist even when every requested CIK has its own file.
  if (!is_regular_file_at(archive_path)) {
    return std::unexpected(SecError::Malformed(
        fmt::format("missing {}; run fetch_submissions_bulk first", archive_path.string())));
  }
  auto filing_index = start_output_file(dirs.processed_csv("filing_index"));
  if (!filing_index) {
    return std::unexpected(
        SecError::Malformed("filing_index.csv open: " + util::describe(filing_index.error())));
  }
  // The header fixes the writer's width at six fields.
  if (auto header = filing_index->write_record(kFilingIndexColumns); !header) {
    return std::unexpected(SecError::Malformed("filing_index.csv header: " + header.error()));
  }

  CompanyPass pass(filter, company, company_keys, *filing_index);
  std::set<uint64_t> ciks;
  // CIKs given by the filter are used as they are, even when the set is empty.
  if (filter.ciks) {
    ciks = *filter.ciks;
  } else {
    collect_ciks_on_disk(dirs, ciks);
  }
  // Only when the filter gives no CIKs and none are found on disk is the whole archive read. An
  // empty filter set runs per_company over nothing and leaves only the header.
  SecResult<void> passed = filter.ciks || !ciks.empty() ? pass.per_company(dirs, ciks)
                                                        : pass.whole_archive(archive_path);
  if (!passed) return std::unexpected(std::move(passed.error()));

  // flush() leaves the target untouched; the writer is handed back in CompanyIndex for the caller
  // to commit.
  if (auto flushed = filing_index->flush(); !flushed) {
    return std::unexpected(file_failure_error(flushed.error()));
  }
  return CompanyIndex{pass.finish(), std::move(*filing_index)};
}

SecResult<CsvWriter> write_sic_csv(const fs::path& workdir, const SicMap& sic_descriptions) {
  auto writer = start_output_file(workdir::SecWorkdir{workdir}.processed_csv("sic"));
  if (!writer) {
    return std::unexpected(SecError::Malformed("sic.csv open: " + util::describe(writer.error())));
  }
  if (auto header = writer->write_record(kSicColumns); !header) {
    return std::unexpected(SecError::Malformed("sic.csv header: " + header.error()));
  }
  std::vector<std::pair<std::string_view, std::string_view>> rows(sic_descriptions.begin(),
                                                                  sic_descriptions.end());
  // Pairs sort as text, by code and then by description, so "100" comes before "20".
  std::sort(rows.begin(), rows.end());
  for (const auto& [code, description] : rows) {
    // Each row has two fields, matching the header's width.
    if (auto row = writer->write_record({code, description}); !row) {
      return std::unexpected(SecError::Malformed("sic.csv row: " + row.error()));
    }
  }
  if (auto flushed = writer->flush(); !flushed) {
    return std::unexpected(file_failure_error(flushed.error()));
  }
  // Returned without commit, like the filing index, so the caller decides when to replace sic.csv.
  return std::move(*writer);
}

}  // namespace sec::extract
