/*
 * Builds the run's filter from optional caller lists and holds its two out-of-line checks, CIK
 * text and filing-date year, both read with util::parse_unsigned_decimal.
 */
#include "sec/extract/filter.h"

#include "util/decimal.h"

namespace sec::extract {

ExtractFilter ExtractFilter::from_lists(std::optional<std::vector<uint64_t>> cik_list,
                                        std::optional<std::vector<std::string>> form_types,
                                        std::optional<std::pair<uint16_t, uint16_t>> year_range) {
  ExtractFilter filter;
  // An empty list stays absent, so it admits every CIK instead of none.
  if (cik_list && !cik_list->empty()) filter.ciks.emplace(cik_list->begin(), cik_list->end());
  if (form_types && !form_types->empty()) {
    filter.form_types.emplace(std::make_move_iterator(form_types->begin()),
                              std::make_move_iterator(form_types->end()));
  }
  filter.year_range = year_range;
  return filter;
}

bool ExtractFilter::admits_cik_text(std::string_view cik_text) const {
  // Text that cannot be read maps to CIK 0, so it passes only without a CIK set or when the set
  // holds 0.
  return admits_cik(util::parse_unsigned_decimal(cik_text).value_or(0));
}

bool year_in_range(const ExtractFilter& filter, std::string_view date) {
  if (!filter.year_range) return true;
  // substr clamps short dates; "2021-03-31" reads 2021, which passes a range of (2020, 2022).
  std::optional<uint64_t> year = util::parse_unsigned_decimal(date.substr(0, 4));
  return year && *year >= filter.year_range->first && *year <= filter.year_range->second;
}

}  // namespace sec::extract
