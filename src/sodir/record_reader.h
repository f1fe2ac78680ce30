#ifndef PLOXEN_SODIR_RECORD_READER_H_
#define PLOXEN_SODIR_RECORD_READER_H_

// Reads a Sodir CSV file one record at a time, holding only the records being
// read: the dialect, records and messages of SodirTable::read (sodir/table.h),
// which is built on it, for callers that need a few columns of a large file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sodir/error.h"

namespace sodir {

class RecordReader {
 public:
  static constexpr size_t kDefaultBufferSize = 256 * 1024;

  // Opens `path` and reads its header record (none for an empty file, or one
  // of empty lines or a byte-order mark only). `buffer_size` is where the
  // buffer starts; it grows to hold a longer record. Errors, SodirError::Csv:
  // "open {path}: {os error}", "headers {path}: {reason}" (a failed read or a
  // header that is not valid UTF-8).
  static SodirResult<RecordReader> open(const std::filesystem::path& path,
                                        size_t buffer_size = kDefaultBufferSize);

  RecordReader(RecordReader&& other) noexcept;
  RecordReader& operator=(RecordReader&& other) = delete;
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;
  ~RecordReader();

  // The fields of the header record.
  const std::vector<std::string>& headers() const { return headers_; }

  // Reads the next record into `fields`, exactly as many as it has (no
  // padding); the views stay valid until the next call. False at the end of
  // the file. Error SodirError::Csv "row {path}: {reason}": a failed read, or
  // a field that is not valid UTF-8, whose reason is "CSV parse error: record
  // {r} (line {l}, field: {f}, byte: {b}): invalid utf-8: invalid UTF-8 in
  // field {f} near byte index {n}" (r counts records from the header row as
  // 0; l is the 1-based line and b the byte offset at which the record
  // starts; n is the number of valid bytes the field starts with).
  SodirResult<bool> next(std::vector<std::string_view>& fields);

 private:
  enum class Step { kRecord, kNeedMore, kEnd };

  RecordReader(std::filesystem::path path, int fd, size_t buffer_size);

  // Reads one record (or the next part of the file when the buffered bytes
  // end inside one) and checks it. `step` names the record in messages.
  SodirResult<bool> read_record(std::vector<std::string_view>& fields, std::string_view step);
  Step parse(std::vector<std::string_view>& fields, size_t& record_start, uint64_t& record_line);
  bool fill();
  void grow_buffer(size_t size);
  SodirError invalid(std::string_view step, std::span<const std::string_view> fields,
                     size_t record_start, uint64_t record_line) const;

  std::filesystem::path path_;
  int fd_;
  std::string buffer_;
  size_t begin_ = 0;  // first unread byte
  size_t end_ = 0;    // end of the bytes read into the buffer
  bool eof_ = false;
  uint64_t offset_ = 0;  // file offset of buffer_[0]
  uint64_t records_ = 0;
  uint64_t line_ = 1;    // the line of buffer_[begin_]
  std::string scratch_;  // unquoted fields of the current record
  std::vector<std::string> headers_;
};

}  // namespace sodir

#endif  // PLOXEN_SODIR_RECORD_READER_H_
