/*
 * Encodes comma-separated records and appends them to a util::ReplacingFile. Every write_record
 * overload passes its one or two ranges to write_parts. write_parts counts the fields, checks the
 * count against width_, encodes them into the reused record_ buffer and calls finish_record.
 * finish_record turns the trailing comma into an LF, writes through write_encoded and, after the
 * first successful write, fixes width_. encode_csv_record produces the same bytes away from the
 * writer, for callers that pass them to write_encoded later.
 */
#include "sec/csv_writer.h"

#include <fmt/format.h>

#include <utility>

#include "util/csv_field.h"

namespace sec {

namespace {

// Appends `field` and the comma after it.
void encode_field(std::string_view field, std::string& out) {
  // The comma is appended after every field, the last one included; the caller then overwrites
  // that final comma with the record's LF.
  util::append_csv_field(out, field);
  out.push_back(',');
}

}  // namespace

void encode_csv_record(std::span<const std::string_view> fields, std::string& out) {
  // Returning here keeps back() from overwriting a character this call did not write, or from
  // touching an empty string.
  if (fields.empty()) return;
  for (std::string_view field : fields) encode_field(field, out);
  // For example, fields {"a", "b"} first give "a,b," and then "a,b\n".
  out.back() = '\n';  // in place of the comma after the last field
}

std::expected<CsvWriter, util::FileFailure> CsvWriter::create(const std::filesystem::path& target) {
  auto file = util::ReplacingFile::create(target);
  // The util::FileFailure is passed on unchanged, so callers see the open error itself.
  if (!file) return std::unexpected(std::move(file.error()));
  return CsvWriter(std::move(*file));
}

template <typename... Parts>
std::expected<void, std::string> CsvWriter::write_parts(const Parts&... parts) {
  // A fold over the sizes of all ranges: a head of 2 fields and a tail of 3 count as one record of
  // 5.
  size_t count = (0 + ... + parts.size());
  if (count == 0) return std::unexpected(std::string("record of no fields"));
  // width_ 0 means no record has been written yet, so a first record of any nonzero length is
  // accepted. A refusal returns before record_ is touched, so nothing is written.
  if (width_ != 0 && count != width_) {
    return std::unexpected(
        fmt::format("record of {} fields where the header has {}", count, width_));
  }
  // record_ is reused for every record; clear() empties it and keeps its capacity.
  record_.clear();
  (
      [&] {
        // One lambda runs per range, and the comma fold runs them left to right, so head's fields
        // come before tail's.
        for (const auto& field : parts) encode_field(field, record_);
      }(),
      ...);
  return finish_record(count);
}

std::expected<void, std::string> CsvWriter::finish_record(size_t field_count) {
  record_.back() = '\n';  // in place of the comma after the last field
  if (auto written = write_encoded(record_); !written) return written;
  // The width is fixed only after a successful write, so a header whose write failed leaves the
  // next record free to set it.
  if (width_ == 0) width_ = field_count;
  return {};
}

std::expected<void, std::string> CsvWriter::write_encoded(std::string_view records) {
  file_.append(records);
  if (std::error_code error = file_.write_error()) {
    // The message names the temporary file, because the target is not written until commit().
    return std::unexpected(fmt::format("write {}: {}", temp().string(), error.message()));
  }
  return {};
}

std::expected<void, std::string> CsvWriter::write_record(std::span<const std::string_view> fields) {
  return write_parts(fields);
}

std::expected<void, std::string> CsvWriter::write_record(std::span<const std::string> fields) {
  return write_parts(fields);
}

std::expected<void, std::string> CsvWriter::write_record(
    std::initializer_list<std::string_view> fields) {
  return write_parts(fields);
}

std::expected<void, std::string> CsvWriter::write_record(std::span<const std::string_view> head,
                                                         std::span<const std::string> tail) {
  return write_parts(head, tail);
}

std::expected<void, std::string> CsvWriter::write_record(std::span<const std::string> head,
                                                         std::span<const std::string> tail) {
  return write_parts(head, tail);
}

}  // namespace sec
