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
      error_(other.error_) {}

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

CsvReader::Status CsvReader::read_record(std::vector<std::string>& fields) {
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

  size_t count = 0;
  auto start_field = [&]() -> std::string& {
    if (count == fields.size()) fields.emplace_back();
    std::string& field = fields[count++];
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
  fields.resize(count);
  return Status::Record;
}

CsvReader::Status CsvReader::next(std::vector<std::string>& fields) {
  Status status = read_record(fields);
  return error_ ? Status::ReadError : status;
}

}  // namespace sec
