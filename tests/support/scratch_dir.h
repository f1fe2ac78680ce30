#ifndef PLOXEN_TESTS_SUPPORT_SCRATCH_DIR_H_
#define PLOXEN_TESTS_SUPPORT_SCRATCH_DIR_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// A fresh, empty directory under the system temp directory, removed with
// everything in it when the object goes out of scope.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes `content` to `path`, creating missing parent directories; fails the
// current test when that is not possible.
void WriteFile(const std::filesystem::path& path, std::string_view content);

// The whole content of `path`, or "" when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// The names of the temporary files that util::create_unique_file made
// directly in `dir` (util::is_unique_temp_name), sorted; none when `dir`
// cannot be listed.
std::vector<std::string> TempFilesIn(const std::filesystem::path& dir);

}  // namespace testing_support

#endif  // PLOXEN_TESTS_SUPPORT_SCRATCH_DIR_H_
