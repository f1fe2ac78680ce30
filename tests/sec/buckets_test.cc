/*
 * Checks how form-type strings map to FetchBucket values. from_form_type looks up one string,
 * all_buckets and bucket_form_types list each bucket's form types, and resolve_fetch_buckets turns
 * an optional list of requested forms into buckets plus the forms that matched none.
 */
#include "sec/buckets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace sec {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A match needs the exact, case-sensitive text: no trimming of spaces and no prefix matches such
// as "10-K405".
TEST(FetchBucketTest, FromFormTypeMatchesWholeTextExactly) {
  struct Case {
    const char* form_type;
    std::optional<FetchBucket> bucket;
  } cases[] = {
      {"4", FetchBucket::Form4},
      {"13F-HR/A", FetchBucket::Form13f},
      {"DEFA14A", FetchBucket::Def14a},
      {"PRE 14A", FetchBucket::Def14a},
      {"SCHEDULE 13G/A", FetchBucket::Sc13g},
      {"SCHEDULE 13D/A", FetchBucket::Sc13d},
      {"10-K", FetchBucket::Form10k},
      {"", std::nullopt},
      {" 4", std::nullopt},
      {"4 ", std::nullopt},
      {"8-k", std::nullopt},
      {"sc 13d", std::nullopt},
      {"10-K405", std::nullopt},
      {"10-Q", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(from_form_type(c.form_type), c.bucket) << "'" << c.form_type << "'";
  }
}

// Each listed form type must map back to its own bucket, so no form type can sit under two
// buckets.
TEST(FetchBucketTest, EveryListedFormTypeBelongsToItsOwnBucketOnly) {
  for (FetchBucket bucket : kFetchBuckets) {
    for (std::string_view form_type : bucket_form_types(bucket)) {
      EXPECT_EQ(from_form_type(form_type), bucket) << form_type;
    }
  }
}

TEST(AllBucketsTest, TenRowsInTableOrder) {
  auto table = all_buckets();
  ASSERT_EQ(table.size(), 10u);
  std::vector<std::string> names;
  for (const auto& [name, forms] : table) names.push_back(name);
  EXPECT_THAT(names, ElementsAre("form3", "form4", "form5", "form144", "form13f", "form8k",
                                 "sc13d", "sc13g", "def14a", "form10k"));
  EXPECT_THAT(table.front().second, ElementsAre("3", "3/A"));
  // Row 6 is sc13d and row 8 is def14a in the order checked above.
  EXPECT_THAT(table[6].second,
              ElementsAre("SC 13D", "SC 13D/A", "SCHEDULE 13D", "SCHEDULE 13D/A"));
  EXPECT_THAT(table[8].second, ElementsAre("DEF 14A", "DEFA14A", "PRE 14A"));
  EXPECT_THAT(table.back().second, ElementsAre("10-K", "10-K/A"));
}

// No list gives the four buckets form3, form4, form5 and form8k. Buckets come out once each, in
// table order ("4","3" gives Form3, Form4). Unmatched forms keep their input order and repeats.
TEST(ResolveFetchBucketsTest, Cases) {
  using Forms = std::optional<std::vector<std::string>>;
  struct Case {
    Forms input;
    std::vector<FetchBucket> buckets;
    std::vector<std::string> unmatched;
  } cases[] = {
      {std::nullopt,
       {FetchBucket::Form3, FetchBucket::Form4, FetchBucket::Form5, FetchBucket::Form8k},
       {}},
      {Forms(std::in_place), {}, {}},
      {Forms({"4", "3", "4/A"}), {FetchBucket::Form3, FetchBucket::Form4}, {}},
      {Forms({"10-K", "10-Q", "10-K", "10-Q"}), {FetchBucket::Form10k}, {"10-Q", "10-Q"}},
      {Forms({"DEFA14A", "PRE 14A", "SCHEDULE 13G/A"}),
       {FetchBucket::Sc13g, FetchBucket::Def14a},
       {}},
      {Forms({"8-k", " 4", "sc 13g", "4 "}), {}, {"8-k", " 4", "sc 13g", "4 "}},
  };
  for (const Case& c : cases) {
    ResolvedBuckets resolved = resolve_fetch_buckets(c.input);
    EXPECT_EQ(resolved.buckets, c.buckets);
    EXPECT_EQ(resolved.unmatched, c.unmatched);
  }
}

TEST(ResolveFetchBucketsTest, EmptyListIsNotTheDefault) {
  // An empty list selects no buckets, while no list selects the four shown above.
  ResolvedBuckets resolved = resolve_fetch_buckets(std::vector<std::string>{});
  EXPECT_THAT(resolved.buckets, IsEmpty());
  EXPECT_THAT(resolved.unmatched, IsEmpty());
}

}  // namespace
}  // namespace sec
