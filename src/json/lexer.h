#ifndef PLOXEN_JSON_LEXER_H_
#define PLOXEN_JSON_LEXER_H_

// The tokens of the strict JSON reader: white space, literals, numbers and
// strings, with the reader's error messages and positions. The tree reader
// (reader.h) and the pull reader (pull_reader.h) are both built on it, so that
// they accept the same texts and fail with the same messages at the same
// places. Internal to src/json; everything here is inline because the readers'
// inner loops call it for every token.

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "json/reader.h"

namespace json::internal {

// Arrays and objects may nest this deep; one more is "recursion limit exceeded".
inline constexpr int kMaxDepth = 128;

inline constexpr const char* kEofList = "EOF while parsing a list";
inline constexpr const char* kEofObject = "EOF while parsing an object";
inline constexpr const char* kEofString = "EOF while parsing a string";
inline constexpr const char* kEofValue = "EOF while parsing a value";
inline constexpr const char* kExpectedColon = "expected `:`";
inline constexpr const char* kExpectedListCommaOrEnd = "expected `,` or `]`";
inline constexpr const char* kExpectedObjectCommaOrEnd = "expected `,` or `}`";
inline constexpr const char* kExpectedIdent = "expected ident";
inline constexpr const char* kExpectedValue = "expected value";
inline constexpr const char* kInvalidEscape = "invalid escape";
inline constexpr const char* kInvalidNumber = "invalid number";
inline constexpr const char* kNumberOutOfRange = "number out of range";
inline constexpr const char* kInvalidCodePoint = "invalid unicode code point";
inline constexpr const char* kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr const char* kKeyMustBeString = "key must be a string";
inline constexpr const char* kTrailingComma = "trailing comma";
inline constexpr const char* kTrailingCharacters = "trailing characters";
inline constexpr const char* kEndOfHexEscape = "unexpected end of hex escape";
inline constexpr const char* kLoneSurrogate = "lone leading surrogate in hex escape";
inline constexpr const char* kRecursionLimit = "recursion limit exceeded";

// A number token: integers without fraction or exponent are kInt64 when they
// fit a signed 64-bit integer, kUint64 when they fit an unsigned one, kDouble
// otherwise; "-0" is the double -0.0 so that its sign survives.
struct Number {
  enum class Kind : uint8_t { kInt64, kUint64, kDouble };
  Kind kind = Kind::kInt64;
  union {
    int64_t int64;
    uint64_t uint64;
    double float64;
  };
};

// A string sink that keeps nothing: strings that are only checked.
struct DiscardText {
  void append(const char*, size_t) {}
  void push_back(char) {}
};

// Bytes that may be copied from a string's text unchanged and unchecked:
// printable ASCII other than '"' and '\\'.
inline constexpr auto kPlainStringByte = [] {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[c] = c != '"' && c != '\\';
  return table;
}();

// Value of a hexadecimal digit, or -1.
inline constexpr auto kHexDigit = [] {
  std::array<int8_t, 256> table{};
  table.fill(-1);
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<int8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<int8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<int8_t>(c - 'A' + 10);
  return table;
}();

inline bool IsWhitespace(unsigned char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Byte scans: a block of bytes at a time, one bit per byte in the masks.
#ifdef __SSE2__

inline constexpr ptrdiff_t kBlock = 16;

inline __m128i LoadBlock(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Bytes that are '"', '\\', below 0x20 or above 0x7F.
inline uint32_t SpecialStringBytes(const unsigned char* p) {
  __m128i bytes = LoadBlock(p);
  __m128i quote = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
  __m128i backslash = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
  // A signed comparison: bytes above 0x7F are negative, so below 0x20 too.
  __m128i control_or_high = _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20));
  return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quote, backslash), control_or_high));
}

// Bytes that are spaces.
inline uint32_t SpaceBytes(const unsigned char* p) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(LoadBlock(p), _mm_set1_epi8(' ')));
}

#else

static_assert(std::endian::native == std::endian::little, "byte scans assume little-endian words");

inline constexpr ptrdiff_t kBlock = 8;
inline constexpr uint64_t kEachByte = 0x0101010101010101ULL;
inline constexpr uint64_t kHighBits = kEachByte * 0x80;

inline uint64_t LoadBlock(const unsigned char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The high bit of each byte of `high_bits` as one bit per byte.
inline uint32_t ByteMask(uint64_t high_bits) {
  return static_cast<uint32_t>(((high_bits >> 7) * 0x0102040810204080ULL) >> 56);
}

inline uint64_t ZeroBytes(uint64_t word) { return (word - kEachByte) & ~word & kHighBits; }

// Bytes that are '"', '\\', below 0x20 or above 0x7F.
inline uint32_t SpecialStringBytes(const unsigned char* p) {
  uint64_t word = LoadBlock(p);
  uint64_t below_space = (word - kEachByte * 0x20) & ~word & kHighBits;
  return ByteMask(ZeroBytes(word ^ (kEachByte * '"')) | ZeroBytes(word ^ (kEachByte * '\\')) |
                  below_space | (word & kHighBits));
}

// Bytes that are spaces.
inline uint32_t SpaceBytes(const unsigned char* p) {
  return ByteMask(ZeroBytes(LoadBlock(p) ^ (kEachByte * ' ')));
}

#endif

template <class Out>
void AppendUtf8(uint32_t code_point, Out& out) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    char bytes[] = {static_cast<char>(0xC0 | (code_point >> 6)),
                    static_cast<char>(0x80 | (code_point & 0x3F))};
    out.append(bytes, 2);
  } else if (code_point < 0x10000) {
    char bytes[] = {static_cast<char>(0xE0 | (code_point >> 12)),
                    static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (code_point & 0x3F))};
    out.append(bytes, 3);
  } else {
    char bytes[] = {static_cast<char>(0xF0 | (code_point >> 18)),
                    static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)),
                    static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (code_point & 0x3F))};
    out.append(bytes, 4);
  }
}

// True when a decimal number that from_chars found out of range is too large
// (rather than too small) for a double: its decimal magnitude is positive.
// `text` is a number already checked against the JSON grammar.
inline bool DecimalMagnitudeIsPositive(std::string_view text) {
  size_t i = text[0] == '-' ? 1 : 0;
  while (i < text.size() && text[i] == '0') ++i;
  size_t first_significant = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  int64_t magnitude = static_cast<int64_t>(i - first_significant);
  if (i < text.size() && text[i] == '.') {
    for (++i; magnitude <= 0 && i < text.size() && text[i] == '0'; ++i) --magnitude;
    while (i < text.size() && IsDigit(text[i])) ++i;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = text[i] == '-';
    if (text[i] == '-' || text[i] == '+') ++i;
    int64_t exponent = 0;
    for (; i < text.size(); ++i) {
      exponent = std::min<int64_t>(exponent * 10 + (text[i] - '0'), int64_t{1} << 40);
    }
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude > 0;
}

// The line and column of the place after the first `consumed` bytes of `text`:
// lines count from 1 and increase after each line feed; the column is the
// number of bytes of the current line read up to that place.
inline ParseError ErrorAt(std::string_view text, size_t consumed, std::string message) {
  ParseError error;
  error.message = std::move(message);
  std::string_view read = text.substr(0, consumed);
  error.line = 1 + static_cast<size_t>(std::count(read.begin(), read.end(), '\n'));
  size_t last_newline = read.rfind('\n');
  error.column = last_newline == std::string_view::npos ? consumed : consumed - last_newline - 1;
  return error;
}

// The tokens of one text. Every function that can fail returns false after
// recording the first error (Fail); the caller then stops at once.
class Lexer {
 protected:
  explicit Lexer(std::string_view text)
      : begin_(reinterpret_cast<const unsigned char*>(text.data())),
        cur_(begin_),
        end_(begin_ + text.size()) {}

  std::string_view Text() const {
    return std::string_view(reinterpret_cast<const char*>(begin_), end_ - begin_);
  }

  size_t Offset(const unsigned char* at) const { return static_cast<size_t>(at - begin_); }

  // Records `message` as found once the bytes before `after` had been read.
  bool Fail(std::string_view message, const unsigned char* after) {
    error_message_.assign(message);
    error_at_ = after;
    return false;
  }

  bool HasError() const { return error_at_ != nullptr; }

  ParseError TakeError() const { return ErrorAt(Text(), Offset(error_at_), error_message_); }

  void SkipWhitespace() {
    while (cur_ != end_ && *cur_ <= ' ') {
      if (*cur_ == ' ' && end_ - cur_ >= kBlock) {  // indentation
        cur_ += std::countr_one(SpaceBytes(cur_));
      } else if (IsWhitespace(*cur_)) {
        ++cur_;
      } else {
        return;
      }
    }
  }

  // The rest of a literal whose first byte has been recognised at `cur_`.
  bool ParseLiteral(std::string_view literal) {
    for (size_t i = 1; i < literal.size(); ++i) {
      const unsigned char* at = cur_ + i;
      if (at == end_) return Fail(kEofValue, end_);
      if (*at != static_cast<unsigned char>(literal[i])) return Fail(kExpectedIdent, at + 1);
    }
    cur_ += literal.size();
    return true;
  }

  // A number whose first byte ('-' or a digit) is at `cur_`.
  bool ParseNumber(Number& out) {
    const unsigned char* start = cur_;
    bool negative = *cur_ == '-';
    if (negative) ++cur_;
    if (cur_ == end_) return Fail(kEofValue, end_);
    uint64_t magnitude = 0;
    bool fits_u64 = true;
    if (*cur_ == '0') {
      ++cur_;
      if (cur_ != end_ && IsDigit(*cur_)) return Fail(kInvalidNumber, cur_ + 1);
    } else if (IsDigit(*cur_)) {
      for (; cur_ != end_ && IsDigit(*cur_); ++cur_) {
        unsigned digit = *cur_ - '0';
        if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) fits_u64 = false;
        magnitude = magnitude * 10 + digit;
      }
    } else {
      return Fail(kInvalidNumber, cur_ + 1);
    }
    bool is_float = false;
    if (cur_ != end_ && *cur_ == '.') {
      ++cur_;
      if (!ScanDigits()) return false;
      is_float = true;
    }
    if (cur_ != end_ && (*cur_ == 'e' || *cur_ == 'E')) {
      ++cur_;
      if (cur_ != end_ && (*cur_ == '+' || *cur_ == '-')) ++cur_;
      if (!ScanDigits()) return false;
      is_float = true;
    }
    if (!is_float && fits_u64) {
      StoreInteger(negative, magnitude, out);
      return true;
    }
    return StoreFloat(start, out);
  }

  // A string whose opening quote is at `cur_`, appended to `out` decoded.
  // `out` is a std::string, or DiscardText to check the string only.
  template <class Out>
  bool ParseString(Out& out) {
    ++cur_;
    return ParseStringRest(out);
  }

  // A string whose opening quote is at `cur_`, decoded into `out`: a view of
  // the text itself when the string holds no escape, else of `scratch`.
  bool ParseStringView(std::string_view& out, std::string& scratch) {
    ++cur_;
    const unsigned char* start = cur_;
    while (true) {
      SkipPlainStringBytes();
      if (cur_ == end_) return Fail(kEofString, end_);
      unsigned char c = *cur_;
      if (c == '"') {
        out = std::string_view(reinterpret_cast<const char*>(start), cur_ - start);
        ++cur_;
        return true;
      }
      if (c == '\\') {
        scratch.assign(reinterpret_cast<const char*>(start), cur_ - start);
        if (!ParseStringRest(scratch)) return false;
        out = scratch;
        return true;
      }
      if (c < 0x20) return Fail(kControlCharacter, cur_ + 1);
      if (!SkipUtf8Sequence()) return false;
    }
  }

  const unsigned char* const begin_;
  const unsigned char* cur_;
  const unsigned char* const end_;

 private:
  // Checks the digits of a fraction or an exponent; `cur_` is at the first.
  bool ScanDigits() {
    if (cur_ == end_) return Fail(kEofValue, end_);
    if (!IsDigit(*cur_)) return Fail(kInvalidNumber, cur_ + 1);
    while (cur_ != end_ && IsDigit(*cur_)) ++cur_;
    return true;
  }

  static void StoreInteger(bool negative, uint64_t magnitude, Number& out) {
    constexpr uint64_t kMaxInt64 = std::numeric_limits<int64_t>::max();
    if (!negative) {
      if (magnitude <= kMaxInt64) {
        out.kind = Number::Kind::kInt64;
        out.int64 = static_cast<int64_t>(magnitude);
      } else {
        out.kind = Number::Kind::kUint64;
        out.uint64 = magnitude;
      }
    } else if (magnitude == 0) {
      out.kind = Number::Kind::kDouble;
      out.float64 = -0.0;
    } else if (magnitude <= kMaxInt64 + 1) {
      out.kind = Number::Kind::kInt64;
      out.int64 = static_cast<int64_t>(0 - magnitude);
    } else {
      out.kind = Number::Kind::kDouble;
      out.float64 = -static_cast<double>(magnitude);
    }
  }

  bool StoreFloat(const unsigned char* start, Number& out) {
    const char* first = reinterpret_cast<const char*>(start);
    const char* last = reinterpret_cast<const char*>(cur_);
    double value = 0;
    std::from_chars_result result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range) {
      if (DecimalMagnitudeIsPositive(std::string_view(first, last - first))) {
        return Fail(kNumberOutOfRange, cur_);
      }
      value = *first == '-' ? -0.0 : 0.0;
    } else if (std::isinf(value)) {
      return Fail(kNumberOutOfRange, cur_);
    }
    out.kind = Number::Kind::kDouble;
    out.float64 = value;
    return true;
  }

  // The string's text from `cur_` on, up to and including its closing quote.
  template <class Out>
  bool ParseStringRest(Out& out) {
    const unsigned char* run = cur_;  // start of bytes not yet copied to `out`
    while (true) {
      SkipPlainStringBytes();
      if (cur_ == end_) return Fail(kEofString, end_);
      unsigned char c = *cur_;
      if (c == '"') {
        out.append(reinterpret_cast<const char*>(run), cur_ - run);
        ++cur_;
        return true;
      }
      if (c == '\\') {
        out.append(reinterpret_cast<const char*>(run), cur_ - run);
        ++cur_;
        if (!ParseEscape(out)) return false;
        run = cur_;
      } else if (c < 0x20) {
        return Fail(kControlCharacter, cur_ + 1);
      } else if (!SkipUtf8Sequence()) {
        return false;
      }
    }
  }

  void SkipPlainStringBytes() {
    while (end_ - cur_ >= kBlock) {
      uint32_t special = SpecialStringBytes(cur_);
      if (special != 0) {
        cur_ += std::countr_zero(special);
        return;
      }
      cur_ += kBlock;
    }
    while (cur_ != end_ && kPlainStringByte[*cur_]) ++cur_;
  }

  // Steps over one multi-byte UTF-8 sequence whose lead byte is at `cur_`.
  bool SkipUtf8Sequence() {
    unsigned char lead = *cur_;
    int continuation_count;
    unsigned char second_min = 0x80, second_max = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      continuation_count = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      continuation_count = 2;
      if (lead == 0xE0) second_min = 0xA0;  // no overlong forms
      if (lead == 0xED) second_max = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      continuation_count = 3;
      if (lead == 0xF0) second_min = 0x90;  // no overlong forms
      if (lead == 0xF4) second_max = 0x8F;  // nothing beyond U+10FFFF
    } else {
      return Fail(kInvalidCodePoint, cur_ + 1);
    }
    for (int i = 1; i <= continuation_count; ++i) {
      if (cur_ + i == end_) return Fail(kEofString, end_);
      unsigned char c = cur_[i];
      unsigned char min = i == 1 ? second_min : 0x80;
      unsigned char max = i == 1 ? second_max : 0xBF;
      if (c < min || c > max) return Fail(kInvalidCodePoint, cur_ + 1);
    }
    cur_ += continuation_count + 1;
    return true;
  }

  // An escape whose backslash has been read.
  template <class Out>
  bool ParseEscape(Out& out) {
    if (cur_ == end_) return Fail(kEofString, end_);
    unsigned char c = *cur_++;
    switch (c) {
      case '"':
        out.push_back('"');
        return true;
      case '\\':
        out.push_back('\\');
        return true;
      case '/':
        out.push_back('/');
        return true;
      case 'b':
        out.push_back('\b');
        return true;
      case 'f':
        out.push_back('\f');
        return true;
      case 'n':
        out.push_back('\n');
        return true;
      case 'r':
        out.push_back('\r');
        return true;
      case 't':
        out.push_back('\t');
        return true;
      case 'u':
        return ParseUnicodeEscape(out);
      default:
        return Fail(kInvalidEscape, cur_);
    }
  }

  // The four hex digits of a \u escape.
  bool ParseHex4(uint32_t& value) {
    if (end_ - cur_ < 4) return Fail(kEofString, end_);  // the text ends inside the escape
    value = 0;
    for (int i = 0; i < 4; ++i, ++cur_) {
      int digit = kHexDigit[*cur_];
      if (digit < 0) return Fail(kInvalidEscape, cur_ + 1);
      value = value << 4 | static_cast<uint32_t>(digit);
    }
    return true;
  }

  // A \u escape whose 'u' has been read; a high surrogate must be followed
  // by a \u escape of a low surrogate.
  template <class Out>
  bool ParseUnicodeEscape(Out& out) {
    uint32_t unit;
    if (!ParseHex4(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return Fail(kLoneSurrogate, cur_);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      for (unsigned char expected : {'\\', 'u'}) {
        if (cur_ == end_) return Fail(kEofString, end_);
        if (*cur_ != expected) return Fail(kEndOfHexEscape, cur_ + 1);
        ++cur_;
      }
      uint32_t low;
      if (!ParseHex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return Fail(kLoneSurrogate, cur_);
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendUtf8(unit, out);
    return true;
  }

  std::string error_message_;
  const unsigned char* error_at_ = nullptr;  // null while there is no error
};

}  // namespace json::internal

#endif  // PLOXEN_JSON_LEXER_H_
