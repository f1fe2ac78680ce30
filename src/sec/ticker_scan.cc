#include "sec/ticker_scan.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "text/ascii_case.h"
#include "text/utf8.h"

namespace sec {

namespace {

// Far below the JSON reader's own nesting limit, so nothing it refuses for
// depth gets through here.
constexpr int kMaxDepth = 64;
// Numbers with more digits than this could leave the double range; the JSON
// reader decides about them.
constexpr size_t kMaxDigits = 300;

// The bytes a string holds as they are: printable ASCII but the quote and
// the backslash.
constexpr std::array<bool, 256> kPlainByte = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}();

// One member of the root object as the scan saw it.
struct Member {
  std::string_view name;
  std::optional<std::string_view> ticker;  // a non-empty ticker text
  std::optional<uint64_t> cik;             // a whole, non-negative CIK
};

// A JSON number: whether it is a non-negative integer without fraction or
// exponent that fits 64 bits, and then its value.
struct Number {
  std::optional<uint64_t> whole;
};

// A strict reader of a subset of JSON. Every method returns false when the
// text is malformed or outside the subset; the scan is then abandoned.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool at_end() {
    skip_space();
    return p_ == end_;
  }

  // Consumes `c` after optional white space.
  bool take(char c) {
    skip_space();
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  bool peek_is(char c) {
    skip_space();
    return p_ != end_ && *p_ == c;
  }

  // A string without escapes other than the one-letter ones; `raw` is its
  // text between the quotes and `escaped` tells whether it holds escapes.
  bool string(std::string_view* raw, bool* escaped) {
    if (!take('"')) return false;
    const char* begin = p_;
    bool ascii = true;
    *escaped = false;
    for (;;) {
      while (p_ != end_ && kPlainByte[static_cast<unsigned char>(*p_)]) ++p_;
      if (p_ == end_) return false;
      auto c = static_cast<unsigned char>(*p_);
      if (c == '"') break;
      if (c < 0x20) return false;
      if (c >= 0x80) {
        ascii = false;
      } else {  // a backslash
        if (++p_ == end_) return false;
        switch (*p_) {
          case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
            *escaped = true;
            break;
          default:
            return false;  // \u escapes are left to the JSON reader
        }
      }
      ++p_;
    }
    *raw = std::string_view(begin, static_cast<size_t>(p_ - begin));
    ++p_;
    return ascii || text::is_valid_utf8(*raw);
  }

  // A plain string: no escapes at all.
  bool plain_string(std::string_view* text) {
    bool escaped = false;
    return string(text, &escaped) && !escaped;
  }

  bool number(Number* number) {
    skip_space();
    const char* begin = p_;
    bool negative = p_ != end_ && *p_ == '-';
    if (negative) ++p_;
    const char* digits = p_;
    if (p_ == end_ || !is_digit(*p_)) return false;
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ != end_ && is_digit(*p_)) ++p_;
    }
    size_t integer_digits = static_cast<size_t>(p_ - digits);
    bool fraction = p_ != end_ && *p_ == '.';
    if (fraction) {
      ++p_;
      if (p_ == end_ || !is_digit(*p_)) return false;
      while (p_ != end_ && is_digit(*p_)) ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) return false;  // left to the JSON reader
    if (static_cast<size_t>(p_ - begin) > kMaxDigits) return false;
    number->whole.reset();
    if (!negative && !fraction) {
      uint64_t value = 0;
      auto [stop, ec] = std::from_chars(digits, digits + integer_digits, value);
      if (ec == std::errc() && stop == digits + integer_digits) number->whole = value;
    }
    return true;
  }

  // Any value, checked and passed over.
  bool skip_value(int depth) {
    if (depth > kMaxDepth) return false;
    skip_space();
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
        return skip_container('}', depth, true);
      case '[':
        return skip_container(']', depth, false);
      case '"': {
        std::string_view raw;
        bool escaped = false;
        return string(&raw, &escaped);
      }
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default: {
        Number ignored;
        return number(&ignored);
      }
    }
  }

 private:
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  void skip_space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  bool literal(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) {
      return false;
    }
    p_ += word.size();
    return true;
  }

  bool skip_container(char close, int depth, bool members) {
    ++p_;
    if (take(close)) return true;
    do {
      if (members) {
        std::string_view name;
        bool escaped = false;
        if (!string(&name, &escaped) || !take(':')) return false;
      }
      if (!skip_value(depth + 1)) return false;
    } while (take(','));
    return take(close);
  }

  const char* p_;
  const char* end_;
};

// Reads one member value of the root: an object whose "ticker" and "cik_str"
// are noted (the last of a repeated name counts), or any other value.
bool scan_company(Scanner& in, Member* member) {
  if (!in.peek_is('{')) return in.skip_value(2);
  in.take('{');
  if (in.take('}')) return true;
  do {
    std::string_view key;
    if (!in.plain_string(&key) || !in.take(':')) return false;
    if (key == "ticker") {
      member->ticker.reset();
      if (in.peek_is('"')) {
        std::string_view ticker;
        if (!in.plain_string(&ticker)) return false;
        if (!ticker.empty()) member->ticker = ticker;
      } else if (!in.skip_value(3)) {
        return false;
      }
    } else if (key == "cik_str") {
      member->cik.reset();
      if (in.peek_is('{') || in.peek_is('[') || in.peek_is('"') || in.peek_is('t') ||
          in.peek_is('f') || in.peek_is('n')) {
        if (!in.skip_value(3)) return false;
      } else {
        Number number;
        if (!in.number(&number)) return false;
        member->cik = number.whole;
      }
    } else if (!in.skip_value(3)) {
      return false;
    }
  } while (in.take(','));
  return in.take('}');
}

std::optional<std::vector<Member>> scan_members(std::string_view document) {
  Scanner in(document);
  std::vector<Member> members;
  if (!in.take('{')) return std::nullopt;
  if (!in.take('}')) {
    do {
      Member member;
      if (!in.plain_string(&member.name) || !in.take(':') || !scan_company(in, &member)) {
        return std::nullopt;
      }
      members.push_back(member);
    } while (in.take(','));
    if (!in.take('}')) return std::nullopt;
  }
  if (!in.at_end()) return std::nullopt;
  return members;
}

}  // namespace

std::optional<TickerMap> scan_tickers_json(std::string_view document) {
  std::optional<std::vector<Member>> members = scan_members(document);
  if (!members) return std::nullopt;
  // The tree holds the members by name in byte order, the last of a repeated
  // name replacing the earlier ones.
  std::stable_sort(members->begin(), members->end(),
                   [](const Member& a, const Member& b) { return a.name < b.name; });
  TickerMap tickers;
  tickers.reserve(members->size());
  for (size_t i = 0; i < members->size(); ++i) {
    const Member& member = (*members)[i];
    if (i + 1 < members->size() && (*members)[i + 1].name == member.name) continue;
    if (!member.ticker || !member.cik) continue;
    tickers.insert_or_assign(text::ascii_uppercase(*member.ticker), *member.cik);
  }
  return tickers;
}

}  // namespace sec
