#ifndef PLOXEN_SEC_BUCKETS_H_
#define PLOXEN_SEC_BUCKETS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sec {

// A group of SEC form types that are fetched and dispatched together. The
// order of the members is the table order in which results list buckets.
enum class FetchBucket : uint8_t {
  Form3,
  Form4,
  Form5,
  Form144,
  Form13f,
  Form8k,
  Sc13d,
  Sc13g,
  Def14a,
  Form10k,
};

inline constexpr std::array<FetchBucket, 10> kFetchBuckets = {
    FetchBucket::Form3,   FetchBucket::Form4,  FetchBucket::Form5, FetchBucket::Form144,
    FetchBucket::Form13f, FetchBucket::Form8k, FetchBucket::Sc13d, FetchBucket::Sc13g,
    FetchBucket::Def14a,  FetchBucket::Form10k,
};

// The name by which the system and its Python callers know `bucket`, e.g. "form8k".
std::string_view bucket_name(FetchBucket bucket);

// The form-type texts that belong to `bucket`, in table order.
std::span<const std::string_view> bucket_form_types(FetchBucket bucket);

// The bucket whose list holds exactly `form_type` (byte for byte, case-sensitive,
// nothing trimmed), or none.
std::optional<FetchBucket> from_form_type(std::string_view form_type);

// The whole table as (name, form types) pairs in table order.
std::vector<std::pair<std::string, std::vector<std::string>>> all_buckets();

// The buckets a list of form types selects (each once, in table order) and
// the texts that select none (in input order, repeats kept).
struct ResolvedBuckets {
  std::vector<FetchBucket> buckets;
  std::vector<std::string> unmatched;
};

// Resolves `form_types`; without a list, the default form3, form4, form5 and
// form8k with nothing unmatched. An empty list resolves to two empty lists.
ResolvedBuckets resolve_fetch_buckets(const std::optional<std::vector<std::string>>& form_types);

}  // namespace sec

#endif  // PLOXEN_SEC_BUCKETS_H_
