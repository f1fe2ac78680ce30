#ifndef PLOXEN_SEC_TICKER_SCAN_H_
#define PLOXEN_SEC_TICKER_SCAN_H_

#include <optional>
#include <string_view>

#include "sec/tickers.h"

namespace sec {

// The quick path of parse_tickers_json: reads a ticker list of the usual
// shape in one pass, without building a JSON value tree. Returns none
// whenever it meets anything it does not settle itself (malformed JSON, a
// root that is not an object, a \u escape, an exponent, deep nesting, ...);
// the caller then takes the tree path, which gives the definitive result or
// error. When it returns a map, that map equals the tree path's.
std::optional<TickerMap> scan_tickers_json(std::string_view document);

}  // namespace sec

#endif  // PLOXEN_SEC_TICKER_SCAN_H_
