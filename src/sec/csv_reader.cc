#include "sec/csv_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace sec {

std::expected<CsvReader, std::error_code> CsvReader::open(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::error_code(errno, std::generic_category()));
  return CsvReader(fd);
}

CsvReader::CsvReader(CsvReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      buffer_(other.buffer_),
      pos_(other.pos_),
      len_(other.len_),
      at_end_(other.at_end_),
      error_(other.error_),
      unquoted_(std::move(other.unquoted_)) {}

CsvReader::~CsvReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool CsvReader::fill() {
  if (at_end_) return false;
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.data(), buffer_.size());
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    if (n < 0) error_ = std::error_code(errno, std::generic_category());
    at_end_ = true;
    pos_ = len_ = 0;
    return false;
  }
  pos_ = 0;
  len_ = static_cast<size_t>(n);
  return true;
}

int CsvReader::peek() {
  if (pos_ == len_ && !fill()) return kEof;
  return static_cast<unsigned char>(buffer_[pos_]);
}

int CsvReader::get() {
  int c = peek();
  if (c != kEof) ++pos_;
  return c;
}

void CsvReader::skip_line() {
  for (int c = get(); c != kEof && c != '\n'; c = get()) {
  }
}

// After the opening quote: reads up to and including the closing quote.
// Returns false when the file ends inside the quotes.
bool CsvReader::read_quoted(std::string& field) {
  for (;;) {
    int c = get();
    if (c == kEof) return false;
    if (c == '"') {
      if (peek() != '"') return true;
      ++pos_;
    }
    field.push_back(static_cast<char>(c));
  }
}

// After a field's closing quote: the terminator consumed (',', '\n' for LF
// or CRLF, or kEof), or 0 when other text follows the quote.
int CsvReader::read_after_quote() {
  int c = get();
  if (c == ',' || c == '\n' || c == kEof) return c;
  if (c == '\r' && peek() == '\n') {
    ++pos_;
    return '\n';
  }
  return 0;
}

// Appends the bytes of an unquoted field, a buffer at a time, and returns the
// terminator consumed: ',', '\n' (LF or CRLF), '"' (a stray quote) or kEof.
// A CR that no LF follows is data.
int CsvReader::read_unquoted(std::string& field) {
  for (;;) {
    if (pos_ == len_ && !fill()) return kEof;
    const char* begin = buffer_.data() + pos_;
    const char* end = buffer_.data() + len_;
    const char* stop = begin;
    while (stop != end && *stop != ',' && *stop != '"' && *stop != '\n' && *stop != '\r') ++stop;
    field.append(begin, stop);
    pos_ += static_cast<size_t>(stop - begin);
    if (stop == end) continue;
    int c = get();
    if (c != '\r') return c;
    if (peek() == '\n') {
      ++pos_;
      return '\n';
    }
    field.push_back('\r');
  }
}

// The common case, taken without a byte-by-byte state machine: a whole line
// in the buffer without quotes and without a CR before its end. Returns false
// (reading nothing) when the line at the read position is not such a line.
bool CsvReader::read_simple_line(std::vector<std::string_view>& fields) {
  const char* begin = buffer_.data() + pos_;
  const char* end = buffer_.data() + len_;
  auto* newline = static_cast<const char*>(std::memchr(begin, '\n', end - begin));
  if (newline == nullptr) return false;
  const char* line_end = newline > begin && newline[-1] == '\r' ? newline - 1 : newline;
  if (line_end == begin) return false;
  size_t length = static_cast<size_t>(line_end - begin);
  if (std::memchr(begin, '"', length) != nullptr || std::memchr(begin, '\r', length) != nullptr) {
    return false;
  }
  fields.clear();
  for (const char* field = begin;;) {
    auto* comma = static_cast<const char*>(std::memchr(field, ',', line_end - field));
    const char* field_end = comma == nullptr ? line_end : comma;
    fields.emplace_back(field, static_cast<size_t>(field_end - field));
    if (comma == nullptr) break;
    field = comma + 1;
  }
  pos_ = static_cast<size_t>(newline + 1 - buffer_.data());
  return true;
}

CsvReader::Status CsvReader::read_record(std::vector<std::string_view>& fields) {
  // Blank lines between records are passed over.
  bool leading_cr = false;
  for (;;) {
    int c = peek();
    if (c == kEof) return Status::End;
    if (c != '\n' && c != '\r') break;
    ++pos_;
    if (c == '\r') {
      if (peek() != '\n') {
        leading_cr = true;
        break;
      }
      ++pos_;
    }
  }

  if (!leading_cr && read_simple_line(fields)) return Status::Record;

  size_t count = 0;
  auto start_field = [&]() -> std::string& {
    if (count == unquoted_.size()) unquoted_.emplace_back();
    std::string& field = unquoted_[count++];
    field.clear();
    return field;
  };
  std::string* field = &start_field();
  if (leading_cr) field->push_back('\r');
  for (;;) {
    int terminator;
    if (!leading_cr && peek() == '"') {
      ++pos_;
      if (!read_quoted(*field)) return Status::Malformed;
      terminator = read_after_quote();
    } else {
      terminator = read_unquoted(*field);
    }
    leading_cr = false;
    if (terminator == 0 || terminator == '"') {
      skip_line();
      return Status::Malformed;
    }
    if (terminator != ',') break;
    field = &start_field();
  }
  fields.assign(unquoted_.begin(), unquoted_.begin() + static_cast<ptrdiff_t>(count));
  return Status::Record;
}

CsvReader::Status CsvReader::next(std::vector<std::string_view>& fields) {
  Status status = read_record(fields);
  return error_ ? Status::ReadError : status;
}

}  // namespace sec
