#include "sodir/orchestrator/layer_download.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "json/number_text.h"
#include "json/writer.h"
#include "sodir/catalogue.h"
#include "sodir/epoch_date.h"
#include "sodir/geojson_wkt.h"
#include "sodir/table.h"
#include "text/ascii_case.h"
#include "util/replacing_file.h"

namespace sodir {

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

using nlohmann::json;
using Row = std::vector<CellValue>;

// 2000-01-01T00:00:00Z in epoch milliseconds: a date column's first value
// must be at least this for the column to be read as epoch dates.
constexpr int64_t kFirstDateMillis = 946'684'800'000;

// The columns met so far, numbered in order of first appearance.
class ColumnSet {
 public:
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
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> ids_;
  std::vector<std::string> names_;
};

// The rows of a layer as they arrive: cell k of a row belongs to column k of
// `columns`.
struct Collected {
  ColumnSet columns;
  std::vector<Row> rows;
};

SodirResult<CellValue> to_cell(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
    case json::value_t::discarded:
      return CellValue{};
    case json::value_t::boolean:
      return CellValue{value.get<bool>()};
    case json::value_t::number_integer:
      return CellValue{value.get<int64_t>()};
    case json::value_t::number_unsigned: {
      uint64_t n = value.get<uint64_t>();
      if (n <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        return CellValue{static_cast<int64_t>(n)};
      }
      return CellValue{n};
    }
    case json::value_t::number_float:
      return CellValue{value.get<double>()};
    case json::value_t::string:
      return CellValue{value.get<std::string>()};
    default: {
      auto text = ::json::write(value);
      if (!text) return std::unexpected(SodirError::Malformed("nested value: " + text.error()));
      return CellValue{std::move(*text)};
    }
  }
}

void set_cell(Row& row, uint32_t column, CellValue value) {
  if (row.size() <= column) row.resize(column + 1);
  row[column] = std::move(value);
}

// Appends the row of one feature: its properties, then its geometry as WKT
// text (the empty text when it has none) unless the geometry is null.
SodirResult<void> append_feature_row(const json& feature, Collected& collected) {
  Row& row = collected.rows.emplace_back();
  row.reserve(collected.columns.names().size());
  if (!feature.is_object()) return {};
  auto properties = feature.find("properties");
  if (properties != feature.end() && properties->is_object()) {
    for (const auto& [name, value] : properties->items()) {
      auto cell = to_cell(value);
      if (!cell) return std::unexpected(std::move(cell.error()));
      set_cell(row, collected.columns.index(name), std::move(*cell));
    }
  }
  auto geometry = feature.find("geometry");
  if (geometry != feature.end() && !geometry->is_null()) {
    set_cell(row, collected.columns.index(kGeometryColumn),
             geojson_to_wkt(*geometry).value_or(std::string()));
  }
  return {};
}

// The compact text of a member of the service's error object, or "".
std::string error_member(const json& error, const char* name) {
  if (!error.is_object()) return {};
  auto member = error.find(name);
  if (member == error.end() || member->is_null()) return {};
  if (member->is_string()) return member->get<std::string>();
  return ::json::write(*member).value_or(std::string());
}

// Malformed for an ArcGIS error object sent as a successful response.
SodirError service_error(std::string_view url, const json& error) {
  std::string code = error_member(error, "code");
  std::string what = error_member(error, "message");
  std::string text = fmt::format("{}: service error", url);
  if (!code.empty()) text += " " + code;
  if (!what.empty()) text += ": " + what;
  return SodirError::Malformed(std::move(text));
}

bool is_error_object(const json& response) {
  return response.is_object() && response.contains("error");
}

bool flag_is_true(const json& object, const char* name) {
  auto member = object.find(name);
  return member != object.end() && member->is_boolean() && member->get<bool>();
}

// Whether the page says the server held back features.
bool exceeded_transfer_limit(const json& page) {
  if (flag_is_true(page, "exceededTransferLimit")) return true;
  auto properties = page.find("properties");
  return properties != page.end() && properties->is_object() &&
         flag_is_true(*properties, "exceededTransferLimit");
}

// Adds the features of one page to `collected`; returns how many it held.
SodirResult<size_t> read_page(const json& page, std::string_view url, Collected& collected) {
  if (is_error_object(page)) return std::unexpected(service_error(url, page["error"]));
  const json* features = nullptr;
  if (page.is_object()) {
    auto member = page.find("features");
    if (member != page.end() && member->is_array()) features = &*member;
  }
  if (features == nullptr) {
    return std::unexpected(
        SodirError::Malformed(fmt::format("{}: the response has no features array", url)));
  }
  if (features->size() < kPageSize && exceeded_transfer_limit(page)) {
    return std::unexpected(SodirError::Malformed(
        fmt::format("{}: {} features with exceededTransferLimit set: the server's page limit "
                    "is below {}",
                    url, features->size(), kPageSize)));
  }
  for (const json& feature : *features) {
    auto appended = append_feature_row(feature, collected);
    if (!appended) return std::unexpected(std::move(appended.error()));
  }
  return features->size();
}

// The service's field names of an empty layer, or none when they cannot be had.
std::vector<std::string> field_names(const SodirClient& client, const DatasetAddress& address) {
  std::vector<std::string> names;
  auto response = client.http.fetch_json(fields_url(address.base_url, address.layer_id));
  if (!response || !response->is_object()) return names;
  auto fields = response->find("fields");
  if (fields == response->end() || !fields->is_array()) return names;
  for (const json& field : *fields) {
    if (!field.is_object()) continue;
    auto name = field.find("name");
    if (name != field.end() && name->is_string()) names.push_back(name->get<std::string>());
  }
  return names;
}

bool is_signed_integer(const CellValue& cell) { return std::holds_alternative<int64_t>(cell); }

// Rewrites the integers of `column` as dates when its first non-null value is
// an epoch-millisecond time from 2000 on.
void convert_date_column(std::vector<Row>& rows, uint32_t column) {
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

// The collected rows as written: columns in byte order of their names,
// `wkt_geometry` last when any row has it, dates converted.
LayerTable to_layer_table(Collected collected) {
  const std::vector<std::string>& names = collected.columns.names();
  for (uint32_t id = 0; id < names.size(); ++id) {
    if (is_date_column(names[id])) convert_date_column(collected.rows, id);
  }
  std::optional<uint32_t> geometry = collected.columns.find(kGeometryColumn);
  std::vector<uint32_t> order;
  for (uint32_t id = 0; id < names.size(); ++id) {
    if (id != geometry) order.push_back(id);
  }
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return names[a] < names[b]; });
  if (geometry) order.push_back(*geometry);

  LayerTable table;
  for (uint32_t id : order) table.columns.push_back(names[id]);
  table.rows.reserve(collected.rows.size());
  for (Row& row : collected.rows) {
    Row& placed = table.rows.emplace_back(order.size());
    for (size_t k = 0; k < order.size(); ++k) {
      if (order[k] < row.size()) placed[k] = std::move(row[order[k]]);
    }
    Row().swap(row);
  }
  return table;
}

void append_cell_text(const CellValue& cell, std::string& scratch) {
  scratch.clear();
  if (const auto* b = std::get_if<bool>(&cell)) {
    scratch = *b ? "true" : "false";
  } else if (const auto* i = std::get_if<int64_t>(&cell)) {
    fmt::format_to(std::back_inserter(scratch), "{}", *i);
  } else if (const auto* u = std::get_if<uint64_t>(&cell)) {
    fmt::format_to(std::back_inserter(scratch), "{}", *u);
  } else if (const auto* d = std::get_if<double>(&cell)) {
    ::json::append_double(*d, scratch);
  }
}

bool cell_is_empty(const CellValue& cell) {
  const auto* text = std::get_if<std::string>(&cell);
  return std::holds_alternative<std::monostate>(cell) || (text != nullptr && text->empty());
}

// Appends one record of `cells` (one per column; missing ones empty).
void append_record(std::span<const CellValue> cells, size_t width, std::string& out,
                   std::string& scratch) {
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
      append_csv_field(out, *text);
    } else {
      append_cell_text(cell, scratch);
      append_csv_field(out, scratch);
    }
  }
  out.push_back('\n');
}

SodirError request_error(const SodirClient& client, const http::HttpError& error) {
  return from_http_error(error, client.max_retries);
}

}  // namespace

std::string page_url(std::string_view base_url, uint32_t layer, uint64_t offset) {
  return fmt::format(
      "{}/{}/query?where=1%3D1&outFields=*&returnGeometry=true&outSR=4326&resultOffset={}"
      "&resultRecordCount={}&f=geojson",
      base_url, layer, offset, kPageSize);
}

std::string count_url(std::string_view base_url, uint32_t layer) {
  return fmt::format("{}/{}/query?where=1%3D1&returnCountOnly=true&f=json", base_url, layer);
}

std::string fields_url(std::string_view base_url, uint32_t layer) {
  return fmt::format("{}/{}?f=json", base_url, layer);
}

SodirResult<uint64_t> download_layer(const SodirClient& client, std::string_view name,
                                     const std::filesystem::path& csv_path) {
  auto address = dataset_url(name, client.rest_root);
  if (!address) return std::unexpected(std::move(address.error()));
  std::error_code ec;
  if (csv_path.has_parent_path()) std::filesystem::create_directories(csv_path.parent_path(), ec);
  if (ec) {
    return std::unexpected(SodirError::Io(
        fmt::format("create {}: {}", csv_path.parent_path().string(), ec.message())));
  }

  Collected collected;
  for (uint64_t offset = 0;; offset += kPageSize) {
    std::string url = page_url(address->base_url, address->layer_id, offset);
    auto page = client.http.fetch_json(url);
    if (!page) return std::unexpected(request_error(client, page.error()));
    auto count = read_page(*page, url, collected);
    if (!count) return std::unexpected(std::move(count.error()));
    if (*count < kPageSize) break;
  }

  uint64_t rows = collected.rows.size();
  LayerTable table;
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

SodirResult<uint64_t> fetch_row_count(const SodirClient& client, std::string_view name) {
  auto address = dataset_url(name, client.rest_root);
  if (!address) return std::unexpected(std::move(address.error()));
  std::string url = count_url(address->base_url, address->layer_id);
  auto response = client.http.fetch_json(url);
  if (!response) return std::unexpected(request_error(client, response.error()));
  if (is_error_object(*response)) return std::unexpected(service_error(url, (*response)["error"]));
  if (!response->is_object()) return 0;
  auto count = response->find("count");
  if (count == response->end()) return 0;
  if (count->is_number_unsigned()) return count->get<uint64_t>();
  if (count->is_number_integer() && count->get<int64_t>() >= 0) return count->get<int64_t>();
  return 0;
}

SodirResult<void> write_layer_csv(const std::filesystem::path& path, const LayerTable& table) {
  std::filesystem::path temp = path;
  temp.replace_extension("csv.tmp");
  auto file = util::ReplacingFile::create(path, temp);
  if (!file) {
    return std::unexpected(
        SodirError::Csv(fmt::format("open {}: {}", temp.string(), file.error().code.message())));
  }
  std::string record;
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
