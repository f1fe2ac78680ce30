#ifndef PLOXEN_TESTS_SUPPORT_ZIP_BUILDER_H_
#define PLOXEN_TESTS_SUPPORT_ZIP_BUILDER_H_

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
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

// One entry of an archive built byte by byte, whose declared size and CRC-32
// need not match its data: for archives that lie.
struct RawZipMember {
  std::string name;
  std::string data;  // as stored: the content, or a raw deflate stream
  bool deflated = true;
  uint32_t declared_size = 0;
  uint32_t crc = 0;
};

// The CRC-32 of `bytes`, as an archive declares it.
uint32_t Crc32(std::string_view bytes);

// A stored member of `content`, declared truly.
RawZipMember StoredMember(std::string name, std::string content);

// The ZIP archive (without ZIP64) of `members` in order, as bytes.
std::string RawZip(const std::vector<RawZipMember>& members);

// A raw deflate stream of `bytes` zero bytes, made without compressing them
// all: a few KiB per GiB.
std::string DeflatedZeros(uint64_t bytes);

}  // namespace testing_support

#endif  // PLOXEN_TESTS_SUPPORT_ZIP_BUILDER_H_
