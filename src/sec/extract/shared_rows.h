#ifndef PLOXEN_SEC_EXTRACT_SHARED_ROWS_H_
#define PLOXEN_SEC_EXTRACT_SHARED_ROWS_H_

// Rows that several steps write the same way.

#include <span>
#include <string_view>

#include "sec/error.h"
#include "sec/extract/document.h"
#include "sec/extract/run_context.h"
#include "sec/extract/telemetry.h"
#include "sec/parsers/ownership_table.h"
#include "sec/parsers/related_party.h"

namespace sec::extract {

// Writes the person row (key, name, empty cik) of a person known by name only,
// when `key` is new to the run's person keys. Not counted.
SecResult<void> write_named_person(std::string_view key, std::string_view name, RunContext& run);

// Which holders of an ownership table also get a role row.
enum class HolderRoles { kNone, kDirectorsAndOfficers };

// Writes each owner of an ownership table, in order: the holder as a named
// person and a common-stock holding row "{accession}-{id_tag}{i}", with
// `base` given the owner's page and line; with kDirectorsAndOfficers, an
// owner of the class "director_officer" also a role row
// "{accession}-{i}-{key}-role" beside it. Each holding and role row adds to
// rows_written.
SecResult<void> write_ownership_table_rows(std::span<const parsers::OwnershipRow> ownership,
                                           std::string_view id_tag, HolderRoles roles,
                                           const DocumentIds& ids, const Provenance& base,
                                           RunContext& run, FormStats& stats);

// Writes one related_party_transaction row "{accession}-rpt-{i}" per
// transaction, in order, with `provenance`; each adds to rows_written.
SecResult<void> write_related_party_rows(std::span<const parsers::RelatedPartyTxn> transactions,
                                         const DocumentIds& ids, const Provenance& provenance,
                                         RunContext& run, FormStats& stats);

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_SHARED_ROWS_H_
