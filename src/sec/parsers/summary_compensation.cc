#include "sec/parsers/summary_compensation.h"

#include <algorithm>
#include <cstring>

#include "sec/parsers/collapsed_text.h"
#include "sec/parsers/text_value.h"
#include "text/ascii_case.h"
#include "text/char_class.h"
#include "text/utf8.h"
#include "text/white_space.h"
#include "util/decimal.h"

namespace sec::parsers {

namespace {

constexpr std::string_view kAnchor = "summary compensation table";
// Windows after an anchor, counted in bytes of text outside tags: proxy
// statements carry several times more markup than text (inline XBRL, a
// styled tag around every cell), so a window of raw bytes would end long
// before the table's header row or its last officer. A window never spans
// more than kMaxMarkupFactor times its size in raw bytes.
constexpr size_t kCheckWindow = 6000;
constexpr size_t kTableWindow = 40000;
constexpr size_t kMaxMarkupFactor = 16;
constexpr std::string_view kEnDash = "\u2013";
constexpr std::string_view kEmDash = "\u2014";
constexpr std::string_view kDagger = "\u2020";
constexpr std::string_view kDoubleDagger = "\u2021";

// The entities a cell decodes, with what each becomes.
constexpr HtmlEntity kCellEntities[] = {
    {"&amp;", "&"},     {"&nbsp;", " "},    {"&#160;", " "},
    {"&#8212;", "-"},   {"&#8211;", "-"},
};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool is_ascii_alnum(char c) { return text::is_ascii_digit(c) || text::is_ascii_letter(c); }

// Whether `s` at `pos` begins with `needle`, ASCII letters compared without case.
bool starts_with_folded(std::string_view s, size_t pos, std::string_view needle) {
  if (s.size() - pos < needle.size()) return false;
  for (size_t i = 0; i < needle.size(); ++i) {
    if (lower(s[pos + i]) != needle[i]) return false;
  }
  return true;
}

// Cuts `html` at each '<' that begins one of `ends` (lower-case, four bytes,
// any case in `html`) and hands each piece before such a tag to `take`; the
// tag itself runs to the next '>'. Returns the start of the remainder. When a
// tag has no '>', the rest of the text is the remainder.
template <typename Take>
size_t cut_at_end_tags(std::string_view html, std::string_view end_a, std::string_view end_b,
                       Take take) {
  size_t start = 0;
  size_t search = 0;
  while (search + 4 <= html.size()) {
    const void* found = std::memchr(html.data() + search, '<', html.size() - search);
    if (found == nullptr) break;
    size_t lt = static_cast<const char*>(found) - html.data();
    if (lt + 4 > html.size()) break;
    if (!starts_with_folded(html, lt, end_a) && !starts_with_folded(html, lt, end_b)) {
      search = lt + 1;
      continue;
    }
    take(html.substr(start, lt - start));
    size_t gt = html.find('>', lt);
    if (gt == std::string_view::npos) {
      start = lt;
      break;
    }
    start = gt + 1;
    search = start;
  }
  return start;
}

bool is_dash(std::string_view s) { return s == "-" || s == kEnDash || s == kEmDash; }

// "(1)", "(12)" or "()": a footnote reference standing in an amount column.
bool is_footnote_cell(std::string_view s) {
  if (s.size() < 2 || s.front() != '(' || s.back() != ')') return false;
  std::string_view inside = s.substr(1, s.size() - 2);
  if (inside.size() > 2) return false;
  for (char c : inside) {
    if (!text::is_ascii_digit(c)) return false;
  }
  return true;
}

bool has_digit(std::string_view s) {
  for (char c : s) {
    if (text::is_ascii_digit(c)) return true;
  }
  return false;
}

bool all_ascii_alnum(std::string_view s) {
  for (char c : s) {
    if (!is_ascii_alnum(c)) return false;
  }
  return !s.empty();
}

// `s` without the marker characters '*' and the daggers at its end.
std::string_view strip_trailing_marks(std::string_view s) {
  for (;;) {
    if (!s.empty() && s.back() == '*') {
      s.remove_suffix(1);
    } else if (s.ends_with(kDagger) || s.ends_with(kDoubleDagger)) {
      s.remove_suffix(kDagger.size());
    } else {
      return text::trim(s);
    }
  }
}

// One marker off the end of `s` (trimmed): "(1)" or "(a)" right after a
// figure, or a separate token of one or two letters or digits after a figure
// that ends in a digit. Returns `s` unchanged when it ends in no marker.
std::string_view strip_one_marker(std::string_view s) {
  if (s.ends_with(')')) {
    size_t open = s.rfind('(');
    if (open == std::string_view::npos) return s;
    std::string_view inside = s.substr(open + 1, s.size() - open - 2);
    std::string_view before = text::trim(s.substr(0, open));
    if (inside.size() <= 2 && all_ascii_alnum(inside) && has_digit(before)) return before;
    return s;
  }
  size_t last_space = s.find_last_of(" \t\n\r\f\v");
  if (last_space == std::string_view::npos) return s;
  std::string_view token = s.substr(last_space + 1);
  std::string_view before = text::trim(s.substr(0, last_space));
  if (token.size() <= 2 && all_ascii_alnum(token) && !before.empty() &&
      text::is_ascii_digit(before.back())) {
    return before;
  }
  return s;
}

// The cleaned figure of an amount cell: digits and '.' kept, "$", ",", spaces,
// parentheses, '*' and daggers dropped; none when anything else is present.
std::optional<std::string> cleaned_amount(std::string_view s) {
  std::string out;
  size_t pos = 0;
  while (pos < s.size()) {
    char c = s[pos];
    if (text::is_ascii_digit(c) || c == '.') {
      out.push_back(c);
    } else if (c == ' ' || c == '$' || c == '(' || c == ')' || c == '*' || c == ',') {
      // dropped
    } else if (s.substr(pos).starts_with(kDagger) || s.substr(pos).starts_with(kDoubleDagger)) {
      pos += kDagger.size();
      continue;
    } else {
      return std::nullopt;
    }
    ++pos;
  }
  return out;
}

// A year cell: exactly four ASCII digits reading 1995 to 2099.
bool is_year_cell(std::string_view cell) {
  std::string_view s = text::trim(cell);
  if (s.size() != 4) return false;
  for (char c : s) {
    if (!text::is_ascii_digit(c)) return false;
  }
  int year = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
  return year >= 1995 && year <= 2099;
}

// A name cell: "Name, Title" where the name has 2 to 6 words, with at least
// 4 ASCII letters and at most 1 ASCII digit in the whole cell.
bool is_name_cell(std::string_view cell) {
  size_t letters = 0;
  size_t digits = 0;
  for (char c : cell) {
    if (text::is_ascii_letter(c)) ++letters;
    if (text::is_ascii_digit(c)) ++digits;
  }
  if (letters < 4 || digits > 1) return false;
  size_t words = text::split_white_space(cell.substr(0, cell.find(','))).size();
  return words >= 2 && words <= 6;
}

// The end of the window that starts at `start` and holds `text_bytes` bytes
// outside tags (or reaches the raw cap or the document's end), moved back to
// a character boundary.
size_t text_window_end(std::string_view doc, size_t start, size_t text_bytes) {
  size_t limit = std::min(doc.size(), start + text_bytes * kMaxMarkupFactor);
  size_t seen = 0;
  bool in_tag = false;
  size_t pos = start;
  for (; pos < limit && seen < text_bytes; ++pos) {
    char c = doc[pos];
    if (c == '<') {
      in_tag = true;
    } else if (c == '>') {
      in_tag = false;
    } else if (!in_tag) {
      ++seen;
    }
  }
  return text::floor_char_boundary(doc, pos);
}

// Whether any of `cells` holds words (4 or more ASCII letters), as a name cell
// that the name rule rejects does; footnote marks and currency signs do not.
bool names_someone(std::span<const std::string> cells) {
  for (const std::string& cell : cells) {
    size_t letters = 0;
    for (char c : cell) letters += text::is_ascii_letter(c) ? 1 : 0;
    if (letters >= 4) return true;
  }
  return false;
}

// The first occurrence of `word` in `lowered` at or after `from`, found again
// only when the one remembered in *next lies before `from`.
size_t next_occurrence(std::string_view lowered, std::string_view word, size_t from,
                       size_t* next) {
  if (*next != std::string_view::npos && *next < from) *next = lowered.find(word, from);
  return *next;
}

// The first occurrence of the anchor whose next 6000 bytes mention both
// salary and total, or npos. A word in the window's text stands in its raw
// bytes too (tags and entities never join letters), so an anchor without
// both words in raw reach is passed over without converting its window:
// otherwise a document that repeats the anchor would take time in
// proportion to its anchors times the window.
size_t find_anchor(std::string_view document, std::string_view lowered) {
  constexpr std::string_view kSalary = "salary";
  constexpr std::string_view kTotal = "total";
  size_t from = 0;
  size_t salary = lowered.find(kSalary);
  size_t total = lowered.find(kTotal);
  for (;; from += kAnchor.size()) {
    size_t at = lowered.find(kAnchor, from);
    if (at == std::string_view::npos) return at;
    from = at;
    if (next_occurrence(lowered, kSalary, at, &salary) == std::string_view::npos ||
        next_occurrence(lowered, kTotal, at, &total) == std::string_view::npos) {
      return std::string_view::npos;
    }
    size_t words_end = std::max(salary + kSalary.size(), total + kTotal.size());
    if (words_end > at + kCheckWindow * kMaxMarkupFactor) continue;
    size_t end = text_window_end(document, at, kCheckWindow);
    if (words_end > end) continue;
    std::string check = text::ascii_lowercase(cell_text(document.substr(at, end - at)));
    if (check.find(kSalary) != std::string::npos && check.find(kTotal) != std::string::npos) {
      return at;
    }
  }
}

struct NameAndTitle {
  std::string name;
  std::string title;
};

// A compensation row from a table row, carrying the last name seen forward
// to rows that leave the name cell empty; none when the row does not qualify.
std::optional<CompensationRow> compensation_row(const std::vector<std::string>& cells,
                                                std::optional<NameAndTitle>* remembered) {
  if (cells.size() < 3) return std::nullopt;
  size_t year = 0;
  while (year < cells.size() && !is_year_cell(cells[year])) ++year;
  if (year == cells.size()) return std::nullopt;

  std::optional<NameAndTitle> named;
  for (size_t i = 0; i < year; ++i) {
    if (!is_name_cell(cells[i])) continue;
    std::string_view cell = cells[i];
    size_t comma = cell.find(',');
    named = NameAndTitle{std::string(text::trim(cell.substr(0, comma))),
                         comma == std::string_view::npos
                             ? std::string()
                             : std::string(text::trim(cell.substr(comma + 1)))};
    break;
  }

  std::vector<double> amounts =
      numeric_cells(std::span<const std::string>(cells).subspan(year + 1));
  if (amounts.empty()) return std::nullopt;
  if (named) {
    *remembered = named;
  } else if (names_someone(std::span<const std::string>(cells).first(year))) {
    // The row names an officer in a form the name rule cannot read; the
    // remembered officer is someone else, so neither row keeps it.
    remembered->reset();
    return std::nullopt;
  }
  if (!*remembered) return std::nullopt;

  CompensationRow row;
  row.salary = amounts.front();
  row.total = amounts.back();
  if (amounts.size() == 8) {
    row.bonus = amounts[1];
    row.stock_awards = amounts[2];
    row.option_awards = amounts[3];
    row.non_equity_incentive = amounts[4];
    row.pension_change = amounts[5];
    row.other_compensation = amounts[6];
  }
  row.person_name = decode_text_value((*remembered)->name);
  row.position_title = decode_text_value((*remembered)->title);
  row.fiscal_year = std::string(text::trim(cells[year]));
  return row;
}

}  // namespace

std::string cell_text(std::string_view fragment) {
  return collapsed_text(fragment, kCellEntities);
}

std::vector<std::string> row_cells(std::string_view row_html) {
  std::vector<std::string> cells;
  auto take = [&cells](std::string_view piece) {
    std::string text = cell_text(piece);
    if (!text.empty()) cells.push_back(std::move(text));
  };
  size_t rest = cut_at_end_tags(row_html, "</td", "</th", take);
  if (rest < row_html.size()) take(row_html.substr(rest));
  return cells;
}

TableRows table_rows(std::string_view fragment) {
  TableRows rows;
  auto take = [&rows](std::string_view piece) { rows.push_back(row_cells(piece)); };
  size_t rest = cut_at_end_tags(fragment, "</tr", "</tr", take);
  if (rest < fragment.size()) take(fragment.substr(rest));
  return rows;
}

std::string_view strip_footnote_marker(std::string_view cell) {
  std::string_view s = text::trim(cell);
  for (;;) {
    std::string_view shorter = strip_one_marker(strip_trailing_marks(s));
    if (shorter.empty() || shorter == s) return s;
    s = shorter;
  }
}

std::optional<double> cell_amount(std::string_view cell) {
  std::string_view s = text::trim(cell);
  if (s.empty()) return std::nullopt;
  if (is_dash(s)) return 0.0;
  if (is_footnote_cell(s)) return std::nullopt;
  std::optional<std::string> cleaned = cleaned_amount(strip_footnote_marker(s));
  if (!cleaned || cleaned->empty()) return std::nullopt;
  return util::parse_decimal(*cleaned);
}

std::vector<double> numeric_cells(std::span<const std::string> cells) {
  std::vector<double> amounts;
  for (const std::string& cell : cells) {
    if (std::optional<double> amount = cell_amount(cell)) amounts.push_back(*amount);
  }
  return amounts;
}

std::vector<CompensationRow> parse_summary_compensation(std::string_view document) {
  std::string repaired;
  std::string_view doc = text::valid_utf8_view(document, &repaired);
  std::string lowered = text::ascii_lowercase(doc);
  size_t anchor = find_anchor(doc, lowered);
  if (anchor == std::string_view::npos) return {};

  size_t end = text_window_end(doc, anchor, kTableWindow);
  std::vector<CompensationRow> result;
  std::optional<NameAndTitle> remembered;
  for (const std::vector<std::string>& cells : table_rows(doc.substr(anchor, end - anchor))) {
    if (std::optional<CompensationRow> row = compensation_row(cells, &remembered)) {
      result.push_back(std::move(*row));
    }
  }
  return result;
}

}  // namespace sec::parsers
