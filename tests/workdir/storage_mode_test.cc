/*
 * Checks that storage_mode_name and parse_storage_mode agree for each mode, and that parsing takes
 * only the exact lower-case names, with no trimming, reporting other text in a fixed error
 * message.
 */
#include "workdir/storage_mode.h"

#include <gtest/gtest.h>

namespace workdir {
namespace {

TEST(StorageModeTest, NamesRoundTrip) {
  for (StorageMode mode : {StorageMode::Memory, StorageMode::Mapped, StorageMode::Disk}) {
    std::expected<StorageMode, std::string> parsed = parse_storage_mode(storage_mode_name(mode));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, mode);
  }
  EXPECT_EQ(storage_mode_name(StorageMode::Mapped), "mapped");
}

TEST(StorageModeTest, ParseIsExactAndCaseSensitive) {
  for (const char* text : {"Disk", "memory ", " mapped", "", "MEMORY", "disk\n"}) {
    std::expected<StorageMode, std::string> parsed = parse_storage_mode(text);
    ASSERT_FALSE(parsed.has_value()) << "'" << text << "'";
    // The error quotes the input unchanged and lists the accepted names.
    EXPECT_EQ(parsed.error(), std::string("unknown storage mode '") + text +
                                  "'; expected memory|mapped|disk");
  }
}

}  // namespace
}  // namespace workdir
