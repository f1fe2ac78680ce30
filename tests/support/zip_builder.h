#ifndef PLOXEN_TESTS_SUPPORT_ZIP_BUILDER_H_
#define PLOXEN_TESTS_SUPPORT_ZIP_BUILDER_H_

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// One entry of an archive a test writes.
struct ZipMember {
  std::string name;
  std::string bytes;
  bool deflate = true;  // else stored
};

// Writes `members` in order as a new ZIP archive at `path` (ZIP64 when the
// count needs it), creating missing parent directories; fails the current
// test when that is not possible.
void WriteZip(const std::filesystem::path& path, const std::vector<ZipMember>& members);

}  // namespace testing_support

#endif  // PLOXEN_TESTS_SUPPORT_ZIP_BUILDER_H_
