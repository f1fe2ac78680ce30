/*
 * Resolves the free-text hydrocarbon formations of each discovery's wellbore to lithostratigraphic
 * unit ids and turns the result into two tables. load_strat_litho_names builds the upper-cased
 * name map. load_hc_formation_slots reads discovery.csv and wellbore.csv row by row, finds each
 * discovery's wellbore through WellboreIndex, and resolves its three cells with resolve and
 * add_slots. build_hc_in_formation flattens those slots, and build_play_has_formation joins them
 * with the links of _derived_discovery_play.csv, filtered by read_slot_list. Each builder rereads
 * its own inputs, and nothing is kept between calls.
 */
#include "sodir/derived/formations.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include "json/reader.h"
#include "sodir/cache_file.h"
#include "sodir/derived/cells.h"
#include "sodir/derived/load.h"
#include "text/upper_case.h"

namespace sodir::derived {
namespace {

// A slot's hc_rank comes from its position in this array: add_slots gives index k the rank k + 1.
constexpr std::string_view kSlotColumns[] = {"wlbFormationWithHc1", "wlbFormationWithHc2",
                                             "wlbFormationWithHc3"};

// A discovery row's keys, trimmed.
struct DiscoveryRow {
  std::string discovery;
  std::string wellbore_id;
  std::string wellbore_name;
};

// The three formation cells of a wellbore row, as read.
using WellboreSlots = std::array<std::string, 3>;

// A wellbore's rows by trimmed id and by trimmed name, the last row winning.
struct WellboreIndex {
  // Holds the slot cells in file order. Both maps hold indices into this vector, and
  // insert_or_assign makes the last row with a key win. An empty trimmed id or name is stored as a
  // key like any other.
  std::vector<WellboreSlots> slots;
  std::unordered_map<std::string, size_t> by_id;
  std::unordered_map<std::string, size_t> by_name;

  // The id is tried first and the name only when the id misses. A row with id 7 and name A
  // therefore matches the wellbore with id 7, even when another wellbore is named A.
  const WellboreSlots* find(const DiscoveryRow& row) const {
    if (auto it = by_id.find(row.wellbore_id); it != by_id.end()) return &slots[it->second];
    if (auto it = by_name.find(row.wellbore_name); it != by_name.end()) return &slots[it->second];
    return nullptr;
  }
};

// discovery.csv is required, so a missing file gives the open error. Rows are kept in file order
// with their duplicates, and repeated rows of one discovery add to the same slot list later.
SodirResult<std::vector<DiscoveryRow>> read_discoveries(const std::filesystem::path& csv_dir) {
  SodirResult<RecordReader> reader = open_table(csv_dir, "discovery");
  if (!reader) return std::unexpected(std::move(reader.error()));
  Column discovery(reader->headers(), "dscNpdidDiscovery");
  Column wellbore_id(reader->headers(), "wlbNpdidWellbore");
  Column wellbore_name(reader->headers(), "wlbName");
  std::vector<DiscoveryRow> rows;
  SodirResult<void> read = for_each_row(*reader, [&](const auto& fields) {
    rows.push_back({std::string(discovery.trimmed(fields)),
                    std::string(wellbore_id.trimmed(fields)),
                    std::string(wellbore_name.trimmed(fields))});
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return rows;
}

// None when wellbore.csv is no regular file.
SodirResult<std::optional<WellboreIndex>> read_wellbores(const std::filesystem::path& csv_dir) {
  SodirResult<std::optional<RecordReader>> reader = open_table_optional(csv_dir, "wellbore");
  if (!reader) return std::unexpected(std::move(reader.error()));
  if (!*reader) return std::nullopt;
  const std::vector<std::string>& headers = (*reader)->headers();
  Column id(headers, "wlbNpdidWellbore");
  Column name(headers, "wlbWellboreName");
  // The formation cells are kept untrimmed; resolve trims and upper-cases them.
  Column slots[] = {Column(headers, kSlotColumns[0]), Column(headers, kSlotColumns[1]),
                    Column(headers, kSlotColumns[2])};
  WellboreIndex index;
  SodirResult<void> read = for_each_row(**reader, [&](const auto& fields) {
    size_t row = index.slots.size();
    index.slots.push_back({std::string(slots[0].cell(fields)), std::string(slots[1].cell(fields)),
                           std::string(slots[2].cell(fields))});
    index.by_id.insert_or_assign(std::string(id.trimmed(fields)), row);
    index.by_name.insert_or_assign(std::string(name.trimmed(fields)), row);
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return std::optional<WellboreIndex>(std::move(index));
}

// The unit id that a formation text names, trying the text, the text with
// " FM" after it and the text with " FM" before its first " (".
const std::string* resolve(const LithoNames& names, std::string_view cell) {
  // Trimmed and upper-cased to match the LithoNames keys. For "Statfjord (upper)" the tries are
  // "STATFJORD (UPPER)", then "STATFJORD (UPPER) FM", then "STATFJORD FM (UPPER)". The returned
  // pointer points into `names` and stays valid while the map lives.
  std::string text = text::to_upper(text::trim(cell));
  if (text.empty()) return nullptr;
  if (auto it = names.find(text); it != names.end()) return &it->second;
  if (auto it = names.find(text + " FM"); it != names.end()) return &it->second;
  if (size_t paren = text.find(" ("); paren != std::string::npos) {
    text.replace(paren, 2, " FM (");
    if (auto it = names.find(text); it != names.end()) return &it->second;
  }
  return nullptr;
}

void add_slots(const LithoNames& names, const WellboreSlots& cells,
               std::vector<FormationSlot>& slots) {
  for (uint64_t k = 0; k < cells.size(); ++k) {
    const std::string* unit = resolve(names, cells[k]);
    if (unit == nullptr) continue;
    // A unit already in the list is skipped, whether it came from an earlier column or from an
    // earlier row of the same discovery. The first, lowest rank is the one kept.
    if (std::ranges::find(slots, *unit, &FormationSlot::lsu_id) != slots.end()) continue;
    slots.push_back({k + 1, *unit});
  }
}

}  // namespace

SodirResult<LithoNames> load_strat_litho_names(const std::filesystem::path& csv_dir) {
  SodirResult<std::optional<RecordReader>> reader = open_table_optional(csv_dir, "strat_litho");
  if (!reader) return std::unexpected(std::move(reader.error()));
  LithoNames names;
  // A missing strat_litho.csv gives an empty map. resolve then finds nothing, and every discovery
  // with a found wellbore ends up with an empty list.
  if (!*reader) return names;
  Column id((*reader)->headers(), "lsuNpdidLithoStrat");
  Column name((*reader)->headers(), "lsuName");
  SodirResult<void> read = for_each_row(**reader, [&](const auto& fields) {
    names.insert_or_assign(text::to_upper(name.trimmed(fields)), std::string(id.trimmed(fields)));
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return names;
}

SodirResult<FormationSlots> load_hc_formation_slots(const std::filesystem::path& csv_dir,
                                                    const LithoNames& names) {
  // discovery.csv is read before wellbore.csv, so its error is the one returned when both fail.
  SodirResult<std::vector<DiscoveryRow>> discoveries = read_discoveries(csv_dir);
  if (!discoveries) return std::unexpected(std::move(discoveries.error()));
  SodirResult<std::optional<WellboreIndex>> wellbores = read_wellbores(csv_dir);
  if (!wellbores) return std::unexpected(std::move(wellbores.error()));
  FormationSlots slots;
  // Without wellbore.csv no discovery gets an entry, not even an empty one.
  if (!*wellbores) return slots;
  for (const DiscoveryRow& row : *discoveries) {
    const WellboreSlots* wellbore = (*wellbores)->find(row);
    if (wellbore == nullptr) continue;
    // operator[] creates the entry before add_slots runs, which is how a found wellbore naming no
    // known unit yields an empty list. A discovery whose wellbore is not found gets no entry.
    add_slots(names, *wellbore, slots[row.discovery]);
  }
  return slots;
}

SodirResult<SodirTable> build_hc_in_formation(const std::filesystem::path& csv_dir,
                                              DerivedCounters& counters) {
  SodirResult<LithoNames> names = load_strat_litho_names(csv_dir);
  if (!names) return std::unexpected(std::move(names.error()));
  SodirTable output =
      SodirTable::with_headers({"dscNpdidDiscovery", "lsuNpdidLithoStrat", "hc_rank"});
  SodirResult<FormationSlots> slots = load_hc_formation_slots(csv_dir, *names);
  if (!slots) return std::unexpected(std::move(slots.error()));
  // A discovery with an empty list gives no rows.
  for (const auto& [discovery, list] : *slots) {
    for (const FormationSlot& slot : list) {
      output.rows.push_back({discovery, slot.lsu_id, std::to_string(slot.hc_rank)});
    }
  }
  counters.add("hc_in_formation", output.rows.size());
  return output;
}

std::vector<uint64_t> read_slot_list(std::string_view cell) {
  // An element that is not a whole number 0 or more empties the whole list rather than being
  // skipped. "[1, 3]" gives {1, 3}, while "[1, -2]", "[1.5]", a JSON object and unparsable text
  // all give {}.
  auto value = json::parse(text::trim(cell));
  if (!value || !value->is_array()) return {};
  std::vector<uint64_t> slots;
  for (const nlohmann::json& element : *value) {
    if (element.is_number_unsigned()) {
      slots.push_back(element.get<uint64_t>());
    } else if (element.is_number_integer() && element.get<int64_t>() >= 0) {
      slots.push_back(static_cast<uint64_t>(element.get<int64_t>()));
    } else {
      return {};
    }
  }
  return slots;
}

SodirResult<SodirTable> build_play_has_formation(const std::filesystem::path& csv_dir,
                                                 DerivedCounters& counters) {
  SodirTable output =
      SodirTable::with_headers({"plyNPDID", "lsuNpdidLithoStrat", "discovery_count"});
  // This check comes before anything else is read, so a missing link table costs no reading of
  // discovery, wellbore or strat_litho.
  if (!is_present(table_path(csv_dir, "_derived_discovery_play"))) return output;
  SodirResult<LithoNames> names = load_strat_litho_names(csv_dir);
  if (!names) return std::unexpected(std::move(names.error()));
  SodirResult<FormationSlots> slots = load_hc_formation_slots(csv_dir, *names);
  if (!slots) return std::unexpected(std::move(slots.error()));
  SodirResult<RecordReader> links = open_table(csv_dir, "_derived_discovery_play");
  if (!links) return std::unexpected(std::move(links.error()));

  Column discovery(links->headers(), "dscNpdidDiscovery");
  Column play(links->headers(), "plyNPDID");
  Column matched(links->headers(), "matched_hc_slots");
  // Keyed by (play, unit) in byte order. Each set holds distinct discovery ids, so a discovery
  // linked to one play twice is counted once.
  std::map<std::pair<std::string, std::string>, std::set<std::string>> discoveries;
  SodirResult<void> read = for_each_row(*links, [&](const auto& fields) {
    auto found = slots->find(discovery.trimmed(fields));
    // Links whose discovery has no entry (its wellbore was not found) are skipped, and one with an
    // empty list adds nothing.
    if (found == slots->end()) return;
    std::vector<uint64_t> through = read_slot_list(matched.cell(fields));
    std::string play_id(play.trimmed(fields));
    for (const FormationSlot& slot : found->second) {
      // An empty list lets every slot through, and read_slot_list also gives an empty list for a
      // malformed cell. With slots A at rank 1 and B at rank 3, "[3]" keeps only B, while "[]"
      // keeps both.
      if (!through.empty() && std::ranges::find(through, slot.hc_rank) == through.end()) continue;
      discoveries[{play_id, slot.lsu_id}].insert(found->first);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  for (const auto& [pair, ids] : discoveries) {
    output.rows.push_back({pair.first, pair.second, std::to_string(ids.size())});
  }
  counters.add("play_has_formation", output.rows.size());
  return output;
}

}  // namespace sodir::derived
