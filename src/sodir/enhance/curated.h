#ifndef PLOXEN_SODIR_ENHANCE_CURATED_H_
#define PLOXEN_SODIR_ENHANCE_CURATED_H_

// Published play examples: fields and discoveries that the Sodir fact pages'
// play-group pages name as examples of a play. They are taken as stronger
// evidence than any geometric match, but only while the current play.csv
// still lists the play under the same id and the same code.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sodir/enhance/csv.h"

namespace sodir::enhance {

// One published example.
struct CuratedPlayRow {
  std::string_view entity_name;   // fldName (upper case) or dscName, as the table spells it
  std::string_view play_name;     // plyName in play.csv, e.g. "nru,jm-1"
  std::string_view source_label;  // the name under which the play page cites the example
  std::string_view source_url;    // the play-group page
  std::string_view accessed_on;   // the date the page was read, e.g. "2026-09-08"
  int64_t entity_id = 0;          // fldNpdidField or dscNpdidDiscovery
  int64_t play_id = 0;            // plyNPDID
};

// The field table and the discovery table of published examples, each in its
// fixed order.
struct CuratedTables {
  std::span<const CuratedPlayRow> fields;
  std::span<const CuratedPlayRow> discoveries;
};

// The tables compiled into the program. They are empty: their rows are to be
// compiled from the fact pages' play-group pages, which cannot be read here.
CuratedTables compiled_curated_tables();

// plyNPDID text to plyName text, both untrimmed, from the rows of play.csv;
// rows where either cell is missing or blank add nothing, and for an id given
// more than once the last row wins.
using PlayNameMap = std::map<std::string, std::string, std::less<>>;
PlayNameMap play_name_map(std::span<const CsvRow> play_rows);

// Whether `row` applies to the entity named `name` (bytes, case-sensitive)
// with id `id`, its play id (in decimal) still naming its play in `plays`.
bool curated_row_matches(const CuratedPlayRow& row, std::string_view name, int64_t id,
                         const PlayNameMap& plays);

// The curated rows that apply to one entity, in table order; unset until the
// first request for the entity's id text fills it.
using CuratedSlot = std::optional<std::vector<const CuratedPlayRow*>>;

// One cache per table for a pass, keyed by the entity id text as read.
using CuratedCache = std::map<std::string, CuratedSlot, std::less<>>;

// Fills an unset `slot` with the field-table rows that apply to (name, id);
// a filled slot is left untouched.
void curated_field_plays(const CuratedTables& tables, CuratedSlot& slot, std::string_view name,
                         int64_t id, const PlayNameMap& plays);

// The same over the discovery table.
void curated_discovery_plays(const CuratedTables& tables, CuratedSlot& slot, std::string_view name,
                             int64_t id, const PlayNameMap& plays);

}  // namespace sodir::enhance

#endif  // PLOXEN_SODIR_ENHANCE_CURATED_H_
