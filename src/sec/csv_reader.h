#ifndef PLOXEN_SEC_CSV_READER_H_
#define PLOXEN_SEC_CSV_READER_H_

#include <array>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace sec {

// A streaming reader of comma-separated files with double-quote quoting
// (RFC 4180): a quoted field may hold commas, line breaks and doubled quotes,
// records end with LF or CRLF, and blank lines are passed over. The file is
// read through a fixed 8 KiB buffer; only the current record is held.
class CsvReader {
 public:
  enum class Status {
    Record,     // `fields` holds the next record
    Malformed,  // the next record broke the quoting rules; it was skipped
    End,        // no more records
    ReadError,  // the operating system failed a read; see error()
  };

  // Opens `path` for reading; the error is the operating system's.
  static std::expected<CsvReader, std::error_code> open(const std::filesystem::path& path);

  CsvReader(CsvReader&& other) noexcept;
  CsvReader& operator=(CsvReader&&) = delete;
  ~CsvReader();

  // Reads the next record into `fields`, whose views stay valid until the
  // next call of next().
  Status next(std::vector<std::string_view>& fields);

  // The failure behind the last ReadError.
  std::error_code error() const { return error_; }

 private:
  static constexpr size_t kBufferSize = 8192;
  static constexpr int kEof = -1;

  explicit CsvReader(int fd) : fd_(fd) {}

  bool fill();
  int peek();
  int get();
  void skip_line();
  bool read_quoted(std::string& field);
  int read_after_quote();
  int read_unquoted(std::string& field);
  bool read_simple_line(std::vector<std::string_view>& fields);
  Status read_record(std::vector<std::string_view>& fields);

  int fd_ = -1;
  std::array<char, kBufferSize> buffer_{};
  size_t pos_ = 0;
  size_t len_ = 0;
  bool at_end_ = false;
  std::error_code error_;
  std::vector<std::string> unquoted_;  // fields of a record that needed unquoting
};

}  // namespace sec

#endif  // PLOXEN_SEC_CSV_READER_H_
