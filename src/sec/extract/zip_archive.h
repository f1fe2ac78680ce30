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

// The most bytes one entry may hold, inflated or as stored: far above any
// real submissions document (the largest are a few MiB), so that a hostile
// entry cannot take the process's memory.
inline constexpr uint64_t kMaxEntryBytes = uint64_t{256} << 20;

// An archive error: libzip's code and its text.
struct ZipFailure {
  int code = 0;
  std::string text;

  // Whether the archive reported the entry as not there.
  bool not_found() const;
};

// The bytes of one entry as read from the archive, to be turned into its
// content by entry_content, on any thread.
struct EntryBytes {
  enum class Form : uint8_t {
    kContent,   // the content itself, already checked
    kStored,    // stored uncompressed; size and CRC-32 not yet checked
    kDeflated,  // a raw deflate stream
  };
  Form form = Form::kContent;
  uint64_t size = 0;  // the declared size of the content
  uint32_t crc = 0;   // the declared CRC-32 of the content
  std::string bytes;
};

// The content of an entry read by ZipEntry::read_bytes: the content must
// have exactly its declared size and CRC-32 (unless no byte is stored), as
// libzip wants them; a deflate stream is inflated
// into a buffer of the declared size and never past it. A stream that is
// invalid, ends short of that size or goes on past it, a CRC mismatch and
// memory running out are failures. Safe to call on any thread.
std::expected<std::string, ZipFailure> entry_content(EntryBytes entry);

// One entry of a ZipArchive, open for reading. Its declared size bounds
// what is read; an entry whose declared size or stored size is past
// kMaxEntryBytes is a failure before anything is read.
class ZipEntry {
 public:
  ZipEntry(ZipEntry&&) noexcept = default;
  ZipEntry& operator=(ZipEntry&&) noexcept = default;
  ~ZipEntry();

  // Reads the rest of an entry opened by ZipArchive::open_entry, inflated,
  // into `out` (replacing its content). An entry that inflates to more or
  // less than its declared size, a bad checksum and memory running out are
  // failures.
  std::expected<void, ZipFailure> read_all(std::string& out);

  // Reads an entry opened by ZipArchive::open_stored: as stored when it was
  // opened so, else inflated (as read_all) into a kContent.
  std::expected<EntryBytes, ZipFailure> read_bytes();

  // The most bytes that reading the entry takes in memory, as content or as
  // stored: the larger of its declared size and its stored size; 0 for an
  // entry past kMaxEntryBytes, which is refused before anything is read.
  uint64_t held_size() const;

 private:
  friend class ZipArchive;
  struct Declared {
    uint64_t size = 0;
    uint64_t stored_size = 0;
    uint32_t crc = 0;
    uint16_t method = 0;
  };
  ZipEntry(zip_file* file, Declared declared, bool as_stored)
      : file_(file), declared_(declared), as_stored_(as_stored) {}
  // Fails when the declared size or stored size is past kMaxEntryBytes.
  std::expected<void, ZipFailure> within_limit() const;
  // Reads into `out` up to `size` bytes, fewer at the entry's end; their count.
  std::expected<uint64_t, ZipFailure> read_up_to(std::string& out, uint64_t size);

  struct Close {
    void operator()(zip_file* file) const;
  };
  std::unique_ptr<zip_file, Close> file_;
  Declared declared_;
  bool as_stored_ = false;
};

// A ZIP archive (ZIP64 included) opened for reading. The file is read
// through an 8 KiB buffer and its central directory once, at opening; names
// are found through the archive's name index. Not safe for use from two
// threads at once.
class ZipArchive {
 public:
  // Opens the archive at `path`: Io when the file cannot be opened, Zip when
  // its directory cannot be read or holds no entry (an empty file included).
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

  // Opens entry `index` for reading, inflated as it is read.
  std::expected<ZipEntry, ZipFailure> open_entry(uint64_t index) const;

  // Opens entry `index` to be read as stored, so that another thread can
  // inflate it: entries stored or deflated without encryption. Any other
  // entry opens as open_entry opens it.
  std::expected<ZipEntry, ZipFailure> open_stored(uint64_t index) const;

 private:
  struct Close {
    void operator()(zip* archive) const;
  };
  explicit ZipArchive(zip* archive) : archive_(archive) {}
  std::expected<ZipEntry, ZipFailure> open(uint64_t index, bool as_stored) const;
  std::unique_ptr<zip, Close> archive_;
};

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_ZIP_ARCHIVE_H_
