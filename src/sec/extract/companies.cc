#include "sec/extract/companies.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "sec/extract/financials.h"
#include "sec/extract/tables.h"
#include "sec/extract/util.h"
#include "sec/extract/zip_archive.h"
#include "text/utf8.h"
#include "util/decimal.h"
#include "util/read_file.h"
#include "workdir/workdir.h"

namespace sec::extract {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFilingIndexColumns[] = {
    "accession_number", "cik", "form_type", "filed_date", "report_date", "primary_document"};
constexpr std::string_view kSicColumns[] = {"sic", "description"};

// Whether `path` is a regular file, links followed.
bool is_regular_file_at(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// "CIK" and the CIK zero-padded to ten digits, ".json".
std::string submission_file_name(uint64_t cik) { return fmt::format("CIK{:010}.json", cik); }

// Adds to `ciks` the numeric names of the directories in raw/filings and the
// CIKs of the "companyfacts_CIK<n>.json" files in raw/financials.
void collect_ciks_on_disk(const workdir::SecWorkdir& dirs, std::set<uint64_t>& ciks) {
  std::error_code error;
  for (fs::directory_iterator it(dirs.filings_dir(), error);
       !error && it != fs::directory_iterator(); it.increment(error)) {
    std::string name = it->path().filename().string();
    std::error_code kind_error;
    if (!text::is_valid_utf8(name) || !it->is_directory(kind_error)) continue;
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
  return i < column.size() ? column[i] : std::string_view();
}

// The state of one company and filing-index pass.
class CompanyPass {
 public:
  CompanyPass(const ExtractFilter& filter, CsvWriter& company, TextSet& company_keys,
              CsvWriter& filing_index)
      : filter_(filter),
        company_(company),
        company_keys_(company_keys),
        filing_index_(filing_index) {}

  // Reads one document and writes its rows; an unreadable one is counted.
  SecResult<void> take(std::string_view document) {
    SecResult<SubmissionRecord> record = read_submission(document);
    if (!record) {
      count_parse_error();
      return {};
    }
    return write_company_and_filings(*record, filter_, company_, company_keys_, filing_index_,
                                     summary_.sic_descriptions);
  }

  void count_parse_error() { ++summary_.submission_parse_errors; }

  SecResult<void> per_company(const workdir::SecWorkdir& dirs, const std::set<uint64_t>& ciks);
  SecResult<void> whole_archive(const fs::path& archive_path);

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
  std::string document_;  // the bytes of the current archive entry
};

SecResult<void> CompanyPass::per_company(const workdir::SecWorkdir& dirs,
                                         const std::set<uint64_t>& ciks) {
  fs::path submissions_dir = dirs.submissions_paths().parent_path();
  std::optional<ZipArchive> archive;  // opened at its first use
  for (uint64_t cik : ciks) {
    std::string name = submission_file_name(cik);
    fs::path own_file = submissions_dir / name;
    if (is_regular_file_at(own_file)) {
      std::optional<std::string> document = util::read_file(own_file);
      if (!document) {
        count_parse_error();
        continue;
      }
      if (auto taken = take(*document); !taken) return taken;
      continue;
    }
    if (!archive) {
      SecResult<ZipArchive> opened = ZipArchive::open(dirs.submissions_paths());
      if (!opened) return std::unexpected(std::move(opened.error()));
      archive.emplace(std::move(*opened));
    }
    std::optional<uint64_t> index = archive->find(name);
    if (!index) continue;
    auto entry = archive->open_entry(*index);
    if (!entry) {
      if (!entry.error().not_found()) count_parse_error();
      continue;
    }
    if (!entry->read_all(document_)) {
      count_parse_error();
      continue;
    }
    if (auto taken = take(document_); !taken) return taken;
  }
  return {};
}

SecResult<void> CompanyPass::whole_archive(const fs::path& archive_path) {
  SecResult<ZipArchive> archive = ZipArchive::open(archive_path);
  if (!archive) return std::unexpected(std::move(archive.error()));
  uint64_t count = archive->entry_count();
  for (uint64_t i = 0; i < count; ++i) {
    auto entry = archive->open_entry(i);
    if (!entry) {
      count_parse_error();
      continue;
    }
    std::optional<std::string_view> name = archive->entry_name(i);
    if (!name || !name->starts_with("CIK") || !name->ends_with(".json")) continue;
    if (!entry->read_all(document_)) {
      count_parse_error();
      continue;
    }
    if (auto taken = take(document_); !taken) return taken;
  }
  return {};
}

}  // namespace

SecError filing_index_row_error(std::string_view error) {
  return SecError::Malformed(fmt::format("filing_index.csv row: {}", error));
}

SecResult<void> write_company_and_filings(const SubmissionRecord& record,
                                          const ExtractFilter& filter, CsvWriter& company,
                                          TextSet& company_keys, CsvWriter& filing_index,
                                          SicMap& sic_descriptions) {
  if (record.cik.empty() || record.name.empty()) return {};
  if (!filter.admits_cik_text(record.cik)) return {};
  std::string cik = strip_cik_zeros(record.cik);
  if (insert_new(company_keys, cik)) {
    std::string tickers = joined(record.tickers);
    std::string exchanges = joined(record.exchanges);
    SecResult<void> written =
        write_identity_row(company, {cik, record.name, record.sic, record.sic_description,
                                     record.state_of_incorporation, record.fiscal_year_end, tickers,
                                     exchanges, record.entity_type, record.former_names});
    if (!written) return written;
  }
  if (!record.sic.empty() && !sic_descriptions.contains(record.sic)) {
    sic_descriptions.emplace(record.sic, record.sic_description);
  }
  const RawRecent& recent = record.filings.recent;
  for (size_t i = 0; i < recent.accession_number.size(); ++i) {
    std::string_view accession = recent.accession_number[i];
    if (accession.empty()) continue;
    std::string_view form = cell(recent.form, i);
    if (!filter.admits_form(form)) continue;
    std::string_view filed = cell(recent.filing_date, i);
    if (!year_in_range(filter, filed)) continue;
    auto written =
        filing_index.write_record({accession, cik, form, filed, cell(recent.report_date, i),
                                   cell(recent.primary_document, i)});
    if (!written) return std::unexpected(filing_index_row_error(written.error()));
  }
  return {};
}

SecResult<CompanyIndex> build_companies_and_filing_index(const fs::path& workdir,
                                                         const ExtractFilter& filter,
                                                         CsvWriter& company,
                                                         TextSet& company_keys) {
  workdir::SecWorkdir dirs{workdir};
  fs::path archive_path = dirs.submissions_paths();
  if (!is_regular_file_at(archive_path)) {
    return std::unexpected(SecError::Malformed(
        fmt::format("missing {}; run fetch_submissions_bulk first", archive_path.string())));
  }
  auto filing_index = start_output_file(dirs.processed_csv("filing_index"));
  if (!filing_index) {
    return std::unexpected(
        SecError::Malformed("filing_index.csv open: " + util::describe(filing_index.error())));
  }
  if (auto header = filing_index->write_record(kFilingIndexColumns); !header) {
    return std::unexpected(SecError::Malformed("filing_index.csv header: " + header.error()));
  }

  CompanyPass pass(filter, company, company_keys, *filing_index);
  std::set<uint64_t> ciks;
  if (filter.ciks) {
    ciks = *filter.ciks;
  } else {
    collect_ciks_on_disk(dirs, ciks);
  }
  SecResult<void> passed = filter.ciks || !ciks.empty() ? pass.per_company(dirs, ciks)
                                                        : pass.whole_archive(archive_path);
  if (!passed) return std::unexpected(std::move(passed.error()));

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
  std::sort(rows.begin(), rows.end());
  for (const auto& [code, description] : rows) {
    if (auto row = writer->write_record({code, description}); !row) {
      return std::unexpected(SecError::Malformed("sic.csv row: " + row.error()));
    }
  }
  if (auto flushed = writer->flush(); !flushed) {
    return std::unexpected(file_failure_error(flushed.error()));
  }
  return std::move(*writer);
}

}  // namespace sec::extract
