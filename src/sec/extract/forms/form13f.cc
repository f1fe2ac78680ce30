/*
 * Extracts 13F information tables from XML documents whose names mark them as info tables, within
 * filings listed in the catalogue, and parses them into holdings. Each admitted table writes an
 * institutional_manager identity row once per CIK and a security identity row once per CUSIP. It
 * also writes one institutional_holding row for each holding that has a CUSIP. The key sets in
 * run.identities persist across documents, so identities written for an earlier table are not
 * repeated.
 */
#include "sec/extract/forms/form13f.h"

#include <fmt/format.h>

#include <fstream>
#include <utility>

#include "sec/extract/document.h"
#include "sec/extract/number_text.h"
#include "sec/extract/steps.h"
#include "workdir/workdir.h"

namespace sec::extract {

namespace fs = std::filesystem;

namespace {

constexpr size_t kReadBuffer = 8192;

SecResult<void> write_info_table(const fs::path& path, const InfoTable& table, RunContext& run,
                                 FormStats& stats) {
  DocumentIds ids = document_ids(path, table.cik);
  // insert_new succeeds only for a CIK not yet seen, and the manager row uses that CIK for both of
  // its cells.
  if (insert_new(run.identities.manager_keys, ids.cik)) {
    auto written =
        write_identity_row(run.sink.writer(Table::kInstitutionalManager), {ids.cik, ids.cik});
    if (!written) return written;
  }
  Provenance row = ids.provenance(run.forms, "13F-HR", run.extracted_at);
  CsvWriter& holdings = run.sink.writer(Table::kInstitutionalHolding);
  for (size_t i = 0; i < table.holdings.size(); ++i) {
    const parsers::InfoTableHolding& holding = table.holdings[i];
    // Holdings without a CUSIP are skipped, but i still advances, so lots and ids keep each
    // holding's position in the table.
    if (holding.cusip.empty()) continue;
    if (insert_new(run.identities.security_keys, holding.cusip)) {
      auto written =
          write_identity_row(run.sink.writer(Table::kSecurity),
                             {holding.cusip, holding.name_of_issuer, holding.title_of_class});
      if (!written) return written;
    }
    // One Provenance is reused, and only its lot changes per holding.
    row.source_lot = i;
    std::string nid = fmt::format("{}-{}-{}", ids.accession, i, holding.cusip);
    std::string value = number_text(holding.value);
    std::string shares = number_text(holding.shares);
    std::string sole = number_text(holding.voting_sole);
    std::string shared = number_text(holding.voting_shared);
    std::string none = number_text(holding.voting_none);
    auto written = write_info_row(
        holdings,
        {nid, ids.cik, holding.cusip, holding.name_of_issuer, holding.title_of_class, holding.figi,
         value, shares, holding.shares_type, holding.put_call, holding.investment_discretion, sole,
         shared, none, holding.other_managers, ""},
        row);
    if (!written) return written;
    ++stats.rows_written;
  }
  return {};
}

}  // namespace

bool is_info_table_name(std::string_view name) {
  // Matching is case-sensitive apart from the two spellings of 13f, so "form13fInfoTable.xml"
  // matches but "INFOTABLE.xml" does not.
  if (!name.ends_with(".xml")) return false;
  return name.find("13f") != std::string_view::npos || name.find("13F") != std::string_view::npos ||
         name.find("infotable") != std::string_view::npos;
}

DocumentOutcome<InfoTable> parse_13f_filing(const fs::path& path, const ExtractFilter& filter) {
  std::ifstream file;
  char buffer[kReadBuffer];
  // The stack buffer serves every read, since parsing finishes inside this function.
  file.rdbuf()->pubsetbuf(buffer, sizeof buffer);
  file.open(path, std::ios::binary);
  if (!file) return Failed{};
  SecResult<std::vector<parsers::InfoTableHolding>> holdings =
      parsers::form13f::parse_info_table(file);
  if (!holdings) return Failed{};
  // An empty table is skipped before the CIK directory and filter are looked at.
  if (holdings->empty()) return Skipped{};
  std::optional<std::string> cik = admitted_cik(path, filter);
  if (!cik) return Skipped{};
  return InfoTable{std::move(*holdings), std::move(*cik)};
}

SecResult<FormStats> extract_13f(RunContext& run) {
  FormStats stats;
  fs::path filings_dir = workdir::SecWorkdir{run.workdir}.filings_dir();
  if (!is_directory_path(filings_dir)) return stats;
  // Only documents of filings present in the catalogue are taken, whatever their form type.
  std::vector<fs::path> paths = list_indexed_documents(filings_dir, run.forms, is_info_table_name);
  auto done = run_documents(
      std::span<const fs::path>(paths),
      [&](const fs::path& path) { return parse_13f_filing(path, run.filter); },
      [&](const fs::path& path, const InfoTable& table) {
        return write_info_table(path, table, run, stats);
      },
      stats);
  if (!done) return std::unexpected(std::move(done.error()));
  return stats;
}

}  // namespace sec::extract
