/*
 * Creates and removes per-test temporary directories and offers small file helpers, including
 * listing the temporary names that util marks as its own.
 */
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "util/fresh_file.h"

namespace testing_support {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is passed as a
  // writable buffer.
  std::string pattern = (fs::temp_directory_path() / "ploxen-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot create a scratch directory from " << pattern;
  }
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  fs::remove_all(path_, ec);
}

void WriteFile(const fs::path& path, std::string_view content) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  // ASSERT_* returns from this void function, so nothing is written after a failure.
  ASSERT_FALSE(ec) << "cannot create " << path.parent_path() << ": " << ec.message();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Closed before the check so that an error while flushing also fails the test.
  out.close();
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> TempFilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // On an error the iterator starts at the end, giving an empty list.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string name = entry.path().filename().string();
    if (util::is_unique_temp_name(name)) names.push_back(std::move(name));
  }
  // Sorted so that tests do not depend on directory order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testing_support
