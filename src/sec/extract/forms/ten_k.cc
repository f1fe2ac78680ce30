/*
 * Makes two passes over the filings directory. First, extract_annual_reports runs run_chunked over
 * the 10-K and 10-K/A documents, writing ownership-table and related-party rows. Then the Exhibit
 * 21 documents of every indexed filing go through run_documents and become subsidiary rows. Both
 * passes share one stats object and use kFormLabel as the fallback label. An error in the first
 * pass returns before the second pass starts.
 */
#include "sec/extract/forms/ten_k.h"

#include <fmt/format.h>

#include <utility>

#include "sec/extract/document.h"
#include "sec/extract/shared_rows.h"
#include "sec/extract/steps.h"
#include "workdir/workdir.h"

namespace sec::extract {

namespace fs = std::filesystem;

namespace {

// The fallback label for both passes, so an Exhibit 21 document whose filing the catalogue lacks
// is also labelled "10-K".
constexpr std::string_view kFormLabel = "10-K";

SecResult<void> write_ten_k_rows(const fs::path& path, const TenKFindings& found, RunContext& run,
                                 FormStats& stats) {
  DocumentIds ids = document_ids(path, found.cik);
  Provenance provenance = ids.provenance(run.forms, kFormLabel, run.extracted_at);
  // The same table writer as the proxy step, but here with the "it12-" prefix and no holder roles.
  auto written = write_ownership_table_rows(found.ownership, "it12-", HolderRoles::kNone, ids,
                                            provenance, run, stats);
  if (!written) return written;
  return write_related_party_rows(found.related_party, ids, provenance, run, stats);
}

SecResult<void> write_subsidiaries(const fs::path& path, const Subsidiaries& found, RunContext& run,
                                   FormStats& stats) {
  DocumentIds ids = document_ids(path, found.cik);
  Provenance provenance = ids.provenance(run.forms, kFormLabel, run.extracted_at);
  for (size_t i = 0; i < found.subsidiaries.size(); ++i) {
    const parsers::Subsidiary& subsidiary = found.subsidiaries[i];
    // Unlike the other steps' ids, this one starts with the CIK: CIK, accession and index, for
    // example "320193-A-0".
    auto written = write_info_row(run.sink.writer(Table::kSubsidiary),
                                  {fmt::format("{}-{}-{}", ids.cik, ids.accession, i), ids.cik,
                                   subsidiary.name, subsidiary.jurisdiction},
                                  provenance);
    if (!written) return written;
    ++stats.rows_written;
  }
  return {};
}

// Annual reports count rows only: a document that cannot be read or gives
// nothing counts nowhere.
SecResult<void> extract_annual_reports(const fs::path& filings_dir, RunContext& run,
                                       FormStats& stats) {
  std::vector<fs::path> paths = list_filings(filings_dir, run.forms, kTenKForms);
  // run_chunked rather than run_documents, so there is no per-document counting; the callback
  // receives the whole outcome and only rows add to stats.
  return run_chunked(
      std::span<const fs::path>(paths),
      [&](const fs::path& path) { return parse_ten_k_document(path, run.filter); },
      [&](const fs::path& path, DocumentOutcome<TenKFindings> outcome) -> SecResult<void> {
        // Only findings are written; Failed and Skipped outcomes return success and leave no
        // trace.
        if (const auto* found = std::get_if<TenKFindings>(&outcome)) {
          return write_ten_k_rows(path, *found, run, stats);
        }
        return {};
      });
}

}  // namespace

DocumentOutcome<TenKFindings> parse_ten_k_document(const fs::path& path,
                                                   const ExtractFilter& filter) {
  std::optional<std::string> text = read_utf8_document(path);
  if (!text) return Failed{};
  TenKFindings found;
  // Unlike the proxy step, the ownership parser is called here without contents ranges.
  found.ownership = parsers::parse_ownership_table(*text);
  found.related_party = parsers::parse_related_party(*text);
  // A document where both parsers find nothing is skipped before the CIK lookup.
  if (found.ownership.empty() && found.related_party.empty()) return Skipped{};
  std::optional<std::string> cik = admitted_cik(path, filter);
  if (!cik) return Skipped{};
  found.cik = std::move(*cik);
  return found;
}

DocumentOutcome<Subsidiaries> parse_exhibit21_filing(const fs::path& path,
                                                     const ExtractFilter& filter) {
  std::optional<std::string> text = read_utf8_document(path);
  if (!text) return Failed{};
  std::vector<parsers::Subsidiary> subsidiaries = parsers::parse_subsidiaries(*text);
  if (subsidiaries.empty()) return Skipped{};
  std::optional<std::string> cik = admitted_cik(path, filter);
  if (!cik) return Skipped{};
  return Subsidiaries{std::move(subsidiaries), std::move(*cik)};
}

std::vector<fs::path> list_exhibit21_documents(const fs::path& filings_dir,
                                               const FilingForms& forms) {
  // The filter is a predicate on the name, so the filing's form does not matter.
  return list_indexed_documents(filings_dir, forms, is_exhibit21_document);
}

SecResult<FormStats> extract_ten_k(RunContext& run) {
  FormStats stats;
  fs::path filings_dir = workdir::SecWorkdir{run.workdir}.filings_dir();
  if (!is_directory_path(filings_dir)) return stats;
  // Annual reports go first; their error returns before any Exhibit 21 document is listed.
  if (auto done = extract_annual_reports(filings_dir, run, stats); !done) {
    return std::unexpected(std::move(done.error()));
  }
  std::vector<fs::path> exhibits = list_exhibit21_documents(filings_dir, run.forms);
  auto done = run_documents(
      std::span<const fs::path>(exhibits),
      [&](const fs::path& path) { return parse_exhibit21_filing(path, run.filter); },
      [&](const fs::path& path, const Subsidiaries& found) {
        return write_subsidiaries(path, found, run, stats);
      },
      stats);
  if (!done) return std::unexpected(std::move(done.error()));
  return stats;
}

}  // namespace sec::extract
