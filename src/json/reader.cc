#include "json/reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace json {
namespace {

using Json = nlohmann::json;
using Member = std::pair<std::string, Json>;

constexpr int kMaxDepth = 128;

constexpr const char* kEofList = "EOF while parsing a list";
constexpr const char* kEofObject = "EOF while parsing an object";
constexpr const char* kEofString = "EOF while parsing a string";
constexpr const char* kEofValue = "EOF while parsing a value";
constexpr const char* kExpectedColon = "expected `:`";
constexpr const char* kExpectedListCommaOrEnd = "expected `,` or `]`";
constexpr const char* kExpectedObjectCommaOrEnd = "expected `,` or `}`";
constexpr const char* kExpectedIdent = "expected ident";
constexpr const char* kExpectedValue = "expected value";
constexpr const char* kInvalidEscape = "invalid escape";
constexpr const char* kInvalidNumber = "invalid number";
constexpr const char* kNumberOutOfRange = "number out of range";
constexpr const char* kInvalidCodePoint = "invalid unicode code point";
constexpr const char* kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
constexpr const char* kKeyMustBeString = "key must be a string";
constexpr const char* kTrailingComma = "trailing comma";
constexpr const char* kTrailingCharacters = "trailing characters";
constexpr const char* kEndOfHexEscape = "unexpected end of hex escape";
constexpr const char* kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr const char* kRecursionLimit = "recursion limit exceeded";

// Bytes that may be copied from a string's text unchanged and unchecked:
// printable ASCII other than '"' and '\\'.
constexpr auto kPlainStringByte = [] {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[c] = c != '"' && c != '\\';
  return table;
}();

// Value of a hexadecimal digit, or -1.
constexpr auto kHexDigit = [] {
  std::array<int8_t, 256> table{};
  table.fill(-1);
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<int8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<int8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<int8_t>(c - 'A' + 10);
  return table;
}();

bool IsWhitespace(unsigned char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

static_assert(std::endian::native == std::endian::little, "byte scans assume little-endian words");

uint64_t Load8(const unsigned char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

constexpr uint64_t kEachByte = 0x0101010101010101ULL;
constexpr uint64_t kEightSpaces = kEachByte * ' ';
constexpr uint64_t kHighBits = kEachByte * 0x80;

// Nonzero when one of the eight bytes is '"', '\\', below 0x20 or above 0x7F;
// the lowest set bit marks the first such byte.
uint64_t SpecialStringBytes(uint64_t word) {
  auto zero_bytes = [](uint64_t w) { return (w - kEachByte) & ~w & kHighBits; };
  uint64_t below_space = (word - kEachByte * 0x20) & ~word & kHighBits;
  return zero_bytes(word ^ (kEachByte * '"')) | zero_bytes(word ^ (kEachByte * '\\')) |
         below_space | (word & kHighBits);
}

// The first eight bytes of a name as a big-endian number (zero-padded): names
// with different prefixes compare as their prefixes do.
uint64_t NamePrefix(const std::string& name) {
  unsigned char bytes[8] = {};
  std::memcpy(bytes, name.data(), std::min<size_t>(name.size(), 8));
  uint64_t prefix = 0;
  for (unsigned char byte : bytes) prefix = prefix << 8 | byte;
  return prefix;
}

// A member waiting to be merged into its object, ordered by name.
struct SortKey {
  uint64_t prefix;  // NamePrefix of the name
  size_t index;     // position in the member scratch
};

// Byte-wise order of member names, the order of the value tree's objects:
// negative, zero or positive as `a` sorts before, with or after `b`. Inline
// because names are mostly short.
int CompareNames(const std::string& a, const std::string& b) {
  size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
  }
  return a.size() < b.size() ? -1 : a.size() > b.size();
}

void AppendUtf8(uint32_t code_point, std::string& out) {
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
bool DecimalMagnitudeIsPositive(std::string_view text) {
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

// One parse over one text. Every Parse* function returns false after
// recording the first error; the caller then stops at once.
class Reader {
 public:
  explicit Reader(std::string_view text)
      : begin_(reinterpret_cast<const unsigned char*>(text.data())),
        cur_(begin_),
        end_(begin_ + text.size()) {}

  bool ParseDocument(Json& out) {
    if (!ParseValue(out)) return false;
    SkipWhitespace();
    if (cur_ != end_) return Fail(kTrailingCharacters, cur_ + 1);
    return true;
  }

  ParseError TakeError() const {
    ParseError error;
    error.message = error_message_;
    size_t consumed = static_cast<size_t>(error_at_ - begin_);
    std::string_view read(reinterpret_cast<const char*>(begin_), consumed);
    error.line = 1 + static_cast<size_t>(std::count(read.begin(), read.end(), '\n'));
    size_t last_newline = read.rfind('\n');
    error.column = last_newline == std::string_view::npos ? consumed : consumed - last_newline - 1;
    return error;
  }

 private:
  // Records `message` as found once the bytes before `after` had been read.
  bool Fail(const char* message, const unsigned char* after) {
    error_message_ = message;
    error_at_ = after;
    return false;
  }

  void SkipWhitespace() {
    while (cur_ != end_ && *cur_ <= ' ') {
      if (end_ - cur_ >= 8 && Load8(cur_) == kEightSpaces) {  // indentation
        cur_ += 8;
      } else if (IsWhitespace(*cur_)) {
        ++cur_;
      } else {
        return;
      }
    }
  }

  // True when the value at `cur_` (not white space, not the end) is an array
  // or an object. Those may grow the member scratch while they are parsed, so
  // they cannot be parsed in place inside it.
  bool AtContainer() const { return *cur_ == '[' || *cur_ == '{'; }

  bool ParseValue(Json& out) {
    SkipWhitespace();
    if (cur_ == end_) return Fail(kEofValue, end_);
    switch (*cur_) {
      case '{':
        return ParseObject(out);
      case '[':
        return ParseArray(out);
      case '"':
        out = Json(Json::value_t::string);
        return ParseString(out.get_ref<Json::string_t&>());
      case 't':
        out = true;
        return ParseLiteral("true");
      case 'f':
        out = false;
        return ParseLiteral("false");
      case 'n':
        out = nullptr;
        return ParseLiteral("null");
      default:
        if (*cur_ == '-' || IsDigit(*cur_)) return ParseNumber(out);
        return Fail(kExpectedValue, cur_ + 1);
    }
  }

  bool EnterContainer() {
    ++cur_;
    if (++depth_ > kMaxDepth) return Fail(kRecursionLimit, cur_);
    return true;
  }

  bool ParseArray(Json& out) {
    if (!EnterContainer()) return false;
    out = Json(Json::value_t::array);
    Json::array_t& items = out.get_ref<Json::array_t&>();
    SkipWhitespace();
    if (cur_ == end_) return Fail(kEofList, end_);
    if (*cur_ != ']') {
      while (true) {
        if (!ParseValue(items.emplace_back())) return false;
        SkipWhitespace();
        if (cur_ == end_) return Fail(kEofList, end_);
        if (*cur_ == ']') break;
        if (*cur_ != ',') return Fail(kExpectedListCommaOrEnd, cur_ + 1);
        ++cur_;
        SkipWhitespace();
        if (cur_ != end_ && *cur_ == ']') return Fail(kTrailingComma, cur_ + 1);
      }
    }
    ++cur_;
    --depth_;
    return true;
  }

  // Members whose names arrive in ascending order go straight to the end of
  // the object's map, where their values are parsed in place; the others
  // wait on `members_` and are merged in when the object closes.
  bool ParseObject(Json& out) {
    if (!EnterContainer()) return false;
    out = Json(Json::value_t::object);
    Json::object_t& map = out.get_ref<Json::object_t&>();
    size_t base = members_.size();
    SkipWhitespace();
    if (cur_ == end_) return Fail(kEofObject, end_);
    if (*cur_ != '}') {
      while (true) {
        if (*cur_ != '"') return Fail(kKeyMustBeString, cur_ + 1);
        std::string name;
        if (!ParseString(name)) return false;
        SkipWhitespace();
        if (cur_ == end_) return Fail(kEofObject, end_);
        if (*cur_ != ':') return Fail(kExpectedColon, cur_ + 1);
        ++cur_;
        SkipWhitespace();
        if (cur_ == end_) return Fail(kEofValue, end_);
        bool in_order = members_.size() == base &&
                        (map.empty() || CompareNames(map.rbegin()->first, name) < 0);
        if (in_order) {
          if (!ParseValue(map.emplace_hint(map.end(), std::move(name), nullptr)->second)) {
            return false;
          }
        } else if (AtContainer()) {
          Json value;
          if (!ParseValue(value)) return false;
          members_.emplace_back(std::move(name), std::move(value));
        } else if (!ParseValue(members_.emplace_back(std::move(name), nullptr).second)) {
          return false;
        }
        SkipWhitespace();
        if (cur_ == end_) return Fail(kEofObject, end_);
        if (*cur_ == '}') break;
        if (*cur_ != ',') return Fail(kExpectedObjectCommaOrEnd, cur_ + 1);
        ++cur_;
        SkipWhitespace();
        if (cur_ == end_) return Fail(kEofValue, end_);
        if (*cur_ == '}') return Fail(kTrailingComma, cur_ + 1);
      }
    }
    ++cur_;
    --depth_;
    if (members_.size() > base) MergeMembers(base, map);
    return true;
  }

  // Moves the members above `base` into `map`, in order of their names so
  // that each insertion lands next to the previous one. Every one of them
  // came later in the text than the members already in `map`, and among
  // equal names the sort keeps text order, so a repeated name ends up with
  // its last value.
  void MergeMembers(size_t base, Json::object_t& map) {
    order_.clear();
    for (size_t i = base; i < members_.size(); ++i) {
      order_.push_back({NamePrefix(members_[i].first), i});
    }
    std::sort(order_.begin(), order_.end(), [&](const SortKey& a, const SortKey& b) {
      if (a.prefix != b.prefix) return a.prefix < b.prefix;
      int order = CompareNames(members_[a.index].first, members_[b.index].first);
      return order < 0 || (order == 0 && a.index < b.index);
    });
    auto hint = map.lower_bound(members_[order_.front().index].first);
    for (const SortKey& key : order_) {
      Member& member = members_[key.index];
      hint = std::next(map.insert_or_assign(hint, std::move(member.first), std::move(member.second)));
    }
    members_.erase(members_.begin() + static_cast<ptrdiff_t>(base), members_.end());
  }

  // The rest of a literal whose first byte has been recognised.
  bool ParseLiteral(std::string_view literal) {
    for (size_t i = 1; i < literal.size(); ++i) {
      const unsigned char* at = cur_ + i;
      if (at == end_) return Fail(kEofValue, end_);
      if (*at != static_cast<unsigned char>(literal[i])) return Fail(kExpectedIdent, at + 1);
    }
    cur_ += literal.size();
    return true;
  }

  // Checks the digits of a fraction or an exponent; `cur_` is at the first.
  bool ScanDigits() {
    if (cur_ == end_) return Fail(kEofValue, end_);
    if (!IsDigit(*cur_)) return Fail(kInvalidNumber, cur_ + 1);
    while (cur_ != end_ && IsDigit(*cur_)) ++cur_;
    return true;
  }

  bool ParseNumber(Json& out) {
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
    if (!is_float && fits_u64) return StoreInteger(negative, magnitude, out);
    return StoreFloat(start, out);
  }

  bool StoreInteger(bool negative, uint64_t magnitude, Json& out) {
    constexpr uint64_t kMaxInt64 = std::numeric_limits<int64_t>::max();
    if (!negative) {
      if (magnitude <= kMaxInt64) {
        out = static_cast<int64_t>(magnitude);
      } else {
        out = magnitude;
      }
    } else if (magnitude == 0) {
      out = -0.0;
    } else if (magnitude <= kMaxInt64 + 1) {
      out = static_cast<int64_t>(0 - magnitude);
    } else {
      out = -static_cast<double>(magnitude);
    }
    return true;
  }

  bool StoreFloat(const unsigned char* start, Json& out) {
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
    out = value;
    return true;
  }

  // A string whose opening quote is at `cur_`, appended to `out` decoded.
  bool ParseString(std::string& out) {
    ++cur_;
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
    while (end_ - cur_ >= 8) {
      uint64_t special = SpecialStringBytes(Load8(cur_));
      if (special != 0) {
        cur_ += std::countr_zero(special) / 8;
        return;
      }
      cur_ += 8;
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
  bool ParseEscape(std::string& out) {
    if (cur_ == end_) return Fail(kEofString, end_);
    unsigned char c = *cur_++;
    switch (c) {
      case '"': out.push_back('"'); return true;
      case '\\': out.push_back('\\'); return true;
      case '/': out.push_back('/'); return true;
      case 'b': out.push_back('\b'); return true;
      case 'f': out.push_back('\f'); return true;
      case 'n': out.push_back('\n'); return true;
      case 'r': out.push_back('\r'); return true;
      case 't': out.push_back('\t'); return true;
      case 'u': return ParseUnicodeEscape(out);
      default: return Fail(kInvalidEscape, cur_);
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
  bool ParseUnicodeEscape(std::string& out) {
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

  const unsigned char* const begin_;
  const unsigned char* cur_;
  const unsigned char* const end_;
  int depth_ = 0;
  // Members of the open objects that arrived out of name order, innermost
  // last; each object takes its own off the top when it closes.
  std::vector<Member> members_;
  std::vector<SortKey> order_;  // scratch of MergeMembers
  const char* error_message_ = "";
  const unsigned char* error_at_ = nullptr;
};

}  // namespace

std::string to_string(const ParseError& error) {
  return fmt::format("{} at line {} column {}", error.message, error.line, error.column);
}

std::expected<nlohmann::json, ParseError> parse(std::string_view text) {
  Reader reader(text);
  nlohmann::json value;
  if (!reader.ParseDocument(value)) return std::unexpected(reader.TakeError());
  return value;
}

}  // namespace json
