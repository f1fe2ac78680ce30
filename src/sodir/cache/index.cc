/*
 * Reads and writes the Sodir cache index. The two read overloads give json::read_record the field
 * lists of DatasetEntry and SodirIndex and a lambda that it calls with a field's position in
 * kFields. load checks the file as UTF-8 before pulling it through these overloads. index_json
 * writes the same fields by hand in the same order, and save replaces the file with that text. The
 * DatasetEntry factories fill both timestamps from one `now` value.
 */
#include "sodir/cache/index.h"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <system_error>
#include <utility>

#include "json/pull_reader.h"
#include "json/record_reader.h"
#include "json/writer.h"
#include "sodir/cache_file.h"
#include "text/utf8.h"
#include "util/read_file.h"
#include "util/replacing_file.h"

namespace sodir::cache {

// Typed reading of the two records; found by argument-dependent lookup from
// json::read's templates.
bool read(json::PullReader& in, json::Event first, DatasetEntry& entry) {
  using json::Presence;
  // The lambda's case numbers are positions in this array, so inserting or reordering a field
  // means renumbering the cases. The members marked kRequiredInArray are exactly the ones held in
  // std::optional.
  static constexpr json::Field kFields[] = {
      {"kind", Presence::kRequired},
      {"layer_id", Presence::kRequiredInArray},
      {"base_url", Presence::kRequiredInArray},
      {"csv_path", Presence::kRequired},
      {"row_count", Presence::kRequired},
      {"fetched_at_iso", Presence::kRequired},
      {"count_checked_at_iso", Presence::kRequired},
      {"fetch_duration_secs", Presence::kRequiredInArray},
  };
  return json::read_record(in, first, {"DatasetEntry", kFields},
                           [&](size_t field, json::Event value) {
                             switch (field) {
                               case 0:
                                 return json::read(in, value, entry.kind);
                               case 1:
                                 return json::read(in, value, entry.layer_id);
                               case 2:
                                 return json::read(in, value, entry.base_url);
                               case 3:
                                 return json::read(in, value, entry.csv_path);
                               case 4:
                                 return json::read(in, value, entry.row_count);
                               case 5:
                                 return json::read(in, value, entry.fetched_at_iso);
                               case 6:
                                 return json::read(in, value, entry.count_checked_at_iso);
                               // default stands for position 7, fetch_duration_secs.
                               default:
                                 return json::read(in, value, entry.fetch_duration_secs);
                             }
                           });
}

bool read(json::PullReader& in, json::Event first, SodirIndex& index) {
  using json::Presence;
  static constexpr json::Field kFields[] = {
      {"schema_version", Presence::kRequired},
      {"endpoint", Presence::kRequired},
      {"last_full_check_iso", Presence::kRequiredInArray},
      {"datasets", Presence::kRequired},
  };
  return json::read_record(in, first, {"SodirIndex", kFields},
                           [&](size_t field, json::Event value) {
                             switch (field) {
                               case 0:
                                 return json::read(in, value, index.schema_version);
                               case 1:
                                 return json::read(in, value, index.endpoint);
                               case 2:
                                 return json::read(in, value, index.last_full_check_iso);
                               // default stands for position 3, datasets.
                               default:
                                 return json::read(in, value, index.datasets);
                             }
                           });
}

namespace {

// For example, "wellbore" gives "csv/wellbore.csv", a path relative to the workdir.
std::string csv_path_of(std::string_view name) { return fmt::format("csv/{}.csv", name); }

void write_entry(json::Writer& out, const DatasetEntry& entry) {
  out.begin_object();
  out.name("kind");
  out.string(entry.kind);
  // Absent optional entry fields are left out rather than written as null.
  if (entry.layer_id) {
    out.name("layer_id");
    out.uint64(*entry.layer_id);
  }
  if (entry.base_url) {
    out.name("base_url");
    out.string(*entry.base_url);
  }
  out.name("csv_path");
  out.string(entry.csv_path);
  out.name("row_count");
  out.uint64(entry.row_count);
  out.name("fetched_at_iso");
  out.string(entry.fetched_at_iso);
  out.name("count_checked_at_iso");
  out.string(entry.count_checked_at_iso);
  if (entry.fetch_duration_secs) {
    out.name("fetch_duration_secs");
    out.float64(*entry.fetch_duration_secs);
  }
  out.end_object();
}

}  // namespace

DatasetEntry DatasetEntry::user_supplied(std::string_view name, uint64_t row_count,
                                         const std::string& now) {
  DatasetEntry entry;
  entry.kind = "user_supplied";
  entry.csv_path = csv_path_of(name);
  entry.row_count = row_count;
  entry.fetched_at_iso = now;
  entry.count_checked_at_iso = now;
  return entry;
}

DatasetEntry DatasetEntry::fetched(std::string_view kind, uint32_t layer_id, std::string base_url,
                                   std::string_view name, uint64_t row_count, double secs,
                                   const std::string& now) {
  DatasetEntry entry;
  entry.kind = std::string(kind);
  entry.layer_id = layer_id;
  entry.base_url = std::move(base_url);
  entry.csv_path = csv_path_of(name);
  entry.row_count = row_count;
  entry.fetched_at_iso = now;
  entry.count_checked_at_iso = now;
  // Rounds to hundredths; for example, 3.14159 s gives round(314.159) = 314, stored as 3.14.
  entry.fetch_duration_secs = std::round(secs * 100) / 100;
  return entry;
}

SodirIndex SodirIndex::make_default(std::string_view rest_root) {
  SodirIndex index;
  index.endpoint = fmt::format("{}/api/rest/services/DataService", rest_root);
  return index;
}

SodirResult<SodirIndex> SodirIndex::load(const std::filesystem::path& workdir,
                                         std::string_view rest_root) {
  std::filesystem::path path = workdir / kIndexFileName;
  // A missing index is not an error; the load starts from an empty default.
  if (!is_present(path)) return make_default(rest_root);
  // errno is cleared so that a read failure which sets no code maps to EIO rather than to a
  // leftover value.
  errno = 0;
  std::optional<std::string> text = util::read_file(path);
  if (!text) {
    int error = errno != 0 ? errno : EIO;
    return std::unexpected(
        SodirError::Io(std::error_code(error, std::generic_category()).message()));
  }
  // UTF-8 is checked before parsing, so invalid bytes report as Io rather than Decode.
  if (!text::is_valid_utf8(*text)) {
    return std::unexpected(SodirError::Io("stream did not contain valid UTF-8"));
  }
  json::PullReader in(*text);
  SodirIndex index;
  // The line and column in the message come from the reader's own fault.
  if (!json::read_document(in, index)) {
    return std::unexpected(
        SodirError::Decode(fmt::format("{}: {}", kIndexFileName, json::to_string(in.error()))));
  }
  return index;
}

SodirResult<std::string> index_json(const SodirIndex& index) {
  json::Writer out(json::Style::kPretty);
  out.begin_object();
  out.name("schema_version");
  out.uint64(index.schema_version);
  out.name("endpoint");
  out.string(index.endpoint);
  out.name("last_full_check_iso");
  // Unlike the optional entry fields, a missing last full check is written out as null.
  if (index.last_full_check_iso) {
    out.string(*index.last_full_check_iso);
  } else {
    out.null();
  }
  out.name("datasets");
  out.begin_object();
  // std::map iterates in byte order of the names, so the output order is stable from one save to
  // the next.
  for (const auto& [name, entry] : index.datasets) {
    out.name(name);
    write_entry(out, entry);
  }
  out.end_object();
  out.end_object();
  auto text = out.take();
  // A writer fault is reported as Decode, carrying the writer's text.
  if (!text) return std::unexpected(SodirError::Decode("serialize index: " + text.error()));
  return std::move(*text);
}

SodirResult<void> SodirIndex::save(const std::filesystem::path& workdir, const SodirIndex& index) {
  // The text is built in full before the disk is touched, so a serialization fault leaves the
  // existing file as it was.
  auto text = index_json(index);
  if (!text) return std::unexpected(std::move(text.error()));
  std::filesystem::path path = workdir / kIndexFileName;
  auto written = util::replace_file(path, *text);
  if (!written) {
    const util::FileFailure& failure = written.error();
    // The message names the step that failed and the full path.
    return std::unexpected(SodirError::Io(
        fmt::format("{} {}: {}", failure.step, path.string(), failure.code.message())));
  }
  return {};
}

}  // namespace sodir::cache
