/*
 * Downloads one ArcGIS layer as GeoJSON pages and writes it as a CSV, and builds the query URLs
 * for pages, row counts and layer fields. download_layer asks for pages of kPageSize features
 * until a page comes back short. read_page streams each page through a PullReader, so features
 * never exist as a whole JSON tree: each feature becomes a list of (column number, value) cells,
 * with column numbers taken from a ColumnSet in order of first appearance. to_layer_table then
 * sorts the columns by name with `wkt_geometry` last, fills each row to full width and turns
 * epoch-millisecond date columns into date text, and write_layer_csv writes the header and records
 * before committing the file.
 */
#include "sodir/orchestrator/layer_download.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <system_error>
#include <utility>

#include "json/number_text.h"
#include "json/pull_reader.h"
#include "json/reader.h"
#include "json/record_reader.h"
#include "json/writer.h"
#include "sodir/cache/catalogue.h"
#include "sodir/cache/geojson_wkt.h"
#include "sodir/date_cell.h"
#include "sodir/table.h"
#include "text/ascii_case.h"
#include "util/csv_field.h"
#include "util/replacing_file.h"
#include "util/text_hash.h"

namespace sodir {

// Names shorter than two bytes never count; otherwise the match is a case-insensitive suffix test,
// so "ValidFrom", "LastUpdated" and "to" all count, while "dt" does not.
bool is_date_column(std::string_view name) {
  if (name.size() < 2) return false;
  std::string lower = text::ascii_lowercase(name);
  for (std::string_view suffix : {"date", "from", "to", "updated"}) {
    if (std::string_view(lower).ends_with(suffix)) return true;
  }
  return false;
}

namespace orchestrator {
namespace {

using Json = nlohmann::json;
using Row = std::vector<CellValue>;
// The cells of a feature as received: (column number, value), each column at
// most once.
using FeatureCells = std::vector<std::pair<uint32_t, CellValue>>;

// 2000-01-01T00:00:00Z in epoch milliseconds: a date column's first value
// must be at least this for the column to be read as epoch dates.
constexpr int64_t kFirstDateMillis = 946'684'800'000;

// The columns met so far, numbered in order of first appearance.
class ColumnSet {
 public:
  // Ids are dense: the first new name gets 0, the next 1, and so on, so each id is also the name's
  // position in names_.
  uint32_t index(std::string_view name) {
    auto found = ids_.find(name);
    if (found != ids_.end()) return found->second;
    uint32_t id = static_cast<uint32_t>(names_.size());
    names_.emplace_back(name);
    ids_.emplace(names_.back(), id);
    return id;
  }

  std::optional<uint32_t> find(std::string_view name) const {
    auto found = ids_.find(name);
    if (found == ids_.end()) return std::nullopt;
    return found->second;
  }

  const std::vector<std::string>& names() const { return names_; }

 private:
  // Name to id, for looking up names already met.
  util::TextMap<uint32_t> ids_;
  // Names by id, in order of first appearance.
  std::vector<std::string> names_;
};

// The features of a layer as they arrive.
struct Collected {
  ColumnSet columns;
  // One entry per feature, in arrival order across all pages; cells stay in the order they were
  // first set.
  std::vector<FeatureCells> rows;
  // Turns each feature's geometry into WKT text as it is read.
  cache::WktConverter wkt;
  // Per column, its place in the feature being read (kNoSlot: not in it).
  std::vector<uint32_t> slots;
};

// All ones in 32 bits, which no cell position reaches, so it marks a column that has no cell yet
// in the current feature.
constexpr uint32_t kNoSlot = static_cast<uint32_t>(-1);

// Sets `column` of the feature being read, replacing a value set before.
void set_cell(Collected& collected, FeatureCells& cells, uint32_t column, CellValue value) {
  // slots grows only when a column number beyond its end shows up. A repeated column keeps its
  // first position. For example, if column 3 is set twice, the first call sets slots[3] to 0 and
  // appends, and the second overwrites cells[0].
  if (collected.slots.size() <= column) collected.slots.resize(column + 1, kNoSlot);
  uint32_t& slot = collected.slots[column];
  if (slot != kNoSlot) {
    cells[slot].second = std::move(value);
    return;
  }
  slot = static_cast<uint32_t>(cells.size());
  cells.emplace_back(column, std::move(value));
}

// Forgets the cells of the feature being read.
void clear_cells(Collected& collected, FeatureCells& cells) {
  // Only the slots of cells actually held are reset, so the cost follows the feature's size rather
  // than the number of columns. Between features every slot is kNoSlot again.
  for (const auto& cell : cells) collected.slots[cell.first] = kNoSlot;
  cells.clear();
}

// Reads past the rest of the value that `first` begins.
bool skip_rest(json::PullReader& in, json::Event first) {
  // A scalar was fully consumed by the next() that produced `first`, so only containers need
  // reading past.
  if (first == json::Event::kBeginArray || first == json::Event::kBeginObject) {
    return in.skip_container();
  }
  return first != json::Event::kError;
}

// Reads a nested array or object as its compact JSON text, members in byte
// order of their names (a repeated name keeps its last value).
bool read_nested_text(json::PullReader& in, json::Event first, CellValue& cell) {
  // The value is built as a Json tree and written back out; a write failure is recorded as the
  // reader's own error, so the caller sees an ordinary JSON fault.
  Json value;
  if (!json::read(in, first, value)) return false;
  auto text = json::write(value);
  if (!text) return in.fail(text.error());
  cell = std::move(*text);
  return true;
}

// Reads the value that `first` begins as a cell.
bool read_cell(json::PullReader& in, json::Event first, CellValue& cell) {
  // `first` has already been read from `in`, so the accessors return that event's value. Any other
  // event, such as a name, an end marker or an error, fails the read.
  switch (first) {
    case json::Event::kNull:
      cell = std::monostate{};
      return true;
    case json::Event::kBool:
      cell = in.bool_value();
      return true;
    case json::Event::kInt64:
      cell = in.int64_value();
      return true;
    case json::Event::kUint64:
      cell = in.uint64_value();
      return true;
    case json::Event::kDouble:
      cell = in.double_value();
      return true;
    case json::Event::kString:
      cell = std::string(in.string());
      return true;
    case json::Event::kBeginArray:
    case json::Event::kBeginObject:
      return read_nested_text(in, first, cell);
    default:
      return false;
  }
}

// Reads a feature's `properties` into `row` (nothing unless it is an object).
bool read_properties(json::PullReader& in, json::Event first, Collected& collected,
                     FeatureCells& cells) {
  // Clearing first means a second `properties` member in the same feature replaces the first one's
  // cells instead of merging with them.
  clear_cells(collected, cells);
  if (first != json::Event::kBeginObject) return skip_rest(in, first);
  for (json::Event event = in.next(); event != json::Event::kEndObject; event = in.next()) {
    if (event != json::Event::kName) return false;
    uint32_t column = collected.columns.index(in.name());
    CellValue cell;
    if (!read_cell(in, in.next(), cell)) return false;
    set_cell(collected, cells, column, std::move(cell));
  }
  return true;
}

// Reads one element of `features` as a row: the members of its `properties`,
// then, unless its geometry is null or missing, `wkt_geometry` with the
// geometry's WKT text (the empty text when it has none).
bool read_feature(json::PullReader& in, json::Event first, Collected& collected) {
  // The previous feature's cell count is a cheap guess at this one's size; the shrink below gives
  // back any overshoot.
  FeatureCells cells;
  if (!collected.rows.empty()) cells.reserve(collected.rows.back().size());
  // A feature that is not an object still yields a row, with no cells, so row numbers stay matched
  // to array positions.
  if (first != json::Event::kBeginObject) {
    collected.rows.push_back(std::move(cells));
    return skip_rest(in, first);
  }
  std::optional<std::string> wkt;
  bool has_geometry = false;
  for (json::Event event = in.next(); event != json::Event::kEndObject; event = in.next()) {
    if (event != json::Event::kName) return false;
    std::string_view name = in.name();
    if (name == "properties") {
      if (!read_properties(in, in.next(), collected, cells)) return false;
    } else if (name == "geometry") {
      json::Event value = in.next();
      // A repeated `geometry` member leaves the last one's state. An explicit null adds no
      // geometry cell at all, while a present geometry with no WKT text gets an empty string.
      has_geometry = value != json::Event::kNull;
      if (!collected.wkt.read(in, value, wkt)) return false;
    } else if (!in.skip_value()) {
      return false;
    }
  }
  // The geometry column is only numbered once some feature has a geometry, so a layer with no
  // geometry ever lacks the column.
  if (has_geometry) {
    set_cell(collected, cells, collected.columns.index(kGeometryColumn),
             std::move(wkt).value_or(std::string()));
  }
  // Restores the all-kNoSlot invariant before the next feature uses `slots`.
  for (const auto& cell : cells) collected.slots[cell.first] = kNoSlot;
  if (cells.capacity() > cells.size()) cells.shrink_to_fit();
  collected.rows.push_back(std::move(cells));
  return true;
}

// What a page says besides its features.
struct PageEnvelope {
  // Kept as a tree so service_error can pick out its members.
  std::optional<Json> error;            // an `error` member
  // Unset when no `features` member was read or the last one was not an array; read_page rejects
  // the page in that case.
  std::optional<size_t> features;       // the length of a `features` array
  bool exceeded_at_top = false;         // exceededTransferLimit: true
  bool exceeded_in_properties = false;  // properties.exceededTransferLimit: true
};

// Reads `properties.exceededTransferLimit` of a page.
bool read_page_properties(json::PullReader& in, json::Event first, PageEnvelope& page) {
  // Resetting means the last `properties` member of the page decides.
  page.exceeded_in_properties = false;
  if (first != json::Event::kBeginObject) return skip_rest(in, first);
  for (json::Event event = in.next(); event != json::Event::kEndObject; event = in.next()) {
    if (event != json::Event::kName) return false;
    if (in.name() != "exceededTransferLimit") {
      if (!in.skip_value()) return false;
      continue;
    }
    json::Event value = in.next();
    // Only a literal true sets the flag. skip_rest still runs, because a container value has not
    // been read yet.
    page.exceeded_in_properties = value == json::Event::kBool && in.bool_value();
    if (!skip_rest(in, value)) return false;
  }
  return true;
}

// Reads a `features` member, its elements as rows; a repeated member
// replaces the rows of the one before.
bool read_features(json::PullReader& in, json::Event first, size_t page_start, Collected& collected,
                   PageEnvelope& page) {
  // Truncating to the page's starting row count drops rows read from an earlier `features` member
  // of this same page, leaving earlier pages alone.
  collected.rows.resize(page_start);
  page.features.reset();
  if (first != json::Event::kBeginArray) return skip_rest(in, first);
  size_t count = 0;
  for (json::Event event = in.next(); event != json::Event::kEndArray; event = in.next()) {
    if (!read_feature(in, event, collected)) return false;
    ++count;
  }
  page.features = count;
  return true;
}

// Reads the members of a page; false on a JSON fault.
bool read_page_members(json::PullReader& in, Collected& collected, PageEnvelope& page) {
  // A top-level value that is not an object is skipped without fault; it then has no features
  // array, so read_page reports it as malformed.
  json::Event first = in.next();
  if (first != json::Event::kBeginObject) return skip_rest(in, first);
  // Rows from earlier pages end here; read_features truncates back to this point.
  size_t page_start = collected.rows.size();
  for (json::Event event = in.next(); event != json::Event::kEndObject; event = in.next()) {
    if (event != json::Event::kName) return false;
    std::string_view name = in.name();
    bool ok = true;
    if (name == "features") {
      ok = read_features(in, in.next(), page_start, collected, page);
    } else if (name == "error") {
      ok = json::read(in, in.next(), page.error.emplace());
    } else if (name == "exceededTransferLimit") {
      json::Event value = in.next();
      page.exceeded_at_top = value == json::Event::kBool && in.bool_value();
      ok = skip_rest(in, value);
    } else if (name == "properties") {
      ok = read_page_properties(in, in.next(), page);
    } else {
      ok = in.skip_value();
    }
    if (!ok) return false;
  }
  return true;
}

// The compact text of a member of the service's error object, or "".
std::string error_member(const Json& error, const char* name) {
  // An absent, null or non-object error gives "". A string member is returned unquoted, and any
  // other value as compact JSON, with "" if writing it fails.
  if (!error.is_object()) return {};
  auto member = error.find(name);
  if (member == error.end() || member->is_null()) return {};
  if (member->is_string()) return member->get<std::string>();
  return json::write(*member).value_or(std::string());
}

// Malformed for an ArcGIS error object sent as a successful response.
SodirError service_error(std::string_view url, const Json& error) {
  // For example, code 400 and message "Invalid query" give "<url>: service error 400: Invalid
  // query". Parts that are empty are left out.
  std::string code = error_member(error, "code");
  std::string what = error_member(error, "message");
  std::string text = fmt::format("{}: service error", url);
  if (!code.empty()) text += " " + code;
  if (!what.empty()) text += ": " + what;
  return SodirError::Malformed(std::move(text));
}

// Adds the features of the page `body` (fetched from `url`) to `collected`;
// returns how many it held.
SodirResult<size_t> read_page(std::string_view body, std::string_view url, Collected& collected) {
  json::PullReader in(body);
  PageEnvelope page;
  // Faults in the JSON itself, including any that finish() reports, are filed as Http errors that
  // carry the reader's message.
  if (!read_page_members(in, collected, page) || !in.finish()) {
    return std::unexpected(
        SodirError::Http(fmt::format("json decode from {}: {}", url, json::to_string(in.error()))));
  }
  if (page.error) return std::unexpected(service_error(url, *page.error));
  if (!page.features) {
    return std::unexpected(
        SodirError::Malformed(fmt::format("{}: the response has no features array", url)));
  }
  // download_layer treats a short page as the last one. A short page that still says the transfer
  // limit was hit means the server's cap is below kPageSize, and accepting it would end the
  // download with rows missing.
  if (*page.features < kPageSize && (page.exceeded_at_top || page.exceeded_in_properties)) {
    return std::unexpected(SodirError::Malformed(
        fmt::format("{}: {} features with exceededTransferLimit set: the server's page limit "
                    "is below {}",
                    url, *page.features, kPageSize)));
  }
  return *page.features;
}

// The service's field names of an empty layer, or none when they cannot be had.
std::vector<std::string> field_names(const cache::SodirClient& client,
                                     const cache::DatasetAddress& address) {
  // Every failure here, whether the request, a non-object response or a missing `fields` array,
  // yields an empty list rather than an error. Non-object entries and non-string names are
  // skipped.
  std::vector<std::string> names;
  auto response = client.http.fetch_json(fields_url(address.base_url, address.layer_id));
  if (!response || !response->is_object()) return names;
  auto fields = response->find("fields");
  if (fields == response->end() || !fields->is_array()) return names;
  for (const Json& field : *fields) {
    if (!field.is_object()) continue;
    auto name = field.find("name");
    if (name != field.end() && name->is_string()) names.push_back(name->get<std::string>());
  }
  return names;
}

bool is_error_object(const Json& response) {
  return response.is_object() && response.contains("error");
}

bool is_signed_integer(const CellValue& cell) { return std::holds_alternative<int64_t>(cell); }

// Rewrites the integers of `column` as dates when its first non-null value is
// an epoch-millisecond time from 2000 on.
void convert_date_column(std::vector<Row>& rows, uint32_t column) {
  // Only the first non-null cell decides the column. If that cell is a string, a uint64 or a
  // signed value below kFirstDateMillis, the whole column stays as it is.
  const CellValue* first = nullptr;
  for (const Row& row : rows) {
    if (column < row.size() && !std::holds_alternative<std::monostate>(row[column])) {
      first = &row[column];
      break;
    }
  }
  if (first == nullptr || !is_signed_integer(*first) ||
      std::get<int64_t>(*first) < kFirstDateMillis) {
    return;
  }
  // After the decision, each signed integer is converted, and one that epoch_millis_to_date
  // rejects becomes null; cells of any other type are left alone.
  for (Row& row : rows) {
    if (column >= row.size() || !is_signed_integer(row[column])) continue;
    std::optional<std::string> date = epoch_millis_to_date(std::get<int64_t>(row[column]));
    if (date) {
      row[column] = std::move(*date);
    } else {
      row[column] = std::monostate{};
    }
  }
}

// The collected features as written: the columns that any feature has, in
// byte order of their names, `wkt_geometry` last; dates converted.
LayerTable to_layer_table(Collected collected) {
  const std::vector<std::string>& names = collected.columns.names();
  // A column can be numbered yet held by no row, for instance when a repeated `features` member
  // dropped the rows that had it, so only columns some row holds are written.
  std::vector<bool> present(names.size());
  for (const FeatureCells& cells : collected.rows) {
    for (const auto& cell : cells) present[cell.first] = true;
  }
  std::optional<uint32_t> geometry = collected.columns.find(kGeometryColumn);
  std::vector<uint32_t> order;
  for (uint32_t id = 0; id < names.size(); ++id) {
    if (present[id] && id != geometry) order.push_back(id);
  }
  // The comparison is std::string's, so the order is by bytes and is case-sensitive: "Zone" comes
  // before "area".
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return names[a] < names[b]; });
  if (geometry && present[*geometry]) order.push_back(*geometry);

  // Maps a column number to its output position. Cells missing from a feature stay default, which
  // is the null alternative.
  std::vector<uint32_t> place(names.size(), kNoSlot);
  LayerTable table;
  for (uint32_t k = 0; k < order.size(); ++k) {
    place[order[k]] = k;
    table.columns.push_back(names[order[k]]);
  }
  table.rows.reserve(collected.rows.size());
  for (FeatureCells& cells : collected.rows) {
    Row& row = table.rows.emplace_back(order.size());
    for (auto& [column, value] : cells) row[place[column]] = std::move(value);
    // Frees each feature's cells as soon as they are moved, so the cells and the table are never
    // both held in full.
    FeatureCells().swap(cells);
  }
  // Dates are detected by the output column's name and converted after the rows are filled in.
  for (uint32_t k = 0; k < table.columns.size(); ++k) {
    if (is_date_column(table.columns[k])) convert_date_column(table.rows, k);
  }
  return table;
}

// Strings are written by the caller, so here they and nulls leave `scratch` empty.
void append_cell_text(const CellValue& cell, std::string& scratch) {
  scratch.clear();
  if (const auto* b = std::get_if<bool>(&cell)) {
    scratch = *b ? "true" : "false";
  } else if (const auto* i = std::get_if<int64_t>(&cell)) {
    fmt::format_to(std::back_inserter(scratch), "{}", *i);
  } else if (const auto* u = std::get_if<uint64_t>(&cell)) {
    fmt::format_to(std::back_inserter(scratch), "{}", *u);
  } else if (const auto* d = std::get_if<double>(&cell)) {
    json::append_double(*d, scratch);
  }
}

bool cell_is_empty(const CellValue& cell) {
  const auto* text = std::get_if<std::string>(&cell);
  return std::holds_alternative<std::monostate>(cell) || (text != nullptr && text->empty());
}

// Appends one record of `cells` (one per column; missing ones empty).
void append_record(std::span<const CellValue> cells, size_t width, std::string& out,
                   std::string& scratch) {
  // When there is no column, or only one column and it is empty, a bare newline would be a blank
  // line, so a quoted empty field keeps the record non-blank. Cells beyond `width` are never
  // written, and a shorter row is padded with empty fields.
  static const CellValue kEmpty;
  auto cell_at = [&](size_t k) -> const CellValue& { return k < cells.size() ? cells[k] : kEmpty; };
  if (width == 0 || (width == 1 && cell_is_empty(cell_at(0)))) {
    out.append("\"\"\n");
    return;
  }
  for (size_t k = 0; k < width; ++k) {
    if (k > 0) out.push_back(',');
    const CellValue& cell = cell_at(k);
    if (const auto* text = std::get_if<std::string>(&cell)) {
      util::append_csv_field(out, *text);
    } else {
      append_cell_text(cell, scratch);
      util::append_csv_field(out, scratch);
    }
  }
  out.push_back('\n');
}

// Uses the client's retry count when building the error.
SodirError request_error(const cache::SodirClient& client, const http::HttpError& error) {
  return cache::from_http_error(error, client.max_retries);
}

}  // namespace

std::string page_url(std::string_view base_url, uint32_t layer, uint64_t offset) {
  // The filter 1=1 is URL-encoded and selects every feature, with all fields and geometry in
  // EPSG:4326. The third page, for example, uses resultOffset 2*kPageSize.
  return fmt::format(
      "{}/{}/query?where=1%3D1&outFields=*&returnGeometry=true&outSR=4326&resultOffset={}"
      "&resultRecordCount={}&f=geojson",
      base_url, layer, offset, kPageSize);
}

std::string count_url(std::string_view base_url, uint32_t layer) {
  // Asks only for the number of features that match 1=1.
  return fmt::format("{}/{}/query?where=1%3D1&returnCountOnly=true&f=json", base_url, layer);
}

std::string fields_url(std::string_view base_url, uint32_t layer) {
  // The layer's own metadata, whose `fields` array field_names reads.
  return fmt::format("{}/{}?f=json", base_url, layer);
}

SodirResult<uint64_t> download_layer(const cache::SodirClient& client, std::string_view name,
                                     const std::filesystem::path& csv_path) {
  auto address = cache::dataset_url(name, client.rest_root);
  if (!address) return std::unexpected(std::move(address.error()));
  std::error_code ec;
  // Creates the directories that hold the CSV; an error_code is used instead of an exception, and
  // it is checked just below.
  if (csv_path.has_parent_path()) std::filesystem::create_directories(csv_path.parent_path(), ec);
  if (ec) {
    return std::unexpected(SodirError::Io(
        fmt::format("create {}: {}", csv_path.parent_path().string(), ec.message())));
  }

  Collected collected;
  // Stops at the first page shorter than kPageSize. A layer whose size is an exact multiple of
  // kPageSize therefore costs one extra request, which returns an empty page.
  for (uint64_t offset = 0;; offset += kPageSize) {
    std::string url = page_url(address->base_url, address->layer_id, offset);
    auto body = client.http.fetch_bytes(url);
    if (!body) return std::unexpected(request_error(client, body.error()));
    auto count = read_page(*body, url, collected);
    if (!count) return std::unexpected(std::move(count.error()));
    if (*count < kPageSize) break;
  }

  // The count is taken before `collected` is moved into the table.
  uint64_t rows = collected.rows.size();
  LayerTable table;
  // With no features, the header is built from the service's field names plus `wkt_geometry`. If
  // field_names fails, the header is just `wkt_geometry`.
  if (rows == 0) {
    table.columns = field_names(client, *address);
    table.columns.emplace_back(kGeometryColumn);
  } else {
    table = to_layer_table(std::move(collected));
  }
  auto written = write_layer_csv(csv_path, table);
  if (!written) return std::unexpected(std::move(written.error()));
  return rows;
}

SodirResult<uint64_t> fetch_row_count(const cache::SodirClient& client, std::string_view name) {
  auto address = cache::dataset_url(name, client.rest_root);
  if (!address) return std::unexpected(std::move(address.error()));
  std::string url = count_url(address->base_url, address->layer_id);
  auto response = client.http.fetch_json(url);
  if (!response) return std::unexpected(request_error(client, response.error()));
  // An error object gets the same message as a paged error. Any other odd response, such as a
  // non-object, a missing count, a negative count or a non-integer count, gives 0.
  if (is_error_object(*response)) return std::unexpected(service_error(url, (*response)["error"]));
  if (!response->is_object()) return 0;
  auto count = response->find("count");
  if (count == response->end()) return 0;
  if (count->is_number_unsigned()) return count->get<uint64_t>();
  if (count->is_number_integer() && count->get<int64_t>() >= 0) return count->get<int64_t>();
  return 0;
}

SodirResult<void> write_layer_csv(const std::filesystem::path& path, const LayerTable& table) {
  // Every row goes through this file, and only commit() below publishes it; each failed append
  // returns early, before any commit.
  auto file = util::ReplacingFile::create(path);
  if (!file) {
    return std::unexpected(SodirError::Csv(
        fmt::format("open {}: {}", file.error().path.string(), file.error().code.message())));
  }
  std::string record;
  // The header uses the shared CSV record writer, and its column count sets the width of every row
  // record.
  append_csv_record(record, table.columns);
  file->append(record);
  if (file->write_error()) {
    return std::unexpected(
        SodirError::Csv(fmt::format("write header: {}", file->write_error().message())));
  }
  std::string scratch;
  for (const Row& row : table.rows) {
    record.clear();
    append_record(row, table.columns.size(), record, scratch);
    file->append(record);
    if (file->write_error()) {
      return std::unexpected(
          SodirError::Csv(fmt::format("write row: {}", file->write_error().message())));
    }
  }
  auto committed = file->commit();
  if (!committed) return std::unexpected(SodirError::Io(util::describe(committed.error())));
  return {};
}

}  // namespace orchestrator
}  // namespace sodir
