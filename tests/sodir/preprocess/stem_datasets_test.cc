/*
 * Checks how a stem is mapped to the dataset it needs. Temporal copies and some derived tables map
 * to their source dataset, and other stems come back unchanged. Also checks that a list of stems
 * becomes a sorted list of datasets with no repeats.
 */
#include "sodir/preprocess/stem_datasets.h"

#include <gtest/gtest.h>

namespace sodir::preprocess {
namespace {

TEST(StemDatasetsTest, CopiesAndDerivedTablesNeedTheirSources) {
  EXPECT_EQ(dataset_for_stem("_derived_temporal_field_licensee_hst"), "field_licensee_hst");
  EXPECT_EQ(dataset_for_stem("_derived_field"), "field");
  EXPECT_EQ(dataset_for_stem("_derived_play_has_formation"), "discovery");
  // Wellbore has no temporal copy rule, so this stem is not stripped and passes through as it is,
  // like any other unmapped derived name.
  EXPECT_EQ(dataset_for_stem("_derived_temporal_wellbore"), "_derived_temporal_wellbore");
  EXPECT_EQ(dataset_for_stem("_derived_discovery_play"), "_derived_discovery_play");
  EXPECT_EQ(dataset_for_stem("wellbore"), "wellbore");
  EXPECT_EQ(dataset_for_stem(""), "");
}

TEST(StemDatasetsTest, ListsEachDatasetOnceInByteOrder) {
  std::vector<std::string> stems = {"wellbore",
                                    "_derived_well_status",
                                    "_derived_wellbore",
                                    "field_b",
                                    "field",
                                    "_derived_temporal_tuf",
                                    "tuf",
                                    "Z"};
  // The two field stems stay separate because matching is on whole names. The result holds no
  // derived names, and "Z" comes first because byte order puts uppercase letters before lowercase.
  EXPECT_EQ(datasets_for_stems(stems),
            (std::vector<std::string>{"Z", "field", "field_b", "tuf", "wellbore"}));
  EXPECT_TRUE(datasets_for_stems({}).empty());
}

}  // namespace
}  // namespace sodir::preprocess
