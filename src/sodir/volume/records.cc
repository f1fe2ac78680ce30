/*
 * Turns a discovery and the cells chosen for it into the first 35 text cells of a volume-file row,
 * in the order of kVolumeColumns. reserve_volume_row fills the cells of a usable row from a
 * reserves snapshot, and no_volume_row fills those of a row without a volume. Both hand their
 * cells to build_volume_row, which adds the subject's own cells and the fixed ones. Volume ids are
 * the method name and a SHA-256 hex digest, so the same inputs always give the same id.
 */
#include "sodir/volume/records.h"

#include <fmt/format.h>

#include "sodir/volume/digest.h"
#include "sodir/volume/json.h"
#include "util/float_text.h"

namespace sodir::volume {

// A row's cells carry no names, so build_volume_row and the pass must push them in exactly this
// order.
const std::array<std::string_view, kVolumeColumnCount> kVolumeColumns = {
    "volume_id",
    "dscNpdidDiscovery",
    "source_discovery_id",
    "fldNpdidField",
    "generated",
    "usable",
    "method",
    "coverage",
    "basis",
    "estimate_date",
    "resource_class",
    "recoverable_oil",
    "recoverable_gas",
    "recoverable_ngl",
    "recoverable_condensate",
    "recoverable_oe",
    "raw_redirect_id",
    "source_record_identity",
    "source_record_json",
    "source_before_identity",
    "source_before_json",
    "source_duplicate_count",
    "conflict",
    "unresolved_reason",
    "signed_deltas_json",
    "generation_parameters_json",
    "generation_source_url",
    "generation_source_publication_year",
    "generation_source_accessed_on",
    "scope",
    "aggregation_key",
    "covered_discovery_ids",
    "covered_discovery_count",
    "chronology_date",
    "chronology_basis",
    "latest_estimate_date",
    "latest_resource_class",
    "latest_recoverable_oil",
    "latest_recoverable_gas",
    "latest_recoverable_ngl",
    "latest_recoverable_condensate",
    "latest_recoverable_oe",
};

namespace {

const char* word(bool flag) { return flag ? "true" : "false"; }

// The covered_discovery_ids cell of an individual row is a JSON array holding only the discovery's
// own id, e.g. ["43"] for the id 43.
std::string covered_ids(const std::string& discovery_id) {
  return json_string_array(std::span(&discovery_id, 1));
}

}  // namespace

std::string recoverable_cell(const std::optional<double>& value) {
  return value ? util::format_shortest_plain(*value) : std::string();
}

VolumeRow build_volume_row(const VolumeSubject& subject, const VolumeRowFields& fields) {
  VolumeRow row;
  // Room is made for all 42 cells, as the pass appends the seven latest_* cells after these 35.
  row.reserve(kVolumeColumnCount);
  row.push_back(fields.volume_id);
  row.push_back(subject.discovery_id);
  row.push_back(subject.source_discovery_id);
  row.push_back(subject.field_id.value_or(""));
  row.push_back(word(fields.generated));
  row.push_back(word(fields.usable));
  row.push_back(fields.method);
  row.push_back(fields.coverage);
  row.push_back(fields.basis);
  row.push_back(fields.estimate_date);
  row.push_back(fields.resource_class);
  // The five quantities, in Recoverable order, fill recoverable_oil through recoverable_oe; an
  // absent quantity gives an empty cell.
  for (const std::optional<double>& value : fields.recoverable) {
    row.push_back(recoverable_cell(value));
  }
  row.push_back(subject.raw_redirect_id.value_or(""));
  row.push_back(fields.source_record_identity);
  row.push_back(fields.source_record_json);
  row.emplace_back();  // source_before_identity
  row.emplace_back();  // source_before_json
  row.push_back(fmt::format("{}", fields.source_duplicate_count));
  row.push_back("false");  // conflict
  row.push_back(fields.unresolved_reason);
  for (int i = 0; i < 5; ++i) row.emplace_back();  // signed deltas and generation cells
  // Each row built here covers exactly one discovery: the scope is individual and the covered
  // count is 1.
  row.push_back("individual");
  row.push_back(fields.aggregation_key);
  row.push_back(covered_ids(subject.discovery_id));
  row.push_back("1");
  row.push_back(fields.chronology_date);
  row.push_back(subject.chronology_basis);
  return row;
}

VolumeRow reserve_volume_row(const VolumeSubject& subject, const ReserveEntry& entry,
                             bool generated, std::string_view method, std::string_view coverage,
                             std::string_view basis, std::string_view chronology_date) {
  // A discovery_reserves row is identified by the source discovery whose reserves it uses; any
  // other method uses the field, with an empty id when the subject has none. This identity becomes
  // the aggregation key, which discoveries sharing one snapshot have in common.
  std::string identity =
      method == "discovery_reserves"
          ? fmt::format("discovery:{}:{}", subject.source_discovery_id, entry.estimate_date)
          : fmt::format("field:{}:{}", subject.field_id.value_or(""), entry.estimate_date);
  // Adding the discovery id keeps volume ids apart for discoveries that share a snapshot: source
  // 42, date 2020-01-01 and discovery 43 give the key discovery:42:2020-01-01|43.
  std::string key = fmt::format("{}|{}", identity, subject.discovery_id);
  VolumeRowFields fields;
  fields.volume_id = fmt::format("{}-{}", method, sha256_hex(key));
  fields.generated = generated;
  fields.usable = true;
  fields.method = method;
  fields.coverage = coverage;
  fields.basis = basis;
  fields.estimate_date = entry.estimate_date;
  fields.resource_class = entry.resource_class;
  fields.recoverable = entry.recoverable;
  fields.source_record_identity = entry.source_record_identity;
  fields.source_record_json = entry.source_record_json;
  fields.source_duplicate_count = entry.source_duplicate_count;
  fields.chronology_date = chronology_date;
  fields.aggregation_key = std::move(identity);
  return build_volume_row(subject, fields);
}

// generated, usable and the recoverable values keep their defaults, so the row reads false, false,
// five empty cells and a duplicate count of 0. Its volume id hashes the discovery id alone.
VolumeRow no_volume_row(const VolumeSubject& subject, std::string_view reason) {
  VolumeRowFields fields;
  fields.volume_id = fmt::format("no-volume-{}", sha256_hex(subject.discovery_id));
  fields.method = "no_volume";
  fields.coverage = "none";
  fields.basis = "no_volume_assigned";
  fields.unresolved_reason = reason;
  // A discovery without a chronology date gets an empty chronology_date cell.
  fields.chronology_date = subject.chronology_date.value_or("");
  fields.aggregation_key = fmt::format("discovery:{}", subject.discovery_id);
  return build_volume_row(subject, fields);
}

}  // namespace sodir::volume
