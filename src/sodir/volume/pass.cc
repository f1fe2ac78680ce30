/*
 * Derives one volume row per discovery from the cached CSV tables and writes them as the volume
 * file. derive_discovery_volumes reads the tables and builds the discovery ids, the reporting map,
 * and the wellbore completion and field inclusion dates. It turns the discoveries into id-ordered
 * subjects and gathers the reserve entries by reporting discovery, by field and by each row's own
 * discovery into VolumeSources. Once the earliest discovery of each field and the discoveries with
 * their own volume are chosen, volume_row picks each subject's case and append_latest_own adds its
 * own latest reserves. The counts of the cases are returned.
 */
#include "sodir/volume/pass.h"

#include <string>
#include <vector>

#include "sodir/cache_file.h"
#include "sodir/id_order.h"
#include "sodir/volume/chronology.h"
#include "sodir/volume/file.h"
#include "sodir/volume/input.h"
#include "sodir/volume/records.h"
#include "sodir/volume/reserves.h"

namespace sodir::volume {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDiscoveryId = "dscNpdidDiscovery";
constexpr std::string_view kDiscoveryDate = "dscDateOffResEstDisplay";

// The cached tables the pass reads; an absent optional table has no rows.
struct VolumeInputs {
  std::vector<Row> discoveries;
  std::vector<Row> discovery_reserves;
  std::vector<Row> field_reserves;
  std::vector<Row> field_inclusion;
  std::vector<Row> wellbores;
};

// Reads `name` in `csv_dir` into `rows` when it is present.
SodirResult<void> read_optional(const fs::path& csv_dir, std::string_view name,
                                std::vector<Row>& rows) {
  fs::path path = csv_dir / name;
  // An absent file leaves `rows` empty and is not an error, but a file that is present and
  // unreadable fails the whole pass.
  if (!is_present(path)) return {};
  auto read = read_csv_rows(path);
  if (!read) return std::unexpected(std::move(read.error()));
  rows = std::move(*read);
  return {};
}

SodirResult<VolumeInputs> read_inputs(const fs::path& csv_dir) {
  VolumeInputs in;
  // The first read error stops the loop and is returned. discovery.csv also goes through
  // read_optional, but derive_discovery_volumes has already checked that it is present.
  for (auto [name, rows] : {std::pair{"discovery.csv", &in.discoveries},
                            std::pair{"discovery_reserves.csv", &in.discovery_reserves},
                            std::pair{"field_reserves.csv", &in.field_reserves},
                            std::pair{"field_discoveries_incl_hst.csv", &in.field_inclusion},
                            std::pair{"wellbore.csv", &in.wellbores}}) {
    if (auto read = read_optional(csv_dir, name, *rows); !read) {
      return std::unexpected(std::move(read.error()));
    }
  }
  return in;
}

// The discovery_reserves rows grouped by the discovery their resources are
// reported in; rows whose reporting chain breaks are left out.
RowGroups group_by_reporting_discovery(const std::vector<Row>& reserve_rows, const IdMap& reporting,
                                       const IdSet& ids) {
  // Each distinct id is resolved once and kept, a broken chain included as none, because many
  // reserve rows name the same discovery.
  util::TextMap<std::optional<std::string>> resolved;
  util::TextMap<RowGroup> groups;
  ColumnRef id_ref(kDiscoveryId);
  for (const Row& row : reserve_rows) {
    const std::string* id = used_cell(row, id_ref);
    if (!id) continue;
    auto it = resolved.find(*id);
    if (it == resolved.end()) {
      it = resolved.emplace(std::string(*id), resolve_reporting_discovery(*id, reporting, ids))
               .first;
    }
    // A row whose chain breaks is dropped here; every other row joins the group of its chain's
    // last discovery.
    if (it->second) groups[*it->second].push_back(&row);
  }
  return ordered_groups(std::move(groups));
}

// Whether `a` goes before `b` as its field's earliest discovery.
bool is_earlier(const VolumeSubject& a, const VolumeSubject& b) {
  // Dated subjects go before undated ones. Two dates are compared as text, which orders correctly
  // because every chronology date is "%Y-%m-%d". Equal or missing dates fall back to the id order.
  if (a.chronology_date.has_value() != b.chronology_date.has_value()) {
    return a.chronology_date.has_value();
  }
  if (a.chronology_date && *a.chronology_date != *b.chronology_date) {
    return *a.chronology_date < *b.chronology_date;
  }
  return cmp_numeric_or_text(a.discovery_id, b.discovery_id) < 0;
}

// Field id to the earliest of its discoveries.
util::TextMap<const VolumeSubject*> earliest_by_field(const std::vector<VolumeSubject>& subjects) {
  util::TextMap<const VolumeSubject*> earliest;
  for (const VolumeSubject& subject : subjects) {
    if (!subject.field_id) continue;
    // The first subject of a field is kept until one that is_earlier comes; e.g. subjects dated
    // 2001-05-01 and then 1999-01-01 end with the second.
    auto [it, inserted] = earliest.try_emplace(*subject.field_id, &subject);
    if (!inserted && is_earlier(subject, *it->second)) it->second = &subject;
  }
  return earliest;
}

// What decides each discovery's row.
struct VolumeSources {
  ReserveEntries source;                         // by the discovery the reserves are reported in
  ReserveEntries field;                          // by field
  ReserveEntries own;                            // by each row's own discovery
  util::TextMap<const VolumeSubject*> earliest;  // field to its earliest discovery
  IdSet with_own_volume;  // discoveries given a volume from their own reserves

  bool is_later_in_field(const VolumeSubject& s) const {
    // The subjects are compared by address, so only the very subject stored as earliest counts as
    // first. at() finds every subject's field because earliest is built from the same subjects.
    return s.field_id && earliest.at(*s.field_id) != &s;
  }
};

// The reserve snapshots of the input rows.
void gather_entries(const VolumeInputs& in, const IdMap& reporting, const IdSet& ids,
                    VolumeSources& sources) {
  sources.field = group_rows_by(in.field_reserves, "fldNpdidField", "fldDateOffResEstDisplay",
                                ReserveFlavour::Field);
  sources.own =
      group_rows_by(in.discovery_reserves, kDiscoveryId, kDiscoveryDate, ReserveFlavour::Discovery);
  RowGroups by_source = group_by_reporting_discovery(in.discovery_reserves, reporting, ids);
  for (auto& [id, entry] : reserve_date_rows(by_source, &sources.own)) {
    sources.source.emplace_hint(sources.source.end(), std::move(id), std::move(entry));
  }
}

void choose_earliest(const std::vector<VolumeSubject>& subjects, VolumeSources& sources) {
  sources.earliest = earliest_by_field(subjects);
  for (const VolumeSubject& s : subjects) {
    // A discovery gets its own volume when it reports in itself, has source entries under its id,
    // and is its field's earliest discovery or has no field.
    if (s.discovery_id == s.source_discovery_id && sources.source.contains(s.discovery_id) &&
        !sources.is_later_in_field(s)) {
      sources.with_own_volume.insert(s.discovery_id);
    }
  }
}

const ReserveEntry* find_entry(const ReserveEntries& entries, std::string_view id) {
  auto it = entries.find(id);
  return it == entries.end() ? nullptr : &it->second;
}

// The first 35 cells of the subject's row, by the first case that applies,
// counted in `counts`.
VolumeRow volume_row(const VolumeSubject& s, const VolumeSources& sources, VolumeCounts& counts) {
  // An undated subject passes the empty text as its chronology date.
  std::string chronology_date = s.chronology_date.value_or("");
  const ReserveEntry* source = find_entry(sources.source, s.discovery_id);
  const ReserveEntry* field = s.field_id ? find_entry(sources.field, *s.field_id) : nullptr;
  // The cases are tried in order and the first one wins: a later discovery of a field gets no
  // volume even when it has its own reserves.
  if (sources.is_later_in_field(s)) {
    ++counts.null;
    return no_volume_row(s, "later_field_discovery");
  }
  // This matches choose_earliest's test without the field check, which the case above has settled,
  // so every discovery taking this case is in with_own_volume.
  if (s.discovery_id == s.source_discovery_id && source != nullptr) {
    ++counts.discovery;
    return reserve_volume_row(s, *source, false, "discovery_reserves", "discovery",
                              "latest_structured_discovery_reserves", chronology_date);
  }
  // A discovery that reports into another one is left empty when that other one carries the
  // volume, so the volume appears once, on the reporting discovery's row.
  if (sources.with_own_volume.contains(s.source_discovery_id)) {
    ++counts.null;
    return no_volume_row(s, "included_in_reporting_discovery");
  }
  // A non-null field entry means the subject has a field and, having passed the first case, is
  // that field's earliest discovery; its basis becomes e.g.
  // "earliest_field_discovery_by_discovery_year".
  if (field != nullptr) {
    ++counts.field_fallback;
    return reserve_volume_row(s, *field, true, "field_reserves_fallback", "field",
                              "earliest_field_discovery_by_" + s.chronology_basis, chronology_date);
  }
  ++counts.null;
  return no_volume_row(s, "no_structured_volume");
}

// Appends the seven cells of the discovery's own latest reserves, empty
// without an entry.
void append_latest_own(const ReserveEntry* own, VolumeRow& row) {
  if (own == nullptr) {
    // Seven empty cells keep the row at full width when the discovery has no reserves of its own.
    row.resize(row.size() + 7);
    return;
  }
  row.push_back(own->estimate_date);
  row.push_back(own->resource_class);
  for (const std::optional<double>& value : own->recoverable) {
    row.push_back(recoverable_cell(value));
  }
}

}  // namespace

SodirResult<VolumeCounts> derive_discovery_volumes(const fs::path& csv_dir) {
  // Without discovery.csv there are no subjects: nothing is read or written and every count is
  // zero.
  if (!is_present(csv_dir / "discovery.csv")) return VolumeCounts{};
  auto inputs = read_inputs(csv_dir);
  if (!inputs) return std::unexpected(std::move(inputs.error()));

  IdSet ids = discovery_id_set(inputs->discoveries);
  IdMap reporting = reporting_discovery_map(inputs->discoveries);
  IdMap completion =
      wellbore_completion_dates(inputs->wellbores, "wlbNpdidWellbore", "wlbCompletionDate");
  FieldInclusionDates inclusion = field_inclusion_dates(inputs->field_inclusion);
  std::vector<VolumeSubject> subjects =
      discovery_chronology(inputs->discoveries, reporting, ids, completion, inclusion);
  VolumeSources sources;
  gather_entries(*inputs, reporting, ids, sources);
  *inputs = VolumeInputs();  // the subjects and entries hold all that is needed of the rows
  // choose_earliest looks up the source entries filled by gather_entries, so it must run after it,
  // and volume_row needs both.
  choose_earliest(subjects, sources);

  VolumeCounts counts;
  std::vector<VolumeRow> rows;
  rows.reserve(subjects.size());
  for (const VolumeSubject& subject : subjects) {
    rows.push_back(volume_row(subject, sources, counts));
    // rows.back() is the row just built, so the discovery's own latest reserves follow its first
    // 35 cells.
    append_latest_own(find_entry(sources.own, subject.discovery_id), rows.back());
  }
  // The file is written only after every row is built; a write error is returned in place of the
  // counts.
  if (auto written = write_volume_csv(csv_dir / kVolumeFile, rows); !written) {
    return std::unexpected(std::move(written.error()));
  }
  return counts;
}

}  // namespace sodir::volume
