/*
 * Parses the ticker list into a TickerMap. The one-pass scanner is tried first, and only when it
 * declines is the document parsed into a JSON tree and walked. Both paths keep companies with a
 * non-empty string ticker and a non-negative whole cik_str, and key them by upper-cased ticker. A
 * repeated ticker keeps the CIK of the member whose name sorts last.
 */
#include "sec/tickers.h"

#include <optional>

#include "text/ascii_case.h"
#include "sec/ticker_scan.h"

namespace sec {

namespace {

// A JSON number holding a non-negative integer without fraction or exponent.
std::optional<uint64_t> whole_number(const nlohmann::json& value) {
  // Unsigned is tested first, and a non-negative signed value is accepted too. A float such as
  // 320193.0 fails both tests.
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_number_integer() && value.get<int64_t>() >= 0) {
    return static_cast<uint64_t>(value.get<int64_t>());
  }
  return std::nullopt;
}

}  // namespace

std::expected<TickerMap, json::ParseError> parse_tickers_json(std::string_view document) {
  if (std::optional<TickerMap> quick = scan_tickers_json(document)) return std::move(*quick);
  auto root = json::parse(document);
  if (!root) return std::unexpected(std::move(root.error()));
  return tickers_from_tree(*root);
}

TickerMap tickers_from_tree(const nlohmann::json& root) {
  TickerMap tickers;
  if (!root.is_object()) return tickers;
  // Iterating an object yields its values in ascending order of their names.
  for (const nlohmann::json& company : root) {
    if (!company.is_object()) continue;
    auto ticker = company.find("ticker");
    if (ticker == company.end() || !ticker->is_string()) continue;
    const std::string& symbol = ticker->get_ref<const std::string&>();
    if (symbol.empty()) continue;
    auto cik_field = company.find("cik_str");
    if (cik_field == company.end()) continue;
    std::optional<uint64_t> cik = whole_number(*cik_field);
    if (!cik) continue;
    tickers.insert_or_assign(text::ascii_uppercase(symbol), *cik);
  }
  return tickers;
}

}  // namespace sec
