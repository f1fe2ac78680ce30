/*
 * Runs the 8-K step by listing every document of 8-K and 8-K/A filings and parsing each in the
 * chunked runner into disclosed items, officer changes and an earnings release. On the writing
 * side these become corporate_event rows, officer_change rows with a named person, and
 * earnings_release rows. A Failed parse counts as a parse error and a Skipped one writes nothing.
 * The first write error ends the step.
 */
#include "sec/extract/forms/eight_k.h"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "sec/extract/document.h"
#include "sec/extract/number_text.h"
#include "sec/extract/shared_rows.h"
#include "sec/extract/slug.h"
#include "sec/extract/steps.h"
#include "workdir/workdir.h"

namespace sec::extract {

namespace fs = std::filesystem;

namespace {

SecResult<void> write_items(const EightKFindings& found, const DocumentIds& ids,
                            const Provenance& provenance, RunContext& run, FormStats& stats) {
  // Each item row's id joins the accession and item code with '-', so accession A with item "5.02"
  // gives "A-5.02".
  for (const parsers::EightKItem& item : found.items) {
    auto written = write_info_row(run.sink.writer(Table::kCorporateEvent),
                                  {fmt::format("{}-{}", ids.accession, item.item_code), ids.cik,
                                   item.item_code, item.description, ""},
                                  provenance);
    if (!written) return written;
    ++stats.rows_written;
  }
  // The index numbers the changes within the document, giving ids "{accession}-oc-0", "-oc-1" and
  // so on.
  for (size_t i = 0; i < found.changes.size(); ++i) {
    const parsers::OfficerChange& change = found.changes[i];
    std::string key = person_key(change.person_name);
    // The person row is written before the change row that carries its key.
    if (auto written = write_named_person(key, change.person_name, run); !written) return written;
    auto written = write_info_row(
        run.sink.writer(Table::kOfficerChange),
        {fmt::format("{}-oc-{}", ids.accession, i), ids.cik, change.person_name, key,
         change.change_type, change.position_title, change.effective_date, change.reason_summary},
        provenance);
    if (!written) return written;
    ++stats.rows_written;
  }
  return {};
}

SecResult<void> write_release(const parsers::EarningsRelease& release, const DocumentIds& ids,
                              const Provenance& provenance, RunContext& run, FormStats& stats) {
  // The id is the accession followed by "-earnings"; every figure goes through number_text, in the
  // order of the earnings_release columns.
  std::array<std::string, 12> cells = {ids.accession + "-earnings",
                                       ids.cik,
                                       release.period_end_date,
                                       release.fiscal_period,
                                       number_text(release.revenue),
                                       number_text(release.net_income),
                                       number_text(release.eps_basic),
                                       number_text(release.eps_diluted),
                                       number_text(release.guidance_revenue_low),
                                       number_text(release.guidance_revenue_high),
                                       number_text(release.guidance_eps_low),
                                       number_text(release.guidance_eps_high)};
  auto written = write_info_row_owned(run.sink.writer(Table::kEarningsRelease), cells, provenance);
  // Only rows_written grows here; a release never counts toward files_read.
  if (written) ++stats.rows_written;
  return written;
}

// A document with items counts as read once its item and change rows are
// written; a release adds its row without counting the document.
SecResult<void> write_eight_k_rows(const fs::path& path, const EightKFindings& found,
                                   RunContext& run, FormStats& stats) {
  DocumentIds ids = document_ids(path, found.cik);
  // The provenance takes the filing's form type from run.forms, with "8-K" as the label when the
  // catalogue lacks the filing.
  Provenance provenance = ids.provenance(run.forms, "8-K", run.extracted_at);
  if (!found.items.empty()) {
    if (auto written = write_items(found, ids, provenance, run, stats); !written) return written;
    // files_read grows only after every item and change row is written, so a write error leaves
    // the document uncounted.
    ++stats.files_read;
  }
  // A release is written whether or not items were found.
  if (found.release) return write_release(*found.release, ids, provenance, run, stats);
  return {};
}

}  // namespace

DocumentOutcome<EightKFindings> parse_eight_k_document(const fs::path& path,
                                                       const ExtractFilter& filter) {
  std::optional<std::string> text = read_utf8_document(path);
  if (!text) return Failed{};
  EightKFindings found;
  found.items = parsers::parse_items(*text);
  // Officer changes are parsed only when items exist, so an exhibit that holds only a release
  // skips that parse.
  if (!found.items.empty()) found.changes = parsers::parse_officer_changes(*text);
  found.release = parsers::parse_earnings_release(*text);
  // Documents with nothing to write are skipped before the CIK directory and filter are consulted.
  if (found.items.empty() && !found.release) return Skipped{};
  std::optional<std::string> cik = admitted_cik(path, filter);
  if (!cik) return Skipped{};
  found.cik = std::move(*cik);
  return found;
}

SecResult<FormStats> extract_eight_k(RunContext& run) {
  FormStats stats;
  fs::path filings_dir = workdir::SecWorkdir{run.workdir}.filings_dir();
  // A missing filings directory yields zero stats, not an error.
  if (!is_directory_path(filings_dir)) return stats;
  std::vector<fs::path> paths = list_filings(filings_dir, run.forms, kEightKForms);
  auto done = run_chunked(
      std::span<const fs::path>(paths),
      [&](const fs::path& path) { return parse_eight_k_document(path, run.filter); },
      [&](const fs::path& path, DocumentOutcome<EightKFindings> outcome) -> SecResult<void> {
        // Parse failures are counted and do not stop the step.
        if (std::holds_alternative<Failed>(outcome)) {
          ++stats.parse_errors;
          return {};
        }
        if (std::holds_alternative<Skipped>(outcome)) return {};
        return write_eight_k_rows(path, std::get<EightKFindings>(outcome), run, stats);
      });
  // A write error from the handler ends the step with that error.
  if (!done) return std::unexpected(std::move(done.error()));
  return stats;
}

}  // namespace sec::extract
