/*
 * Reads each proxy statement of the kProxyForms filings, runs six parsers over its text, and
 * writes what they find as ownership, compensation, proposal, pay ratio, audit fee and
 * related-party rows. extract_proxy lists the filings and extract_proxy_filings hands them to
 * run_documents, which calls parse_proxy_filing for each path and write_proxy_rows for each
 * document that yields findings. Every row of one document shares one Provenance built from its
 * DocumentIds. Writing follows a fixed order, and the first failed write ends that document and is
 * returned up to extract_proxy.
 */
#include "sec/extract/forms/proxy.h"

#include <fmt/format.h>

#include <utility>

#include "sec/extract/document.h"
#include "sec/extract/number_text.h"
#include "sec/extract/shared_rows.h"
#include "sec/extract/slug.h"
#include "sec/extract/steps.h"
#include "sec/parsers/contents_entry.h"
#include "workdir/workdir.h"

namespace sec::extract {

namespace fs = std::filesystem;

namespace {

// True only when all six findings are empty; the CIK is not part of the test because it is filled
// in after this check.
bool found_nothing(const ProxyFindings& found) {
  return found.ownership.empty() && found.compensation.empty() && found.proposals.empty() &&
         !found.pay_ratio && !found.audit_fees && found.related_party.empty();
}

// For each compensation row, ensures the named person exists and then writes one 14-cell row whose
// id is the accession plus "-comp-" plus the index, so the second row of accession A gets
// "A-comp-1".
SecResult<void> write_compensation(const ProxyFindings& found, const DocumentIds& ids,
                                   const Provenance& base, RunContext& run, FormStats& stats) {
  for (size_t i = 0; i < found.compensation.size(); ++i) {
    const parsers::CompensationRow& pay = found.compensation[i];
    std::string key = person_key(pay.person_name);
    // The person identity is written before the row that refers to it; if that write fails, the
    // function returns before writing this person's compensation row.
    if (auto written = write_named_person(key, pay.person_name, run); !written) return written;
    // number_text leaves a cell empty for an amount that is absent or zero, so a zero bonus and a
    // missing one read the same.
    std::array<std::string, 14> cells = {fmt::format("{}-comp-{}", ids.accession, i),
                                         pay.person_name,
                                         key,
                                         ids.cik,
                                         pay.fiscal_year,
                                         pay.position_title,
                                         number_text(pay.salary),
                                         number_text(pay.bonus),
                                         number_text(pay.stock_awards),
                                         number_text(pay.option_awards),
                                         number_text(pay.non_equity_incentive),
                                         number_text(pay.pension_change),
                                         number_text(pay.other_compensation),
                                         number_text(pay.total)};
    auto written = write_info_row_owned(run.sink.writer(Table::kCompensation), cells, base);
    if (!written) return written;
    // Only compensation rows are counted here; identity rows written by write_named_person do not
    // add to rows_written.
    ++stats.rows_written;
  }
  return {};
}

// Writes one row per proposal ("A-prop-0", "A-prop-1", and so on), then at most one pay ratio row
// and at most one audit fee row. Those two use fixed suffixes, so each accession has at most one
// of each.
SecResult<void> write_governance(const ProxyFindings& found, const DocumentIds& ids,
                                 const Provenance& base, RunContext& run, FormStats& stats) {
  for (size_t i = 0; i < found.proposals.size(); ++i) {
    const parsers::Proposal& proposal = found.proposals[i];
    auto written = write_info_row(
        run.sink.writer(Table::kProposal),
        {fmt::format("{}-prop-{}", ids.accession, i), ids.cik, "", proposal.proposal_number,
         proposal.description, proposal.board_recommendation, proposal.proposal_type},
        base);
    if (!written) return written;
    ++stats.rows_written;
  }
  // Written only when the parser found a pay ratio; otherwise nothing is written and nothing is
  // counted.
  if (const auto& ratio = found.pay_ratio) {
    std::array<std::string, 6> cells = {ids.accession + "-payratio",
                                        ids.cik,
                                        ratio->fiscal_year,
                                        number_text(ratio->ceo_total_comp),
                                        number_text(ratio->median_employee_comp),
                                        number_text(ratio->ratio)};
    auto written = write_info_row_owned(run.sink.writer(Table::kCeoPayRatio), cells, base);
    if (!written) return written;
    ++stats.rows_written;
  }
  if (const auto& fees = found.audit_fees) {
    std::array<std::string, 8> cells = {ids.accession + "-auditfees",
                                        ids.cik,
                                        fees->fiscal_year,
                                        fees->auditor_name,
                                        number_text(fees->audit_fees),
                                        number_text(fees->audit_related_fees),
                                        number_text(fees->tax_fees),
                                        number_text(fees->other_fees)};
    auto written = write_info_row_owned(run.sink.writer(Table::kAuditFees), cells, base);
    if (!written) return written;
    ++stats.rows_written;
  }
  return {};
}

SecResult<void> write_proxy_rows(const fs::path& path, const ProxyFindings& found, RunContext& run,
                                 FormStats& stats) {
  // All rows of the document are linked through these ids and share this base provenance.
  DocumentIds ids = document_ids(path, found.cik);
  Provenance base = ids.provenance(run.forms, "DEF 14A", run.extracted_at);
  // Proxy ownership rows use no key prefix and the directors-and-officers role set, while the 10-K
  // step writes the same table with "it12-" and no roles.
  if (auto written = write_ownership_table_rows(
          found.ownership, "", HolderRoles::kDirectorsAndOfficers, ids, base, run, stats);
      !written) {
    return written;
  }
  if (auto written = write_compensation(found, ids, base, run, stats); !written) return written;
  if (auto written = write_governance(found, ids, base, run, stats); !written) return written;
  // Related-party rows come last, and their write result is the document's result.
  return write_related_party_rows(found.related_party, ids, base, run, stats);
}

}  // namespace

// The whole document is parsed before its CIK is checked, so a document the filter refuses still
// costs a full parse.
DocumentOutcome<ProxyFindings> parse_proxy_filing(const fs::path& path,
                                                  const ExtractFilter& filter) {
  std::optional<std::string> text = read_utf8_document(path);
  // Failed, as opposed to Skipped, marks a document that could not be read at all, not one that
  // yielded nothing.
  if (!text) return Failed{};
  // The ownership table and the governance parsers share one search for the
  // tables of contents, and the governance parsers one conversion.
  std::vector<parsers::ByteRange> tables = parsers::contents_tables(*text);
  ProxyFindings found;
  // The ownership parser and proxy_text both receive the contents ranges computed once above.
  found.ownership = parsers::parse_ownership_table(*text, tables);
  // These two parsers work on the raw text and take no contents ranges.
  found.compensation = parsers::parse_summary_compensation(*text);
  found.related_party = parsers::parse_related_party(*text);
  // Last, so that no other parser runs beside the prepared text.
  parsers::ProxyText statement = parsers::proxy_text(*text, tables);
  found.proposals = parsers::parse_proposals(statement);
  found.pay_ratio = parsers::parse_pay_ratio(statement);
  found.audit_fees = parsers::parse_audit_fees(statement);
  // Checked before admitted_cik, so a document with no findings is skipped without a CIK lookup.
  if (found_nothing(found)) return Skipped{};
  std::optional<std::string> cik = admitted_cik(path, filter);
  // A missing CIK directory and a refused CIK both end as Skipped, just like a document with no
  // findings.
  if (!cik) return Skipped{};
  found.cik = std::move(*cik);
  return found;
}

// run_documents gets a parse callback and a write callback; only documents that parse to findings
// reach write_proxy_rows. Every document shares the same stats by reference.
SecResult<void> extract_proxy_filings(std::span<const fs::path> paths, RunContext& run,
                                      FormStats& stats) {
  return run_documents(
      paths, [&](const fs::path& path) { return parse_proxy_filing(path, run.filter); },
      [&](const fs::path& path, const ProxyFindings& found) {
        return write_proxy_rows(path, found, run, stats);
      },
      stats);
}

// A missing filings directory gives zeroed stats, not an error. If a write fails, the error is
// returned and the partly filled stats are dropped.
SecResult<FormStats> extract_proxy(RunContext& run) {
  FormStats stats;
  fs::path filings_dir = workdir::SecWorkdir{run.workdir}.filings_dir();
  if (!is_directory_path(filings_dir)) return stats;
  std::vector<fs::path> paths = list_filings(filings_dir, run.forms, kProxyForms);
  if (auto done = extract_proxy_filings(paths, run, stats); !done) {
    return std::unexpected(std::move(done.error()));
  }
  return stats;
}

}  // namespace sec::extract
