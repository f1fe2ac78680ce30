/*
 * Writes the rows that several extraction steps share: persons known by name, ownership-table
 * holdings with optional role rows, and related-party transactions. Person rows are deduplicated
 * through the run's person key set. Each writer walks its span in order, returns at the first
 * failed write, and counts only info rows in stats.rows_written.
 */
#include "sec/extract/shared_rows.h"

#include <fmt/format.h>

#include <string>

#include "sec/extract/number_text.h"
#include "sec/extract/slug.h"

namespace sec::extract {

SecResult<void> write_named_person(std::string_view key, std::string_view name, RunContext& run) {
  // A key already in the set returns success without writing, so a name met in many documents
  // yields one person row.
  if (!insert_new(run.identities.person_keys, key)) return {};
  return write_identity_row(run.sink.writer(Table::kPerson), {key, name, ""});
}

SecResult<void> write_ownership_table_rows(std::span<const parsers::OwnershipRow> ownership,
                                           std::string_view id_tag, HolderRoles roles,
                                           const DocumentIds& ids, const Provenance& base,
                                           RunContext& run, FormStats& stats) {
  // One copy of the base provenance is reused for all owners. Page and paragraph are overwritten
  // before each owner's rows, so no owner keeps the previous owner's position.
  Provenance row = base;
  for (size_t i = 0; i < ownership.size(); ++i) {
    const parsers::OwnershipRow& owner = ownership[i];
    std::string key = person_key(owner.holder_name);
    // The person row is written before the holding that names it. A failure here ends the loop
    // before any holding row for this owner.
    if (auto written = write_named_person(key, owner.holder_name, run); !written) return written;
    row.source_page = owner.page;
    row.source_paragraph = owner.line;
    // Absent shares or percent give empty cells. shortest_text keeps a zero percent as "0" and
    // writes 5.2 as "5.2".
    std::string shares = owner.shares ? std::to_string(*owner.shares) : std::string();
    std::string percent =
        owner.percent_of_class ? shortest_text(*owner.percent_of_class) : std::string();
    // With id_tag "h", the third owner's holding id is "{accession}-h2". The security title is
    // fixed to "Common Stock", as_of_date and direct_indirect stay empty, and is_derivative is
    // "0".
    auto written = write_info_row(run.sink.writer(Table::kHolding),
                                  {fmt::format("{}-{}{}", ids.accession, id_tag, i), key, ids.cik,
                                   "Common Stock", "", shares, percent, "", "0"},
                                  row);
    if (!written) return written;
    ++stats.rows_written;
    // Only kDirectorsAndOfficers combined with holder_class "director_officer" leads on to a role
    // row; every other owner stops after its holding.
    if (roles != HolderRoles::kDirectorsAndOfficers || owner.holder_class != "director_officer") {
      continue;
    }
    // The role id is built from the index and person key, without id_tag. The role row takes the
    // same page and paragraph as its holding.
    written = write_info_row(run.sink.writer(Table::kRole),
                             {fmt::format("{}-{}-{}-role", ids.accession, i, key), key, ids.cik,
                              "director_or_officer", "", ""},
                             row);
    if (!written) return written;
    ++stats.rows_written;
  }
  return {};
}

SecResult<void> write_related_party_rows(std::span<const parsers::RelatedPartyTxn> transactions,
                                         const DocumentIds& ids, const Provenance& provenance,
                                         RunContext& run, FormStats& stats) {
  CsvWriter& writer = run.sink.writer(Table::kRelatedPartyTransaction);
  for (size_t i = 0; i < transactions.size(); ++i) {
    const parsers::RelatedPartyTxn& txn = transactions[i];
    // number_text leaves an absent, 0 or -0 amount as the empty cell.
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
