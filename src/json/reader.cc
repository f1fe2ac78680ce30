#include "json/reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "json/lexer.h"

namespace json {
namespace internal {
namespace {

using Json = nlohmann::json;
using Member = std::pair<std::string, Json>;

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

// One parse over one text into a value tree. Every Parse* function returns
// false after recording the first error; the caller then stops at once.
class Reader : private Lexer {
 public:
  explicit Reader(std::string_view text) : Lexer(text) {}

  bool ParseDocument(Json& out) {
    if (!ParseValue(out)) return false;
    SkipWhitespace();
    if (cur_ != end_) return Fail(kTrailingCharacters, cur_ + 1);
    return true;
  }

  using Lexer::TakeError;

 private:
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
        bool in_order =
            members_.size() == base && (map.empty() || CompareNames(map.rbegin()->first, name) < 0);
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
      hint =
          std::next(map.insert_or_assign(hint, std::move(member.first), std::move(member.second)));
    }
    members_.erase(members_.begin() + static_cast<ptrdiff_t>(base), members_.end());
  }

  bool ParseNumber(Json& out) {
    Number number;
    if (!Lexer::ParseNumber(number)) return false;
    switch (number.kind) {
      case Number::Kind::kInt64:
        out = number.int64;
        break;
      case Number::Kind::kUint64:
        out = number.uint64;
        break;
      case Number::Kind::kDouble:
        out = number.float64;
        break;
    }
    return true;
  }

  int depth_ = 0;
  // Members of the open objects that arrived out of name order, innermost
  // last; each object takes its own off the top when it closes.
  std::vector<Member> members_;
  std::vector<SortKey> order_;  // scratch of MergeMembers
};

}  // namespace
}  // namespace internal

std::string to_string(const ParseError& error) {
  return fmt::format("{} at line {} column {}", error.message, error.line, error.column);
}

std::expected<nlohmann::json, ParseError> parse(std::string_view text) {
  internal::Reader reader(text);
  nlohmann::json value;
  if (!reader.ParseDocument(value)) return std::unexpected(reader.TakeError());
  return value;
}

}  // namespace json
