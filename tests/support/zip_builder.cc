#include "support/zip_builder.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <system_error>

namespace testing_support {

void WriteZip(const std::filesystem::path& path, const std::vector<ZipMember>& members) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  ASSERT_FALSE(ec) << "cannot create " << path.parent_path();
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr) << "zip_open " << path << ": " << error;
  for (const ZipMember& member : members) {
    zip_source_t* source = zip_source_buffer(archive, member.bytes.data(), member.bytes.size(), 0);
    zip_int64_t index =
        source == nullptr ? -1 : zip_file_add(archive, member.name.c_str(), source, 0);
    if (index < 0) {
      std::string reason = zip_strerror(archive);
      zip_source_free(source);
      zip_discard(archive);
      FAIL() << "cannot add " << member.name << ": " << reason;
    }
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                             member.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
  }
  if (zip_close(archive) != 0) {
    std::string reason = zip_strerror(archive);
    zip_discard(archive);
    FAIL() << "cannot write " << path << ": " << reason;
  }
}

}  // namespace testing_support
