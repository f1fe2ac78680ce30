#include "sodir/table.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>

#include "text/utf8.h"
#include "util/replacing_file.h"

namespace sodir {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string os_error_text(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// Reads the whole file behind `fd`; errno tells why on failure.
bool read_all(int fd, std::string& out) {
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out.append(buffer, static_cast<size_t>(n));
  }
}

// Where a record starts in the file.
struct RecordStart {
  size_t index = 0;  // 0 for the header row
  size_t byte = 0;
};

// Splits the text of a CSV file into records of fields.
class RecordParser {
 public:
  RecordParser(std::string_view data, size_t pos) : data_(data), pos_(pos) {}

  // Reads the next record into `fields` after skipping empty lines; false at
  // the end of the text.
  bool next(std::vector<std::string>& fields, RecordStart& start) {
    while (pos_ < data_.size() && (data_[pos_] == '\n' || data_[pos_] == '\r')) ++pos_;
    if (pos_ >= data_.size()) return false;
    start = {records_++, pos_};
    fields.clear();
    for (;;) {
      fields.emplace_back();
      read_field(fields.back());
      if (pos_ < data_.size() && data_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < data_.size() && data_[pos_] == '\r') ++pos_;
      if (pos_ < data_.size() && data_[pos_] == '\n') ++pos_;
      return true;
    }
  }

 private:
  static bool ends_field(char c) { return c == ',' || c == '\r' || c == '\n'; }

  void read_field(std::string& field) {
    if (pos_ < data_.size() && data_[pos_] == '"') read_quoted(field);
    read_unquoted(field);
  }

  // Reads up to the next comma or line break, appending to `field`.
  void read_unquoted(std::string& field) {
    size_t end = pos_;
    while (end < data_.size() && !ends_field(data_[end])) ++end;
    field.append(data_.substr(pos_, end - pos_));
    pos_ = end;
  }

  // Reads a field that begins with a quote, up to its closing quote (or the
  // end of the text when there is none).
  void read_quoted(std::string& field) {
    ++pos_;
    for (;;) {
      size_t quote = data_.find('"', pos_);
      if (quote == std::string_view::npos) {
        field.append(data_.substr(pos_));
        pos_ = data_.size();
        return;
      }
      field.append(data_.substr(pos_, quote - pos_));
      pos_ = quote + 1;
      if (pos_ < data_.size() && data_[pos_] == '"') {
        field.push_back('"');
        ++pos_;
        continue;
      }
      return;
    }
  }

  std::string_view data_;
  size_t pos_;
  size_t records_ = 0;
};

// The 1-based line on which byte `pos` of `data` lies; CRLF, LF and CR each
// end a line.
size_t line_at(std::string_view data, size_t pos) {
  size_t line = 1;
  for (size_t i = 0; i < pos; ++i) {
    if (data[i] == '\n' || (data[i] == '\r' && (i + 1 >= data.size() || data[i + 1] != '\n'))) {
      ++line;
    }
  }
  return line;
}

// The reason a record is refused: the first field that is not valid UTF-8.
std::optional<std::string> invalid_field(std::string_view data, const RecordStart& start,
                                         const std::vector<std::string>& fields) {
  for (size_t i = 0; i < fields.size(); ++i) {
    size_t valid = text::valid_utf8_prefix(fields[i]);
    if (valid == fields[i].size()) continue;
    return fmt::format(
        "CSV parse error: record {} (line {}, field: {}, byte: {}): invalid utf-8: invalid UTF-8 "
        "in field {} near byte index {}",
        start.index, line_at(data, start.byte), i, start.byte, i, valid);
  }
  return std::nullopt;
}

// Parses the text of a whole file; `path` names it in messages. With `pad`,
// short rows are padded with empty cells up to the header count.
SodirResult<SodirTable> parse_table(std::string_view data, const std::filesystem::path& path,
                                    bool pad) {
  size_t start_pos = data.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  bool check_utf8 = !text::is_valid_utf8(data);
  RecordParser parser(data, start_pos);
  SodirTable table;
  RecordStart start;
  if (!parser.next(table.headers, start)) return table;
  if (check_utf8) {
    if (auto reason = invalid_field(data, start, table.headers)) {
      return std::unexpected(
          SodirError::Csv(fmt::format("headers {}: {}", path.string(), *reason)));
    }
  }
  CsvRow row;
  while (parser.next(row, start)) {
    if (check_utf8) {
      if (auto reason = invalid_field(data, start, row)) {
        return std::unexpected(SodirError::Csv(fmt::format("row {}: {}", path.string(), *reason)));
      }
    }
    if (pad && row.size() < table.headers.size()) row.resize(table.headers.size());
    table.rows.push_back(std::move(row));
    row = CsvRow();
  }
  return table;
}

bool needs_quotes(std::string_view field) {
  return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

std::string width_mismatch(size_t found, size_t expected) {
  return fmt::format(
      "CSV error: found record with {} fields, but the previous record has {} fields", found,
      expected);
}

SodirResult<SodirTable> read_table(const std::filesystem::path& path, bool pad) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::unexpected(
        SodirError::Csv(fmt::format("open {}: {}", path.string(), os_error_text(errno))));
  }
  std::string data;
  bool ok = read_all(fd, data);
  int read_error = errno;
  ::close(fd);
  if (!ok) {
    return std::unexpected(
        SodirError::Csv(fmt::format("headers {}: {}", path.string(), os_error_text(read_error))));
  }
  return parse_table(data, path, pad);
}

}  // namespace

void append_csv_field(std::string& out, std::string_view field) {
  if (!needs_quotes(field)) {
    out.append(field);
    return;
  }
  out.push_back('"');
  for (char c : field) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void append_csv_record(std::string& out, std::span<const std::string> fields) {
  if (fields.empty() || (fields.size() == 1 && fields[0].empty())) {
    out.append("\"\"\n");
    return;
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out.push_back(',');
    append_csv_field(out, fields[i]);
  }
  out.push_back('\n');
}

SodirResult<SodirTable> SodirTable::read(const std::filesystem::path& path) {
  return read_table(path, true);
}

SodirResult<SodirTable> SodirTable::read_records(const std::filesystem::path& path) {
  return read_table(path, false);
}

SodirResult<void> SodirTable::write(const std::filesystem::path& path,
                                    std::span<const std::string> headers,
                                    std::span<const CsvRow> rows) {
  std::filesystem::path temp = path;
  temp += ".tmp";
  auto file = util::ReplacingFile::create(path, temp);
  if (!file) {
    return std::unexpected(
        SodirError::Csv(fmt::format("open {}: {}", path.string(), file.error().code.message())));
  }
  std::string record;
  append_csv_record(record, headers);
  file->append(record);
  if (file->write_error()) {
    return std::unexpected(SodirError::Csv(
        fmt::format("header {}: {}", path.string(), file->write_error().message())));
  }
  for (const CsvRow& row : rows) {
    if (row.size() != headers.size()) {
      return std::unexpected(SodirError::Csv(
          fmt::format("row {}: {}", path.string(), width_mismatch(row.size(), headers.size()))));
    }
    record.clear();
    append_csv_record(record, row);
    file->append(record);
    if (file->write_error()) {
      return std::unexpected(
          SodirError::Csv(fmt::format("row {}: {}", path.string(), file->write_error().message())));
    }
  }
  auto committed = file->commit();
  if (!committed) {
    const util::FileFailure& failure = committed.error();
    return std::unexpected(SodirError::Io(
        fmt::format("{} {}: {}", failure.step, path.string(), failure.code.message())));
  }
  return {};
}

std::optional<size_t> SodirTable::column_index(std::string_view name) const {
  for (size_t i = 0; i < headers.size(); ++i) {
    if (headers[i] == name) return i;
  }
  return std::nullopt;
}

void SodirTable::set_column(std::string_view name, std::vector<std::string> values) {
  size_t pairs = std::min(rows.size(), values.size());
  if (std::optional<size_t> column = column_index(name)) {
    for (size_t i = 0; i < pairs; ++i) rows[i][*column] = std::move(values[i]);
    return;
  }
  headers.emplace_back(name);
  for (size_t i = 0; i < pairs; ++i) rows[i].push_back(std::move(values[i]));
}

}  // namespace sodir
