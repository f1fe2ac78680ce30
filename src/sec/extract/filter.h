#ifndef PLOXEN_SEC_EXTRACT_FILTER_H_
#define PLOXEN_SEC_EXTRACT_FILTER_H_

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sec/extract/text_set.h"

namespace sec::extract {

// Which companies, forms and filing years an extraction run keeps. Built
// once per run and read-only afterwards, also from the pool's workers.
struct ExtractFilter {
  std::optional<std::set<uint64_t>> ciks;                   // absent: every company
  std::optional<TextSet> form_types;                        // absent: every form
  std::optional<std::pair<uint16_t, uint16_t>> year_range;  // (first, last), inclusive

  // The filter of the caller's lists: a list becomes a set (duplicates merge)
  // and an empty list counts as none; the years are kept as given, unchecked.
  static ExtractFilter from_lists(std::optional<std::vector<uint64_t>> cik_list,
                                  std::optional<std::vector<std::string>> form_types,
                                  std::optional<std::pair<uint16_t, uint16_t>> year_range);

  // Whether company `cik` passes: always without a CIK set.
  bool admits_cik(uint64_t cik) const { return !ciks || ciks->contains(cik); }

  // Whether a document whose CIK text is `cik_text` passes. The text is read
  // as an unsigned decimal (one leading '+' allowed); any other text, and an
  // overflow, counts as CIK 0.
  bool admits_cik_text(std::string_view cik_text) const;

  // Whether a filing of form `form_type` passes (exact comparison).
  bool admits_form(std::string_view form_type) const {
    return !form_types || form_types->contains(form_type);
  }
};

// Whether a filing dated `date` passes the year range: always without one;
// otherwise the first four characters of the date (all of it when shorter),
// read as an unsigned decimal year, must lie in the range. A date whose year
// cannot be read never passes.
bool year_in_range(const ExtractFilter& filter, std::string_view date);

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_FILTER_H_
