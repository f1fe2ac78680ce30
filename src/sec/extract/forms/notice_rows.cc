/*
 * Turns a parsed Form 144 notice and a parsed Form D notice into table rows. write_form144_rows
 * writes the filer's person row, a planned-sale row per security to be sold, and an
 * insider-transaction row per past sale; each planned sale takes its broker, market value and
 * acquisition cells from planned_sale_cells and acquisition_of_sale. write_formd_rows writes one
 * offering row and, when the notice has a summary, one use-of-proceeds row. Both stop at the first
 * failed write and return its error, keeping the rows already written and counted.
 */
#include "sec/extract/forms/notice_rows.h"

#include <fmt/format.h>

#include <string>

#include "sec/extract/document.h"
#include "sec/extract/filing_documents.h"
#include "sec/extract/number_text.h"
#include "text/ascii_case.h"

namespace sec::extract {

namespace {

// Class titles match without regard to ASCII case, so "Common Stock" and "COMMON STOCK" are the
// same class.
bool same_class(std::string_view a, std::string_view b) {
  return text::ascii_lowercase(a) == text::ascii_lowercase(b);
}

// The cells a planned sale takes from its block, its acquisition or, where
// these lack them, the document.
struct PlannedSaleCells {
  // The views point into the notice, so the cells are good only while it lives; market_value is
  // owned because number_text builds it.
  std::string_view broker_name;
  std::string market_value;
  std::string_view acquired_date;
  std::string_view nature_of_acquisition;
};

// i must index securities_to_be_sold. When acquisition_of_sale finds a block, its date and nature
// replace the document's, even if the block's cells are empty.
PlannedSaleCells planned_sale_cells(const parsers::Form144Doc& notice, size_t i) {
  const parsers::Form144SecurityInfo& sale = notice.securities_to_be_sold[i];
  PlannedSaleCells cells{
      sale.broker_name.empty() ? notice.broker_name : sale.broker_name,
      number_text(sale.aggregate_market_value.value_or(notice.aggregate_market_value)),
      notice.securities_acquired_date, notice.nature_of_acquisition};
  if (const parsers::Form144Acquisition* acquisition = acquisition_of_sale(notice, i)) {
    cells.acquired_date = acquisition->acquired_date;
    cells.nature_of_acquisition = acquisition->nature_of_acquisition;
  }
  return cells;
}

}  // namespace

// Example: blocks of class "Common" and "Preferred", and sale 1 of class "common": block 1 does
// not match, so the loop returns block 0. Null comes only when no block matches and sale is at or
// past the end of acquisitions.
const parsers::Form144Acquisition* acquisition_of_sale(const parsers::Form144Doc& notice,
                                                       size_t sale) {
  const auto& acquisitions = notice.acquisitions;
  const parsers::Form144Acquisition* same_position =
      sale < acquisitions.size() ? &acquisitions[sale] : nullptr;
  // .at throws std::out_of_range when sale is no valid planned-sale index.
  std::string_view security_class = notice.securities_to_be_sold.at(sale).security_class;
  if (same_position != nullptr && same_class(same_position->security_class, security_class)) {
    return same_position;
  }
  for (const parsers::Form144Acquisition& acquisition : acquisitions) {
    if (same_class(acquisition.security_class, security_class)) return &acquisition;
  }
  return same_position;
}

SecResult<void> write_form144_rows(const parsers::Form144Doc& notice,
                                   const XmlDocumentSource& source, TableSink& sink,
                                   IdentitySets& identities, FormStats& stats) {
  // The file is counted as read before any write, so a failed write still leaves it counted.
  ++stats.files_read;
  std::string issuer_cik = strip_cik_zeros(notice.issuer_cik);
  std::string filer_cik = strip_cik_zeros(notice.filer_cik);
  std::string person_key = "cik-" + filer_cik;
  // insert_new guards the person row, so a filer already in identities.person_keys gets no second
  // one.
  if (insert_new(identities.person_keys, person_key)) {
    auto written =
        write_identity_row(sink.writer(Table::kPerson), {person_key, notice.filer_name, filer_cik});
    if (!written) return written;
  }
  DocumentIds ids{filer_cik, std::string(source.accession), std::string(source.document)};
  Provenance row = ids.provenance(source.forms, "144", source.extracted_at);
  // One lot counter runs through both loops: with 2 planned and 3 past sales the lots are 0 and 1,
  // then 2, 3 and 4, while the ids restart at plan-0 and hist-0.
  uint64_t lot = 0;
  for (size_t i = 0; i < notice.securities_to_be_sold.size(); ++i, ++lot) {
    const parsers::Form144SecurityInfo& sale = notice.securities_to_be_sold[i];
    PlannedSaleCells cells = planned_sale_cells(notice, i);
    row.source_lot = lot;
    std::string nid = fmt::format("{}-plan-{}", source.accession, i);
    std::string shares = number_text(sale.shares);
    auto written = write_info_row(
        sink.writer(Table::kPlannedSale),
        {nid, person_key, issuer_cik, sale.security_class, shares, sale.approx_sale_date,
         cells.broker_name, cells.market_value, "", cells.acquired_date,
         cells.nature_of_acquisition},
        row);
    if (!written) return written;
    ++stats.rows_written;
  }
  for (size_t j = 0; j < notice.sellers.size(); ++j, ++lot) {
    const parsers::Form144Seller& sale = notice.sellers[j];
    row.source_lot = lot;
    std::string nid = fmt::format("{}-hist-{}", source.accession, j);
    std::string shares = number_text(sale.amount_sold);
    std::string proceeds = number_text(sale.gross_proceeds);
    // A past sale becomes an insider transaction with direction "sale", code "S", no price, its
    // gross proceeds as the value and derivative flag "0".
    auto written = write_info_row(sink.writer(Table::kInsiderTransaction),
                                  {nid, person_key, issuer_cik, "sale", sale.security_class,
                                   sale.sale_date, "S", shares, "", proceeds, "", "0", "", ""},
                                  row);
    if (!written) return written;
    ++stats.rows_written;
  }
  return {};
}

SecResult<void> write_formd_rows(const parsers::FormDDoc& notice, const XmlDocumentSource& source,
                                 TableSink& sink, FormStats& stats) {
  ++stats.files_read;
  std::string issuer_cik = strip_cik_zeros(notice.cik);
  DocumentIds ids{issuer_cik, std::string(source.accession), std::string(source.document)};
  Provenance provenance = ids.provenance(source.forms, "D", source.extracted_at);
  std::string nid = std::string(source.accession) + "-d";
  std::string gross = number_text(notice.total_offering_amount);
  std::string net = number_text(notice.total_amount_sold);
  auto written = write_info_row(
      sink.writer(Table::kOffering),
      {nid, issuer_cik, "private_placement", "", "", gross, net, "USD", "0"}, provenance);
  if (!written) return written;
  ++stats.rows_written;
  if (notice.use_of_proceeds_summary.empty()) return {};
  std::string uop_nid = std::string(source.accession) + "-uop";
  written = write_info_row(sink.writer(Table::kUseOfProceeds),
                           {uop_nid, issuer_cik, "general", "", notice.use_of_proceeds_summary},
                           provenance);
  if (!written) return written;
  ++stats.rows_written;
  return {};
}

}  // namespace sec::extract
