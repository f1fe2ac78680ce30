/*
 * Reads a Sodir table and turns a read error into a test failure.
 */
#include "support/sodir_table.h"

#include <gtest/gtest.h>

#include <utility>

namespace testing_support {

sodir::SodirTable ReadSodirTable(const std::filesystem::path& path) {
  sodir::SodirResult<sodir::SodirTable> table = sodir::SodirTable::read(path);
  EXPECT_TRUE(table) << sodir::message(table.error());
  // The error case yields a default-constructed table.
  return table ? std::move(*table) : sodir::SodirTable{};
}

}  // namespace testing_support
