/*
 * Checks pick_storage_mode and predict_graph_size_gb. The thresholds give Memory below 4, Mapped
 * from 4 up to but not including 16, and Disk from 16; NaN and positive infinity choose Disk and
 * negative values Memory. The size estimate is pinned to exact doubles, and the tests show how its
 * three boolean flags and the company count change it.
 */
#include "workdir/graph_size.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace workdir {
namespace {

TEST(PickStorageModeTest, Thresholds) {
  struct Case {
    double gb;
    StorageMode mode;
  } cases[] = {
      {3.999, StorageMode::Memory},
      {4.0, StorageMode::Mapped},
      {8.0, StorageMode::Mapped},
      {15.9, StorageMode::Mapped},
      {16.0, StorageMode::Disk},
      {1e9, StorageMode::Disk},
      {std::numeric_limits<double>::infinity(), StorageMode::Disk},
      {std::nan(""), StorageMode::Disk},
      {-1.0, StorageMode::Memory},
      {-std::numeric_limits<double>::infinity(), StorageMode::Memory},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pick_storage_mode(c.gb), c.mode) << c.gb;
  }
}

// The estimate with every flag on, as the Python defaults have it.
double Estimate(uint32_t years, uint32_t detailed, std::optional<uint64_t> cik_count) {
  // The last three arguments are the flags, each switched on here.
  return predict_graph_size_gb(years, detailed, cik_count, true, true, true);
}

TEST(PredictGraphSizeTest, ExactValues) {
  // Exact equality pins the precise floating result, so 12.299999999999999 is expected rather than
  // 12.3.
  EXPECT_EQ(Estimate(10, 0, std::nullopt), 1.0);
  EXPECT_EQ(Estimate(1, 1, std::nullopt), 5.75);
  EXPECT_EQ(Estimate(10, 2, std::nullopt), 12.299999999999999);
  EXPECT_EQ(Estimate(5, 1, 3000), 3.0749999999999997);
  EXPECT_EQ(Estimate(0, 0, std::nullopt), 0.0);
}

TEST(PredictGraphSizeTest, CompanyCountZeroAndAboveFullScaleCountAsFullScale) {
  // A count of 0, 6000 or 12000 each gives the same estimate as an unknown count.
  EXPECT_EQ(Estimate(10, 2, 0), Estimate(10, 2, std::nullopt));
  EXPECT_EQ(Estimate(10, 2, 12000), Estimate(10, 2, std::nullopt));
  EXPECT_EQ(Estimate(10, 2, 6000), Estimate(10, 2, std::nullopt));
}

TEST(PredictGraphSizeTest, FlagsAddTheirTermsOnlyWithDetailedYears) {
  // With no detailed years the flags change nothing: 1.0 either way.
  EXPECT_EQ(predict_graph_size_gb(10, 0, std::nullopt, false, false, false), 1.0);
  EXPECT_EQ(predict_graph_size_gb(10, 0, std::nullopt, true, true, true), 1.0);
  // With one detailed year the base is 0.7; the second flag adds 4.0, the third 1.0 and the first
  // 0.05, and 0.7 + 0.05 + 4.0 + 1.0 = 5.75 matches Estimate(1, 1, nullopt).
  EXPECT_DOUBLE_EQ(predict_graph_size_gb(1, 1, std::nullopt, false, false, false), 0.7);
  EXPECT_DOUBLE_EQ(predict_graph_size_gb(1, 1, std::nullopt, false, true, false), 4.7);
  EXPECT_DOUBLE_EQ(predict_graph_size_gb(1, 1, std::nullopt, false, false, true), 1.7);
  EXPECT_DOUBLE_EQ(predict_graph_size_gb(1, 1, std::nullopt, true, false, false), 0.75);
}

TEST(PredictGraphSizeTest, LargestInputsStayFinite) {
  // The largest inputs of every type still give a finite estimate, which classifies as Disk.
  double e = Estimate(std::numeric_limits<uint32_t>::max(), std::numeric_limits<uint32_t>::max(),
                      std::numeric_limits<uint64_t>::max());
  EXPECT_TRUE(std::isfinite(e));
  EXPECT_EQ(pick_storage_mode(e), StorageMode::Disk);
}

}  // namespace
}  // namespace workdir
