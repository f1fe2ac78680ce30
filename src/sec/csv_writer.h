#ifndef PLOXEN_SEC_CSV_WRITER_H_
#define PLOXEN_SEC_CSV_WRITER_H_

#include <cstddef>
#include <expected>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "util/replacing_file.h"

namespace sec {

// Appends to `out` the record of `fields` as CsvWriter writes it, its LF
// included: for records made ready away from the writer (write_encoded).
// No fields append nothing.
void encode_csv_record(std::span<const std::string_view> fields, std::string& out);

// Writes a comma-separated file that replaces its target only when complete:
// the records go to "<target>.tmp.<random suffix>" (util::ReplacingFile), a
// name no other writer holds, and commit() renames that file over the
// target. A field is quoted only when it holds a comma, a double quote, a CR
// or an LF, with inner quotes doubled; every record ends with a single LF.
// The first record (the header) fixes the number of fields; a record of
// another length is refused and nothing of it is written.
class CsvWriter {
 public:
  // Creates "<target>.tmp.<random suffix>" for the new content of `target`.
  static std::expected<CsvWriter, util::FileFailure> create(const std::filesystem::path& target);

  CsvWriter(CsvWriter&&) noexcept = default;
  CsvWriter& operator=(CsvWriter&&) noexcept = default;

  // Writes one record. The error text says why it was refused or which write
  // failed; after a failed write every later record fails too.
  std::expected<void, std::string> write_record(std::span<const std::string_view> fields);
  std::expected<void, std::string> write_record(std::span<const std::string> fields);
  std::expected<void, std::string> write_record(std::initializer_list<std::string_view> fields);
  // One record made of `head` followed by `tail`.
  std::expected<void, std::string> write_record(std::span<const std::string_view> head,
                                                std::span<const std::string> tail);
  std::expected<void, std::string> write_record(std::span<const std::string> head,
                                                std::span<const std::string> tail);

  // Writes records made by encode_csv_record, as they are; each must have the
  // header's number of fields (which is not checked again). Errors as
  // write_record's.
  std::expected<void, std::string> write_encoded(std::string_view records);

  // Writes out the buffered records to the temporary file; the target stays
  // as it was.
  std::expected<void, util::FileFailure> flush() { return file_.flush(); }

  // Writes out the rest and renames the temporary file over the target.
  std::expected<void, util::FileFailure> commit() { return file_.commit(); }

  const std::filesystem::path& target() const { return file_.target(); }
  const std::filesystem::path& temp() const { return file_.temp(); }

 private:
  explicit CsvWriter(util::ReplacingFile file) : file_(std::move(file)) {}

  template <typename... Parts>
  std::expected<void, std::string> write_parts(const Parts&... parts);
  std::expected<void, std::string> finish_record(size_t field_count);

  util::ReplacingFile file_;
  size_t width_ = 0;    // fields per record; 0 until the first record
  std::string record_;  // the record being encoded
};

}  // namespace sec

#endif  // PLOXEN_SEC_CSV_WRITER_H_
