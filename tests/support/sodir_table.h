#ifndef PLOXEN_TESTS_SUPPORT_SODIR_TABLE_H_
#define PLOXEN_TESTS_SUPPORT_SODIR_TABLE_H_

#include <filesystem>

#include "sodir/table.h"

namespace testing_support {

// The Sodir CSV table at `path`; when it cannot be read, fails the current
// test with the error and gives an empty table.
sodir::SodirTable ReadSodirTable(const std::filesystem::path& path);

}  // namespace testing_support

#endif  // PLOXEN_TESTS_SUPPORT_SODIR_TABLE_H_
