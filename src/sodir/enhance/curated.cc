/*
 * Finds the published play examples that apply to one field or discovery, caching the result in a
 * caller-owned slot. A row applies only when its entity name and id match and play.csv still maps
 * its play id to the same play name.
 */
#include "sodir/enhance/curated.h"

#include <string>

namespace sodir::enhance {
namespace {

void fill_slot(std::span<const CuratedPlayRow> table, CuratedSlot& slot, std::string_view name,
               int64_t id, const PlayNameMap& plays) {
  // A filled slot, even one holding an empty list, is never refilled, so a later call for the same
  // slot with another name has no effect.
  if (slot) return;
  slot.emplace();
  for (const CuratedPlayRow& row : table) {
    if (curated_row_matches(row, name, id, plays)) slot->push_back(&row);
  }
}

}  // namespace

// Returns empty spans, so every slot is filled with an empty list.
CuratedTables compiled_curated_tables() { return {}; }

PlayNameMap play_name_map(std::span<const CsvRow> play_rows) {
  PlayNameMap names;
  for (const CsvRow& row : play_rows) {
    const std::string* id = used_cell(row, "plyNPDID");
    const std::string* name = used_cell(row, "plyName");
    // insert_or_assign lets a later row for the same id replace an earlier one.
    if (id != nullptr && name != nullptr) names.insert_or_assign(*id, *name);
  }
  return names;
}

bool curated_row_matches(const CuratedPlayRow& row, std::string_view name, int64_t id,
                         const PlayNameMap& plays) {
  if (row.entity_name != name || row.entity_id != id) return false;
  // The map is keyed by the cell text as read, so that text must equal the decimal form of the id
  // exactly.
  auto play = plays.find(std::to_string(row.play_id));
  return play != plays.end() && play->second == row.play_name;
}

void curated_field_plays(const CuratedTables& tables, CuratedSlot& slot, std::string_view name,
                         int64_t id, const PlayNameMap& plays) {
  fill_slot(tables.fields, slot, name, id, plays);
}

void curated_discovery_plays(const CuratedTables& tables, CuratedSlot& slot, std::string_view name,
                             int64_t id, const PlayNameMap& plays) {
  fill_slot(tables.discoveries, slot, name, id, plays);
}

}  // namespace sodir::enhance
