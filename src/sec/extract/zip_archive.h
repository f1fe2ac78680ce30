#ifndef PLOXEN_SEC_EXTRACT_ZIP_ARCHIVE_H_
#define PLOXEN_SEC_EXTRACT_ZIP_ARCHIVE_H_

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sec/error.h"

struct zip;
struct zip_file;

namespace sec::extract {

// An archive error: libzip's code and its text.
struct ZipFailure {
  int code = 0;
  std::string text;

  // Whether the archive reported the entry as not there.
  bool not_found() const;
};

// One entry of a ZipArchive, open for reading.
class ZipEntry {
 public:
  ZipEntry(ZipEntry&&) noexcept = default;
  ZipEntry& operator=(ZipEntry&&) noexcept = default;
  ~ZipEntry();

  // Reads the rest of the entry, inflated, into `out` (replacing its content;
  // its capacity is reused). A bad checksum is a failure.
  std::expected<void, ZipFailure> read_all(std::string& out);

 private:
  friend class ZipArchive;
  explicit ZipEntry(zip_file* file) : file_(file) {}
  struct Close {
    void operator()(zip_file* file) const;
  };
  std::unique_ptr<zip_file, Close> file_;
};

// A ZIP archive (ZIP64 included) opened for reading. The file is read
// through an 8 KiB buffer and its central directory once, at opening; names
// are found through the archive's name index.
class ZipArchive {
 public:
  // Opens the archive at `path`: Io when the file cannot be opened, Zip when
  // its directory cannot be read.
  static SecResult<ZipArchive> open(const std::filesystem::path& path);

  ZipArchive(ZipArchive&&) noexcept = default;
  ZipArchive& operator=(ZipArchive&&) noexcept = default;
  ~ZipArchive();

  uint64_t entry_count() const;

  // The stored name of entry `index`, bytes as they are; none when the
  // archive cannot give it. The view lives as long as the archive.
  std::optional<std::string_view> entry_name(uint64_t index) const;

  // The index of the entry named exactly `name` (case-sensitive, full path).
  std::optional<uint64_t> find(const std::string& name) const;

  // Opens entry `index` for reading.
  std::expected<ZipEntry, ZipFailure> open_entry(uint64_t index) const;

 private:
  struct Close {
    void operator()(zip* archive) const;
  };
  explicit ZipArchive(zip* archive) : archive_(archive) {}
  std::unique_ptr<zip, Close> archive_;
};

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_ZIP_ARCHIVE_H_
