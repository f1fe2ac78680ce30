#include "sec/parsers/summary_compensation.h"

#include <algorithm>
#include <array>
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
    if (!text::is_ascii_alnum(c)) return false;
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

// A cell's start tag sets how many columns and rows it covers; no cell spans
// more than this (HTML's own limit on colspan), nor is a table read wider.
constexpr size_t kMaxSpan = 1000;
constexpr size_t kMaxColumns = 4 * kMaxSpan;
// A column heading is read from its first bytes; the words that name an
// amount stand there.
constexpr size_t kMaxHeadingBytes = 240;

// One cell of a row: its piece of the row's HTML, its text, the columns and
// rows its start tag spans, and the first column it covers once placed.
struct RowCell {
  std::string_view html;
  std::string text;
  size_t column_span = 1;
  size_t row_span = 1;
  size_t column = 0;
};

// Whether the tag whose '<' stands at `lt` of `html` begins with `start`
// (lower-case, "<td"; any case in `html`) and no further letter or digit.
bool is_tag_start(std::string_view html, size_t lt, std::string_view start) {
  if (!starts_with_folded(html, lt, start)) return false;
  size_t end = lt + start.size();
  return end == html.size() || !text::is_ascii_alnum(html[end]);
}

// What follows the name of the first "td" or "th" start tag in `html`, up to
// its '>'; empty without one.
std::string_view cell_start_attributes(std::string_view html) {
  for (size_t lt = html.find('<'); lt != std::string_view::npos; lt = html.find('<', lt + 1)) {
    if (!is_tag_start(html, lt, "<td") && !is_tag_start(html, lt, "<th")) continue;
    size_t gt = html.find('>', lt);
    return html.substr(lt + 3, gt == std::string_view::npos ? std::string_view::npos : gt - lt - 3);
  }
  return {};
}

// The whole number that the attribute `name` (lower-case) of `attributes`
// gives, from 1 to kMaxSpan; 1 when it is missing, 0 or no number.
size_t span_attribute(std::string_view attributes, std::string_view name) {
  for (size_t at = 0; at + name.size() <= attributes.size(); ++at) {
    if (!starts_with_folded(attributes, at, name)) continue;
    size_t pos = at + name.size();
    while (pos < attributes.size() && attributes[pos] == ' ') ++pos;
    if (pos == attributes.size() || attributes[pos] != '=') continue;
    ++pos;
    while (pos < attributes.size() && (attributes[pos] == ' ' || attributes[pos] == '"' ||
                                       attributes[pos] == '\'')) {
      ++pos;
    }
    size_t value = 0;
    for (; pos < attributes.size() && text::is_ascii_digit(attributes[pos]); ++pos) {
      value = std::min(value * 10 + (attributes[pos] - '0'), kMaxSpan);
    }
    return std::max<size_t>(value, 1);
  }
  return 1;
}

RowCell read_cell(std::string_view piece) {
  RowCell cell{piece, cell_text(piece)};
  std::string_view attributes = cell_start_attributes(piece);
  cell.column_span = span_attribute(attributes, "colspan");
  cell.row_span = span_attribute(attributes, "rowspan");
  return cell;
}

// The cells of one row, empty ones included, cut at each "</td" and "</th";
// text after the last cell end is a cell when it is not empty.
std::vector<RowCell> read_cells(std::string_view row_html) {
  std::vector<RowCell> cells;
  auto take = [&cells](std::string_view piece) { cells.push_back(read_cell(piece)); };
  size_t rest = cut_at_end_tags(row_html, "</td", "</th", take);
  if (rest < row_html.size()) {
    RowCell last = read_cell(row_html.substr(rest));
    if (!last.text.empty()) cells.push_back(std::move(last));
  }
  return cells;
}

// Hands each row of `fragment` (cut at each "</tr") to `take`, the text
// before the first row end and a non-empty remainder included.
template <typename Take>
void for_each_row(std::string_view fragment, Take take) {
  size_t rest = cut_at_end_tags(fragment, "</tr", "</tr", take);
  if (rest < fragment.size()) take(fragment.substr(rest));
}

// The columns of one table: which a cell from a row above still covers
// (rowspan), and the headings that the rows above its figures give them.
class TableGrid {
 public:
  // Sets the first column of each of a row's cells, past the columns that
  // cells of rows above still cover.
  void place(std::vector<RowCell>& cells) {
    size_t column = 0;
    for (RowCell& cell : cells) {
      while (column < rows_covered_.size() && rows_covered_[column] > 0) ++column;
      size_t end = std::min(column + cell.column_span, kMaxColumns);
      cell.column = std::min(column, end);
      if (rows_covered_.size() < end) rows_covered_.resize(end, 0);
      for (size_t c = cell.column; c < end; ++c) rows_covered_[c] = cell.row_span;
      column = end;
    }
    for (size_t& rows : rows_covered_) rows -= rows > 0 ? 1 : 0;
  }

  // Adds the texts of a heading row's placed cells to the headings of the
  // columns they cover, each heading kept to its first kMaxHeadingBytes.
  void add_headings(const std::vector<RowCell>& cells) {
    for (const RowCell& cell : cells) {
      if (cell.text.empty()) continue;
      size_t end = std::min(cell.column + cell.column_span, kMaxColumns);
      if (headings_.size() < end) headings_.resize(end);
      for (size_t c = cell.column; c < end; ++c) {
        std::string& heading = headings_[c];
        if (heading.size() + 1 >= kMaxHeadingBytes) continue;
        if (!heading.empty()) heading.push_back(' ');
        heading.append(text::byte_window(cell.text, 0, kMaxHeadingBytes - heading.size()));
      }
    }
  }

  // The number of headed columns from `column` on, a run of columns under
  // one heading counted once.
  size_t headed_columns_from(size_t column) const {
    size_t count = 0;
    for (size_t c = column; c < headings_.size(); ++c) {
      if (!headings_[c].empty() && (c == column || headings_[c] != headings_[c - 1])) ++count;
    }
    return count;
  }

  // The heading of the first of the columns a cell covers that has one.
  std::string_view heading(const RowCell& cell) const {
    size_t end = std::min(cell.column + cell.column_span, headings_.size());
    for (size_t c = cell.column; c < end; ++c) {
      if (!headings_[c].empty()) return headings_[c];
    }
    return {};
  }

 private:
  std::vector<size_t> rows_covered_;  // per column: rows a cell above still takes
  std::vector<std::string> headings_;
};

using AmountField = std::optional<double> CompensationRow::*;

// The amount fields in the order of the eight columns of the standard table.
constexpr std::array<AmountField, 8> kAmountFields = {
    &CompensationRow::salary,
    &CompensationRow::bonus,
    &CompensationRow::stock_awards,
    &CompensationRow::option_awards,
    &CompensationRow::non_equity_incentive,
    &CompensationRow::pension_change,
    &CompensationRow::other_compensation,
    &CompensationRow::total,
};

struct HeadingWords {
  std::string_view words;
  AmountField field;
};

// Words of a column heading and the amount they name, the more telling
// first: "Non-Equity Incentive Plan Compensation" and "Change in Pension
// Value and Nonqualified Deferred Compensation Earnings" are no other
// compensation, "Stock Option Awards" are options.
constexpr std::array<HeadingWords, 11> kHeadingWords = {{
    {"non-equity", &CompensationRow::non_equity_incentive},
    {"non equity", &CompensationRow::non_equity_incentive},
    {"nonequity", &CompensationRow::non_equity_incentive},
    {"pension", &CompensationRow::pension_change},
    {"nonqualified deferred", &CompensationRow::pension_change},
    {"option", &CompensationRow::option_awards},
    {"stock", &CompensationRow::stock_awards},
    {"all other", &CompensationRow::other_compensation},
    {"bonus", &CompensationRow::bonus},
    {"salary", &CompensationRow::salary},
    {"total", &CompensationRow::total},
}};

// The amount that a column heading names; none for a heading that names
// none of the eight ("Year", an empty heading).
std::optional<AmountField> heading_field(std::string_view heading) {
  std::string lowered = text::ascii_lowercase(heading);
  if (lowered.starts_with("total")) return &CompensationRow::total;
  for (const HeadingWords& h : kHeadingWords) {
    if (lowered.find(h.words) != std::string::npos) return h.field;
  }
  return std::nullopt;
}

// An amount of a row with the cell it stands in.
struct CellAmount {
  double value = 0;
  const RowCell* cell = nullptr;
};

// Fills the fields of `row` that the headings above its amounts name, each
// with the first amount under it; an amount under any other heading is left
// out. False, with `row` untouched, when no amount stands under a heading
// that names a field.
bool assign_by_headings(std::span<const CellAmount> amounts, const TableGrid& grid,
                        CompensationRow* row) {
  CompensationRow filled;
  bool any = false;
  for (const CellAmount& amount : amounts) {
    std::optional<AmountField> field = heading_field(grid.heading(*amount.cell));
    if (!field || filled.**field) continue;
    filled.**field = amount.value;
    any = true;
  }
  if (!any) return false;
  for (AmountField field : kAmountFields) row->*field = filled.*field;
  return true;
}

// The amount columns of the row's table: the headed columns right of the
// year cell when every amount stands under a heading, else as many as the
// row has amounts.
size_t amount_columns(std::span<const CellAmount> amounts, const TableGrid& grid,
                      const RowCell& year) {
  for (const CellAmount& amount : amounts) {
    if (grid.heading(*amount.cell).empty()) return amounts.size();
  }
  return grid.headed_columns_from(year.column + year.column_span);
}

// A table of eight amount columns fills the eight fields in order; in other
// tables each amount goes to the field its column's heading names, or, when
// no heading names one, the first is the salary and the last the total.
void assign_amounts(std::span<const CellAmount> amounts, const TableGrid& grid,
                    const RowCell& year, CompensationRow* row) {
  if (amounts.size() == kAmountFields.size() &&
      amount_columns(amounts, grid, year) == kAmountFields.size()) {
    for (size_t i = 0; i < amounts.size(); ++i) row->*kAmountFields[i] = amounts[i].value;
    return;
  }
  if (assign_by_headings(amounts, grid, row)) return;
  row->salary = amounts.front().value;
  row->total = amounts.back().value;
}

// Where the first line of a cell ends: at the first block tag (a line break,
// a paragraph, a division) after some text; the cell's end without one.
size_t first_line_end(std::string_view html) {
  bool text_seen = false;
  size_t pos = 0;
  while (pos < html.size()) {
    size_t lt = html.find('<', pos);
    std::string_view run = html.substr(pos, lt == std::string_view::npos ? lt : lt - pos);
    text_seen = text_seen || !cell_text(run).empty();
    if (lt == std::string_view::npos) break;
    size_t gt = html.find('>', lt);
    if (gt == std::string_view::npos) break;
    if (text_seen && is_block_tag(html.substr(lt + 1, gt - lt - 1))) return lt;
    pos = gt + 1;
  }
  return html.size();
}

// The text of an HTML fragment as a returned value: tags dropped, character
// references decoded, white space collapsed.
std::string fragment_value(std::string_view html) {
  return decode_text_value(collapsed_text(html, {}));
}

struct NameAndTitle {
  std::string name;
  std::string title;
};

// The officer a name cell names: the first line of the cell (up to its first
// line break or block tag) up to its first ',' is the name, without footnote
// marks, and the rest of the cell the title. None when that first line does
// not read as a name.
std::optional<NameAndTitle> name_and_title(const RowCell& cell) {
  size_t cut = first_line_end(cell.html);
  // The rule on words, letters and digits reads the line decoded: the digits
  // of "&#8217;" in "O&#8217;Brien" are none of the name's.
  std::string first = fragment_value(cell.html.substr(0, cut));
  if (!is_name_cell(first)) return std::nullopt;
  size_t comma = first.find(',');
  std::string_view name = without_footnote_marks(std::string_view(first).substr(0, comma));
  if (name.empty()) return std::nullopt;
  std::string title;
  if (comma != std::string::npos) title = text::trim(std::string_view(first).substr(comma + 1));
  std::string rest = fragment_value(cell.html.substr(cut));
  if (!title.empty() && !rest.empty()) title.push_back(' ');
  title += rest;
  return NameAndTitle{std::string(name), std::move(title)};
}

// Whether any of `cells` holds words (4 or more ASCII letters), as a name cell
// that the name rule rejects does; footnote marks and currency signs do not.
bool names_someone(std::span<const RowCell* const> cells) {
  for (const RowCell* cell : cells) {
    size_t letters = 0;
    for (char c : cell->text) letters += text::is_ascii_letter(c) ? 1 : 0;
    if (letters >= 4) return true;
  }
  return false;
}

size_t year_cell(std::span<const RowCell* const> cells) {
  size_t year = 0;
  while (year < cells.size() && !is_year_cell(cells[year]->text)) ++year;
  return year;
}

// A compensation row from a table row's cells with text, carrying the last
// name seen forward to rows that leave the name cell empty; none when the
// row does not qualify.
std::optional<CompensationRow> compensation_row(std::span<const RowCell* const> cells,
                                                const TableGrid& grid,
                                                std::optional<NameAndTitle>* remembered) {
  if (cells.size() < 3) return std::nullopt;
  size_t year = year_cell(cells);
  if (year == cells.size()) return std::nullopt;

  std::optional<NameAndTitle> named;
  for (size_t i = 0; i < year && !named; ++i) named = name_and_title(*cells[i]);

  std::vector<CellAmount> amounts;
  for (const RowCell* cell : cells.subspan(year + 1)) {
    if (std::optional<double> amount = cell_amount(cell->text)) amounts.push_back({*amount, cell});
  }
  if (amounts.empty()) return std::nullopt;
  if (named) {
    *remembered = std::move(named);
  } else if (names_someone(cells.first(year))) {
    // The row names an officer in a form the name rule cannot read; the
    // remembered officer is someone else, so neither row keeps it.
    remembered->reset();
    return std::nullopt;
  }
  if (!*remembered) return std::nullopt;

  CompensationRow row;
  assign_amounts(amounts, grid, *cells[year], &row);
  row.person_name = (*remembered)->name;
  row.position_title = (*remembered)->title;
  row.fiscal_year = std::string(text::trim(cells[year]->text));
  return row;
}

// Reads the rows of the window after the anchor: each table's rows above its
// first row of figures give the column headings, the rows with a year cell
// give compensation rows.
class CompensationReader {
 public:
  void read_row(std::string_view row_html) {
    size_t table = last_table_start(row_html);
    if (table != std::string_view::npos) {
      // A new table: its own columns and headings, none of the text before it.
      grid_ = TableGrid();
      headings_open_ = true;
      row_html.remove_prefix(table);
    }
    std::vector<RowCell> cells = read_cells(row_html);
    grid_.place(cells);
    std::vector<const RowCell*> filled;
    for (const RowCell& cell : cells) {
      if (!cell.text.empty()) filled.push_back(&cell);
    }
    if (headings_open_ && year_cell(filled) == filled.size()) {
      grid_.add_headings(cells);
      return;
    }
    headings_open_ = false;
    if (std::optional<CompensationRow> row = compensation_row(filled, grid_, &remembered_)) {
      rows_.push_back(std::move(*row));
    }
  }

  std::vector<CompensationRow> take() { return std::move(rows_); }

 private:
  static size_t last_table_start(std::string_view html) {
    size_t found = std::string_view::npos;
    for (size_t lt = html.find('<'); lt != std::string_view::npos; lt = html.find('<', lt + 1)) {
      if (is_tag_start(html, lt, "<table")) found = lt;
    }
    return found;
  }

  TableGrid grid_;
  bool headings_open_ = true;
  std::optional<NameAndTitle> remembered_;
  std::vector<CompensationRow> rows_;
};

}  // namespace

std::string cell_text(std::string_view fragment) {
  return collapsed_text(fragment, kCellEntities);
}

std::vector<std::string> row_cells(std::string_view row_html) {
  std::vector<std::string> texts;
  for (RowCell& cell : read_cells(row_html)) {
    if (!cell.text.empty()) texts.push_back(std::move(cell.text));
  }
  return texts;
}

TableRows table_rows(std::string_view fragment) {
  TableRows rows;
  for_each_row(fragment, [&rows](std::string_view piece) { rows.push_back(row_cells(piece)); });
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

std::string_view without_footnote_marks(std::string_view name) {
  for (;;) {
    name = text::trim(name);
    std::string_view before = name;
    if (name.ends_with('*')) {
      name.remove_suffix(1);
    } else if (name.ends_with(kDagger) || name.ends_with(kDoubleDagger)) {
      name.remove_suffix(kDagger.size());
    } else if (name.ends_with(')')) {
      size_t open = name.rfind('(');
      std::string_view inside =
          open == std::string_view::npos ? "" : name.substr(open + 1, name.size() - open - 2);
      if (open > 0 && inside.size() <= 2 && all_ascii_alnum(inside)) name = name.substr(0, open);
    } else {
      size_t space = name.find_last_of(' ');
      std::string_view token = name.substr(space + 1);
      bool figure = token.size() <= 2 && std::ranges::all_of(token, text::is_ascii_digit);
      if (space != std::string_view::npos && figure) name = name.substr(0, space);
    }
    if (name == before) return name;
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
  CompensationReader reader;
  for_each_row(doc.substr(anchor, end - anchor),
               [&reader](std::string_view row_html) { reader.read_row(row_html); });
  return reader.take();
}

}  // namespace sec::parsers
