#ifndef PLOXEN_SODIR_DERIVED_FORMATIONS_H_
#define PLOXEN_SODIR_DERIVED_FORMATIONS_H_

// Formation links: the hydrocarbon-bearing formations that a discovery's
// wellbore names (wlbFormationWithHc1 to 3, free text) resolved to the
// lithostratigraphic units of strat_litho.csv (`_derived_hc_in_formation`),
// and the units each play reaches through its discoveries
// (`_derived_play_has_formation`).

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "sodir/derived/mod.h"
#include "sodir/error.h"
#include "sodir/table.h"

namespace sodir::derived {

// Upper-cased trimmed lsuName to trimmed lsuNpdidLithoStrat.
using LithoNames = std::map<std::string, std::string, std::less<>>;

// One resolved slot of a discovery.
struct FormationSlot {
  uint64_t hc_rank = 0;  // 1, 2 or 3: the wellbore column that named the unit
  std::string lsu_id;
};

// Each trimmed dscNpdidDiscovery (byte order) to its resolved slots, no unit
// twice; a discovery whose wellbore was found but named no known unit has an
// empty list.
using FormationSlots = std::map<std::string, std::vector<FormationSlot>, std::less<>>;

// The units of strat_litho.csv by upper-cased trimmed name, the last row of a
// name winning; empty when the file is no regular file. Read errors are
// returned unchanged.
SodirResult<LithoNames> load_strat_litho_names(const std::filesystem::path& csv_dir);

// The slots of every discovery of discovery.csv whose wellbore is found in
// wellbore.csv, by its wlbNpdidWellbore or else its wlbName (the last
// wellbore row with that id or name). Each of the three formation texts,
// trimmed and upper-cased, is looked up as it is, then followed by " FM",
// then with its first " (" turned into " FM (". Empty when wellbore.csv is no
// regular file. Read errors (discovery.csv first) are returned unchanged.
SodirResult<FormationSlots> load_hc_formation_slots(const std::filesystem::path& csv_dir,
                                                    const LithoNames& names);

// The table `_derived_hc_in_formation` (dscNpdidDiscovery,
// lsuNpdidLithoStrat, hc_rank): every slot of every discovery, in byte order
// of the discovery id. Adds the row count to hc_in_formation.
SodirResult<SodirTable> build_hc_in_formation(const std::filesystem::path& csv_dir,
                                              DerivedCounters& counters);

// The slot numbers of a matched_hc_slots cell: a JSON array of whole numbers
// 0 or more (white space allowed); the empty list for anything else.
std::vector<uint64_t> read_slot_list(std::string_view cell);

// The table `_derived_play_has_formation` (plyNPDID, lsuNpdidLithoStrat,
// discovery_count): for each link of `_derived_discovery_play.csv` whose
// discovery has slots, the units of the slots it matched through (all of
// them when its slot list is empty), counted by distinct discovery per play
// and unit, in byte order of play and unit. Header-only, and no counter, when
// that file is no regular file; otherwise adds the row count to
// play_has_formation.
SodirResult<SodirTable> build_play_has_formation(const std::filesystem::path& csv_dir,
                                                 DerivedCounters& counters);

}  // namespace sodir::derived

#endif  // PLOXEN_SODIR_DERIVED_FORMATIONS_H_
