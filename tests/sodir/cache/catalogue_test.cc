/*
 * Checks the dataset catalogue, where each known name has one of three kinds and an address made
 * of a service base URL plus a numeric layer id. The case table covers all three kinds. Another
 * test shows that a different REST root takes the same service path. A third shows that lookup is
 * exact and case-sensitive, with errors that echo the name. The last counts the distinct names
 * across the three name tables.
 */
#include "sodir/cache/catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace sodir::cache {
namespace {

// Expected base for Layer and Table datasets; kFactmaps below is the base for Factmaps datasets.
constexpr std::string_view kDataService =
    "https://factmaps.sodir.no/api/rest/services/DataService/Data/FeatureServer";
constexpr std::string_view kFactmaps =
    "https://factmaps.sodir.no/api/rest/services/Factmaps/FactMapsWGS84/FeatureServer";

TEST(CatalogueTest, KindsNumbersAndAddresses) {
  struct Case {
    std::string name;
    DatasetKind kind;
    std::string_view base;
    uint32_t id;
  } cases[] = {
      {"wellbore", DatasetKind::Layer, kDataService, 5000},
      {"block", DatasetKind::Layer, kDataService, 1001},
      {"sbm_play_resource_estimate", DatasetKind::Layer, kDataService, 8002},
      {"wellbore_all", DatasetKind::Factmaps, kFactmaps, 201},
      {"play_factmaps", DatasetKind::Factmaps, kFactmaps, 540},
      {"sub_areas_factmaps", DatasetKind::Factmaps, kFactmaps, 804},
      {"wellbore_casing", DatasetKind::Table, kDataService, 5001},
      {"strat_litho", DatasetKind::Table, kDataService, 2100},
      {"csd_injection", DatasetKind::Table, kDataService, 9001},
  };
  for (const Case& c : cases) {
    // The three lookups must agree: a name the catalogue recognises also has a kind and an
    // address.
    EXPECT_TRUE(is_catalogue_dataset(c.name)) << c.name;
    auto kind = dataset_kind(c.name);
    ASSERT_TRUE(kind.has_value()) << c.name;
    EXPECT_EQ(*kind, c.kind) << c.name;
    auto address = dataset_url(c.name);
    ASSERT_TRUE(address.has_value()) << c.name;
    EXPECT_EQ(address->base_url, c.base) << c.name;
    EXPECT_EQ(address->layer_id, c.id) << c.name;
  }
  EXPECT_EQ(kind_name(DatasetKind::Layer), "layer");
  EXPECT_EQ(kind_name(DatasetKind::Table), "table");
  EXPECT_EQ(kind_name(DatasetKind::Factmaps), "factmaps");
}

TEST(CatalogueTest, AnotherRestRootKeepsTheServicePaths) {
  // A root such as a local server gets /api/rest/services/DataService/Data/FeatureServer appended,
  // and the layer id is unchanged.
  auto address = dataset_url("discovery", "http://127.0.0.1:8080");
  ASSERT_TRUE(address.has_value());
  EXPECT_EQ(address->base_url,
            "http://127.0.0.1:8080/api/rest/services/DataService/Data/FeatureServer");
  EXPECT_EQ(address->layer_id, 7000u);
}

TEST(CatalogueTest, UnknownNamesAreExactAndCaseSensitive) {
  // A different case, a file extension, leading space, the empty string and names beginning with
  // _derived are all rejected.
  for (std::string name : {"Wellbore", "wellbore.csv", " wellbore", "_derived_field",
                           "_derived_temporal_field_licensee_hst", ""}) {
    EXPECT_FALSE(is_catalogue_dataset(name)) << name;
    auto kind = dataset_kind(name);
    ASSERT_FALSE(kind.has_value());
    // The name is kept both in the formatted message and, unchanged, in the error's text field.
    EXPECT_EQ(message(kind.error()), "unknown dataset stem: " + name);
    auto address = dataset_url(name);
    ASSERT_FALSE(address.has_value());
    EXPECT_EQ(address.error().kind, SodirErrorKind::UnknownDatasetStem);
    EXPECT_EQ(address.error().text, name);
  }
}

TEST(CatalogueTest, NamesAreUniqueAcrossTables) {
  std::set<std::string_view> names;
  for (const auto& entry : LAYER_DATASETS) names.insert(entry.name);
  for (const auto& entry : TABLE_DATASETS) names.insert(entry.name);
  for (const auto& entry : FACTMAPS_DATASETS) names.insert(entry.name);
  // A set drops repeats, so a name shared between tables would lower this count below the expected
  // 149 distinct names.
  EXPECT_EQ(names.size(), 149u);
}

}  // namespace
}  // namespace sodir::cache
