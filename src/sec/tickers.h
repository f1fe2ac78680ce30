#ifndef PLOXEN_SEC_TICKERS_H_
#define PLOXEN_SEC_TICKERS_H_

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>

#include "json/reader.h"

namespace sec {

// Ticker symbol (ASCII letters upper-cased) to CIK.
using TickerMap = std::unordered_map<std::string, uint64_t>;

// Reads the SEC's ticker list: a root object whose member values each hold a
// "ticker" text and a "cik_str" number. Members are visited in ascending byte
// order of their names, so of two members with the same ticker the greater
// name wins. Members without a non-empty ticker or with a CIK that is not a
// non-negative whole JSON number are passed over; a root that is not an
// object gives an empty map. Fails only when `document` is not JSON.
std::expected<TickerMap, json::ParseError> parse_tickers_json(std::string_view document);

// The ticker map of a ticker list already read into a JSON value tree, by
// the rules of parse_tickers_json.
TickerMap tickers_from_tree(const nlohmann::json& root);

}  // namespace sec

#endif  // PLOXEN_SEC_TICKERS_H_
