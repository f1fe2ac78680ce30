#include "sec/extract/shared_rows.h"

#include <fmt/format.h>

#include <string>

#include "sec/extract/number_text.h"

namespace sec::extract {

SecResult<void> write_named_person(std::string_view key, std::string_view name, RunContext& run) {
  if (!insert_new(run.identities.person_keys, key)) return {};
  return write_identity_row(run.sink.writer(Table::kPerson), {key, name, ""});
}

SecResult<void> write_related_party_rows(std::span<const parsers::RelatedPartyTxn> transactions,
                                         const DocumentIds& ids, const Provenance& provenance,
                                         RunContext& run, FormStats& stats) {
  CsvWriter& writer = run.sink.writer(Table::kRelatedPartyTransaction);
  for (size_t i = 0; i < transactions.size(); ++i) {
    const parsers::RelatedPartyTxn& txn = transactions[i];
    std::string amount = number_text(txn.amount_usd);
    auto written =
        write_info_row(writer,
                       {fmt::format("{}-rpt-{}", ids.accession, i), ids.cik, txn.counterparty_name,
                        txn.relationship, txn.year, amount, txn.description},
                       provenance);
    if (!written) return written;
    ++stats.rows_written;
  }
  return {};
}

}  // namespace sec::extract
