/*
 * Maps SEC form-type texts to fetch buckets through one constant table. The table's rows follow
 * the FetchBucket enum's order, so a bucket's value is its row index. Name and form-list lookups
 * read a row directly, while the reverse lookup and resolve_fetch_buckets scan the whole table.
 * Adding a bucket needs an enum member, a kFetchBuckets entry and a row here, all in the same
 * position.
 */
#include "sec/buckets.h"

#include <cstddef>

namespace sec {

namespace {

struct BucketRow {
  std::string_view name;
  std::span<const std::string_view> form_types;
};

constexpr std::string_view kForm3[] = {"3", "3/A"};
constexpr std::string_view kForm4[] = {"4", "4/A"};
constexpr std::string_view kForm5[] = {"5", "5/A"};
constexpr std::string_view kForm144[] = {"144", "144/A"};
constexpr std::string_view kForm13f[] = {"13F-HR", "13F-HR/A"};
constexpr std::string_view kForm8k[] = {"8-K", "8-K/A"};
// The short and the spelled-out schedule names both select the same bucket.
constexpr std::string_view kSc13d[] = {"SC 13D", "SC 13D/A", "SCHEDULE 13D", "SCHEDULE 13D/A"};
constexpr std::string_view kSc13g[] = {"SC 13G", "SC 13G/A", "SCHEDULE 13G", "SCHEDULE 13G/A"};
constexpr std::string_view kDef14a[] = {"DEF 14A", "DEFA14A", "PRE 14A"};
constexpr std::string_view kForm10k[] = {"10-K", "10-K/A"};

// Indexed by the FetchBucket value.
constexpr BucketRow kTable[] = {
    {"form3", kForm3},     {"form4", kForm4},   {"form5", kForm5}, {"form144", kForm144},
    {"form13f", kForm13f}, {"form8k", kForm8k}, {"sc13d", kSc13d}, {"sc13g", kSc13g},
    {"def14a", kDef14a},   {"form10k", kForm10k},
};
// Catches a row added or removed without the matching kFetchBuckets change, but not rows that are
// out of order.
static_assert(std::size(kTable) == kFetchBuckets.size());

// There is no range check, so the bucket must be a declared enum value.
const BucketRow& row_of(FetchBucket bucket) { return kTable[static_cast<size_t>(bucket)]; }

}  // namespace

std::string_view bucket_name(FetchBucket bucket) { return row_of(bucket).name; }

std::span<const std::string_view> bucket_form_types(FetchBucket bucket) {
  return row_of(bucket).form_types;
}

std::optional<FetchBucket> from_form_type(std::string_view form_type) {
  for (const BucketRow& row : kTable) {
    for (std::string_view listed : row.form_types) {
      // The row's offset in kTable is its enum value; if a text were listed twice, the first row
      // would win.
      if (listed == form_type) return static_cast<FetchBucket>(&row - kTable);
    }
  }
  return std::nullopt;
}

std::vector<std::pair<std::string, std::vector<std::string>>> all_buckets() {
  std::vector<std::pair<std::string, std::vector<std::string>>> table;
  table.reserve(kFetchBuckets.size());
  for (FetchBucket bucket : kFetchBuckets) {
    std::span<const std::string_view> forms = bucket_form_types(bucket);
    table.emplace_back(std::string(bucket_name(bucket)),
                       std::vector<std::string>(forms.begin(), forms.end()));
  }
  return table;
}

ResolvedBuckets resolve_fetch_buckets(const std::optional<std::vector<std::string>>& form_types) {
  ResolvedBuckets resolved;
  if (!form_types) {
    // With no list at all, these four defaults apply; an empty list instead falls through and
    // selects nothing.
    resolved.buckets = {FetchBucket::Form3, FetchBucket::Form4, FetchBucket::Form5,
                        FetchBucket::Form8k};
    return resolved;
  }
  // One flag per bucket removes repeats and lets the output follow table order, not input order.
  // For example, {"8-K/A","4","XYZ","4"} gives buckets Form4 and Form8k, and unmatched XYZ.
  std::array<bool, kFetchBuckets.size()> selected{};
  for (const std::string& form_type : *form_types) {
    if (std::optional<FetchBucket> bucket = from_form_type(form_type)) {
      selected[static_cast<size_t>(*bucket)] = true;
    } else {
      resolved.unmatched.push_back(form_type);
    }
  }
  for (FetchBucket bucket : kFetchBuckets) {
    if (selected[static_cast<size_t>(bucket)]) resolved.buckets.push_back(bucket);
  }
  return resolved;
}

}  // namespace sec
