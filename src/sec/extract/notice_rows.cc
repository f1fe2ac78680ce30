/*
 * Writes the rows of one parsed Form 144 or Form D notice into the table sink, and counts each
 * call as one file read. A Form 144 gives a filer identity keyed by CIK, planned-sale rows and
 * rows for past sales in the insider-transaction table. A Form D gives one offering row, plus a
 * use-of-proceeds row when its summary is not empty. CIKs pass through strip_cik_zeros before they
 * are used in keys and cells.
 */
#include "sec/extract/notice_rows.h"

#include <fmt/format.h>

#include <string>

#include "sec/extract/number_text.h"
#include "sec/extract/util.h"

namespace sec::extract {

SecResult<void> write_form144_rows(const parsers::Form144Doc& notice, std::string_view accession,
                                   std::string_view document, TableSink& sink,
                                   IdentitySets& identities, std::string_view extracted_at,
                                   FormStats& stats) {
  // Counted before any write, so a notice whose writes fail still counts as read.
  ++stats.files_read;
  std::string issuer_cik = strip_cik_zeros(notice.issuer_cik);
  std::string filer_cik = strip_cik_zeros(notice.filer_cik);
  std::string person_key = "cik-" + filer_cik;
  // The same filer across several notices gets one identity row per run, because insert_new
  // accepts the key only once.
  if (insert_new(identities.person_keys, person_key)) {
    auto written =
        write_identity_row(sink.writer(Table::kPerson), {person_key, notice.filer_name, filer_cik});
    if (!written) return written;
  }
  // One provenance serves both loops; its source_lot keeps counting from the planned sales into
  // the sellers.
  Provenance row = Provenance::of_document("144", accession, filer_cik, document, extracted_at);
  std::string market_value = number_text(notice.aggregate_market_value);
  // With two planned sales and three sellers, the lots are 0 and 1, then 2, 3 and 4. Seller ids
  // restart at "-hist-0", so a seller's id index and its lot differ.
  uint64_t lot = 0;
  for (const parsers::Form144SecurityInfo& sale : notice.securities_to_be_sold) {
    row.source_lot = lot;
    std::string nid = fmt::format("{}-plan-{}", accession, lot);
    std::string shares = number_text(sale.shares);
    // The notice-level market value is repeated in every planned-sale row.
    auto written = write_info_row(sink.writer(Table::kPlannedSale),
                                  {nid, person_key, issuer_cik, sale.security_class, shares,
                                   sale.approx_sale_date, notice.broker_name, market_value, "",
                                   notice.securities_acquired_date, notice.nature_of_acquisition},
                                  row);
    if (!written) return written;
    ++stats.rows_written;
    ++lot;
  }
  for (size_t j = 0; j < notice.sellers.size(); ++j, ++lot) {
    const parsers::Form144Seller& sale = notice.sellers[j];
    row.source_lot = lot;
    std::string nid = fmt::format("{}-hist-{}", accession, j);
    std::string shares = number_text(sale.amount_sold);
    std::string proceeds = number_text(sale.gross_proceeds);
    // Past sales are written with the fixed type "sale" and code "S".
    auto written = write_info_row(sink.writer(Table::kInsiderTransaction),
                                  {nid, person_key, issuer_cik, "sale", sale.security_class,
                                   sale.sale_date, "S", shares, "", proceeds, "", "0", "", ""},
                                  row);
    if (!written) return written;
    ++stats.rows_written;
  }
  return {};
}

SecResult<void> write_formd_rows(const parsers::FormDDoc& notice, std::string_view accession,
                                 std::string_view document, TableSink& sink,
                                 std::string_view extracted_at, FormStats& stats) {
  ++stats.files_read;
  std::string issuer_cik = strip_cik_zeros(notice.cik);
  // The Form D provenance carries the issuer CIK, while Form 144 provenance carries the filer CIK.
  Provenance provenance =
      Provenance::of_document("D", accession, issuer_cik, document, extracted_at);
  std::string nid = std::string(accession) + "-d";
  std::string gross = number_text(notice.total_offering_amount);
  std::string net = number_text(notice.total_amount_sold);
  // The id is the accession plus "-d". The gross cell takes the total offering amount and the net
  // cell the total amount sold, with the currency fixed to "USD".
  auto written = write_info_row(
      sink.writer(Table::kOffering),
      {nid, issuer_cik, "private_placement", "", "", gross, net, "USD", "0"}, provenance);
  if (!written) return written;
  ++stats.rows_written;
  // An empty summary ends after the offering row and returns success.
  if (notice.use_of_proceeds_summary.empty()) return {};
  std::string uop_nid = std::string(accession) + "-uop";
  written = write_info_row(sink.writer(Table::kUseOfProceeds),
                           {uop_nid, issuer_cik, "general", "", notice.use_of_proceeds_summary},
                           provenance);
  if (!written) return written;
  ++stats.rows_written;
  return {};
}

}  // namespace sec::extract
