/*
 * Runs the prospectus step over the indexed filings of the given form types. parse_offering_filing
 * reads one document, runs the four offering parsers and admits it only when something was found
 * and its CIK passes the filter. write_offering_rows then writes an offering row, a person and a
 * selling-stockholder row per holder, an underwriter row per underwriter and a use-of-proceeds
 * row, all under one provenance labelled with form_label. extract_offerings joins the two through
 * run_documents, with one FormStats shared by the writer.
 */
#include "sec/extract/forms/offerings.h"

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

// Writes a row of owned cells and counts it.
template <size_t N>
SecResult<void> write_counted(CsvWriter& writer, const std::array<std::string, N>& cells,
                              const Provenance& provenance, FormStats& stats) {
  // Only a successful write is counted.
  auto written = write_info_row_owned(writer, cells, provenance);
  if (written) ++stats.rows_written;
  return written;
}

// Rows are written in a fixed order and the first failed write returns at once, leaving the rows
// already written in place and counted.
SecResult<void> write_offering_rows(const fs::path& path, const OfferingFindings& found,
                                    std::string_view form_label, RunContext& run,
                                    FormStats& stats) {
  DocumentIds ids = document_ids(path, found.cik);
  Provenance provenance = ids.provenance(run.forms, form_label, run.extracted_at);
  if (const auto& terms = found.terms) {
    // The offering id is the accession plus "-offering", so one document gives at most one
    // offering row; the currency cell is always "USD" and the last cell empty.
    std::array<std::string, 9> cells = {ids.accession + "-offering",
                                        ids.cik,
                                        terms->offering_type,
                                        number_text(terms->shares_offered),
                                        number_text(terms->price_per_share),
                                        number_text(terms->gross_proceeds),
                                        number_text(terms->net_proceeds),
                                        "USD",
                                        ""};
    auto written = write_counted(run.sink.writer(Table::kOffering), cells, provenance, stats);
    if (!written) return written;
  }
  for (size_t i = 0; i < found.selling_holders.size(); ++i) {
    const parsers::SellingHolderRow& holder = found.selling_holders[i];
    // The person key comes from the holder's name alone, so the same name in two documents gives
    // the same key; the person is written before the holder's row, and a failure there stops the
    // document.
    std::string key = person_key(holder.holder_name);
    if (auto written = write_named_person(key, holder.holder_name, run); !written) {
      return written;
    }
    // Holder ids carry their position: the third holder of accession A is "A-ss-2".
    std::array<std::string, 9> cells = {fmt::format("{}-ss-{}", ids.accession, i),
                                        key,
                                        holder.holder_name,
                                        ids.cik,
                                        number_text(holder.shares_before),
                                        number_text(holder.shares_offered),
                                        number_text(holder.shares_after),
                                        "",
                                        ""};
    auto written =
        write_counted(run.sink.writer(Table::kSellingStockholder), cells, provenance, stats);
    if (!written) return written;
  }
  for (size_t i = 0; i < found.underwriters.size(); ++i) {
    const parsers::UnderwriterRow& underwriter = found.underwriters[i];
    std::array<std::string, 6> cells = {fmt::format("{}-uw-{}", ids.accession, i),
                                        underwriter.underwriter_name,
                                        ids.cik,
                                        "",
                                        number_text(underwriter.shares_underwritten),
                                        ""};
    auto written = write_counted(run.sink.writer(Table::kUnderwriter), cells, provenance, stats);
    if (!written) return written;
  }
  if (const auto& use = found.use_of_proceeds) {
    std::array<std::string, 5> cells = {ids.accession + "-uop", ids.cik, use->category,
                                        number_text(use->amount_usd), use->narrative};
    auto written = write_counted(run.sink.writer(Table::kUseOfProceeds), cells, provenance, stats);
    if (!written) return written;
  }
  return {};
}

}  // namespace

DocumentOutcome<OfferingFindings> parse_offering_filing(const fs::path& path,
                                                        const ExtractFilter& filter) {
  // Unreadable text is a failure, not a skip.
  std::optional<std::string> text = read_utf8_document(path);
  if (!text) return Failed{};
  OfferingFindings found;
  found.terms = parsers::parse_offering_terms(*text);
  found.selling_holders = parsers::parse_selling_holders(*text);
  found.underwriters = parsers::parse_underwriters(*text);
  found.use_of_proceeds = parsers::parse_use_of_proceeds(*text);
  // A document is kept when any one parser gives a result; only when all four come up empty is it
  // skipped.
  if (!found.terms && found.selling_holders.empty() && found.underwriters.empty() &&
      !found.use_of_proceeds) {
    return Skipped{};
  }
  std::optional<std::string> cik = admitted_cik(path, filter);
  if (!cik) return Skipped{};
  found.cik = std::move(*cik);
  return found;
}

SecResult<FormStats> extract_offerings(RunContext& run,
                                       std::span<const std::string_view> form_types,
                                       std::string_view form_label) {
  FormStats stats;
  // A missing filings directory is no error: the step returns zeroed stats.
  fs::path filings_dir = workdir::SecWorkdir{run.workdir}.filings_dir();
  if (!is_directory_path(filings_dir)) return stats;
  std::vector<fs::path> paths = list_filings(filings_dir, run.forms, form_types);
  // stats is shared by reference between the row writer and run_documents, which receives it too.
  auto done = run_documents(
      std::span<const fs::path>(paths),
      [&](const fs::path& path) { return parse_offering_filing(path, run.filter); },
      [&](const fs::path& path, const OfferingFindings& found) {
        return write_offering_rows(path, found, form_label, run, stats);
      },
      stats);
  if (!done) return std::unexpected(std::move(done.error()));
  return stats;
}

}  // namespace sec::extract
