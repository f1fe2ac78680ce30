#include "sec/parsers/officer_change.h"

#include <algorithm>
#include <set>
#include <utility>

#include "sec/parsers/html_text.h"
#include "sec/parsers/text.h"
#include "sec/parsers/text_value.h"
#include "text/ascii_case.h"
#include "text/char_class.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace sec::parsers {
namespace {

constexpr size_t kMaxChanges = 25;
constexpr size_t kBytesBefore = 220;
constexpr size_t kBytesFrom = 320;
constexpr size_t kSummaryChars = 240;
constexpr size_t kDatePieceChars = 20;
constexpr size_t kDateMaxBytes = 18;

constexpr std::string_view kCourtesyTitles[] = {"Mr.", "Ms.", "Mrs.", "Dr."};

constexpr std::pair<std::string_view, std::string_view> kChangeKeywords[] = {
    {"resign", "resignation"},     {"retire", "retirement"},    {"retirement", "retirement"},
    {"appoint", "appointment"},    {"name", "appointment"},     {"elect", "election"},
    {"compensat", "compensation"}, {"step down", "departure"},  {"stepped down", "departure"},
    {"terminat", "departure"},     {"depart", "departure"},     {"transition", "departure"},
};

// More specific titles come before the titles they contain.
constexpr std::string_view kPositionTitles[] = {
    "Chief Executive Officer",  "Chief Financial Officer", "Chief Operating Officer",
    "Chief Technology Officer", "Chief Accounting Officer", "Chief Legal Officer",
    "Chief Marketing Officer",  "Executive Vice President", "Senior Vice President",
    "Executive Chairman",       "General Counsel",         "Vice President",
    "President",                "Treasurer",               "Controller",
    "Secretary",                "Chairman",                "Director",
};

bool is_ascii_capital(char c) { return c >= 'A' && c <= 'Z'; }

// The next white-space-delimited word of `text` at or after `*pos`, moving
// `*pos` past it; empty at the end of the text.
std::string_view next_word(std::string_view text, size_t* pos) {
  *pos = text::skip_white_space(text, *pos);
  size_t start = *pos;
  size_t length = 0;
  while (*pos < text.size() && !text::is_white_space(text::decode_utf8(text, *pos, &length)))
    *pos += length;
  return text.substr(start, *pos - start);
}

// `name` without a trailing possessive and then without any trailing
// characters that are neither letters nor digits.
std::string_view trim_name(std::string_view name) {
  if (name.ends_with("'s")) {
    name.remove_suffix(2);
  } else if (name.ends_with("\xE2\x80\x99s")) {
    name.remove_suffix(4);
  }
  while (!name.empty()) {
    size_t start = text::floor_char_boundary(name, name.size() - 1);
    size_t length;
    if (text::is_alphanumeric(text::decode_utf8(name, start, &length))) break;
    name.remove_suffix(name.size() - start);
  }
  return name;
}

// The one to three capitalised words after the courtesy title that ends at
// `from`, trimmed; empty when there is no usable name.
std::string person_name(std::string_view text, size_t from) {
  std::string name;
  size_t pos = from;
  for (int words = 0; words < 3; ++words) {
    std::string_view word = next_word(text, &pos);
    if (word.empty() || !is_ascii_capital(word[0])) break;
    if (!name.empty()) name.push_back(' ');
    name.append(word);
  }
  std::string_view trimmed = trim_name(name);
  return trimmed.size() < 2 ? std::string() : std::string(trimmed);
}

std::string_view change_type(std::string_view lower_window) {
  for (const auto& [keyword, type] : kChangeKeywords) {
    if (lower_window.find(keyword) != std::string_view::npos) return type;
  }
  return {};
}

std::string_view position_title(std::string_view window) {
  for (std::string_view title : kPositionTitles) {
    if (window.find(title) != std::string_view::npos) return title;
  }
  return {};
}

// The date after the first "effective" of the window, else the first date of
// the whole window, else empty.
std::string effective_date(std::string_view window, std::string_view lower_window) {
  size_t effective = lower_window.find("effective");
  if (effective != std::string_view::npos) {
    if (auto date = find_month_date(window.substr(effective + 9))) return *date;
  }
  return find_month_date(window).value_or(std::string());
}

// Whether `piece` holds a run of exactly four ASCII digits from 1990 to 2099.
bool holds_year(std::string_view piece) {
  size_t pos = 0;
  while (pos < piece.size()) {
    if (!text::is_ascii_digit(piece[pos])) {
      ++pos;
      continue;
    }
    size_t start = pos;
    while (pos < piece.size() && text::is_ascii_digit(piece[pos])) ++pos;
    if (pos - start == 4) {
      int year = 0;
      for (char c : piece.substr(start, 4)) year = year * 10 + (c - '0');
      if (year >= 1990 && year <= 2099) return true;
    }
  }
  return false;
}

// The date phrase cut from `piece`: before its first "." past the first
// byte, or before its first character that begins at byte 18 or later.
std::string_view cut_date(std::string_view piece) {
  size_t end = std::min(piece.size(), text::ceil_char_boundary(piece, kDateMaxBytes));
  size_t period = piece.find('.', 1);
  return text::trim(piece.substr(0, std::min(end, period)));
}

// Whether `lower` (ASCII-lower-cased) mentions item 5.02: "item", a run of
// white space of any kind, written or referenced, and "5.02".
bool mentions_item_502(std::string_view lower) {
  constexpr std::string_view kItem = "item";
  for (size_t at = lower.find(kItem); at != std::string_view::npos;
       at = lower.find(kItem, at + 1)) {
    size_t code = skip_spacing(lower, at + kItem.size());
    if (code > at + kItem.size() && lower.substr(code).starts_with("5.02")) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> find_month_date(std::string_view text) {
  for (std::string_view month : kMonthNames) {
    size_t at = text.find(month);
    if (at == std::string_view::npos) continue;
    std::string_view piece = text::first_chars(text.substr(at), kDatePieceChars);
    if (holds_year(piece)) return text::make_valid_utf8(cut_date(piece));
  }
  return std::nullopt;
}

std::vector<OfficerChange> parse_officer_changes(std::string_view html) {
  std::vector<OfficerChange> changes;
  std::string text = html_to_text(html);
  std::string lower = text::ascii_lowercase(text);
  if (!mentions_item_502(lower)) return changes;

  std::set<std::pair<std::string, std::string_view>> seen;
  for (std::string_view courtesy : kCourtesyTitles) {
    for (size_t at = text.find(courtesy); at != std::string::npos;
         at = text.find(courtesy, at + courtesy.size())) {
      // The change type comes first: it needs only the window, while the name
      // can run to the end of a text without white space, and reading it at
      // every title of such a text would take quadratic time.
      size_t begin = text::floor_char_boundary(text, at < kBytesBefore ? 0 : at - kBytesBefore);
      size_t end = text::floor_char_boundary(text, at + kBytesFrom);
      std::string_view window = std::string_view(text).substr(begin, end - begin);
      std::string_view lower_window = std::string_view(lower).substr(begin, end - begin);
      std::string_view type = change_type(lower_window);
      if (type.empty()) continue;
      std::string name = person_name(text, at + courtesy.size());
      if (name.empty() || !seen.emplace(name, type).second) continue;
      changes.push_back({decode_text_value(name), std::string(type),
                         std::string(position_title(window)),
                         decode_text_value(effective_date(window, lower_window)),
                         text::truncate_chars(decode_text_value(window), kSummaryChars)});
      if (changes.size() == kMaxChanges) return changes;
    }
  }
  return changes;
}

}  // namespace sec::parsers
