#include "sec/parsers/ownership_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <span>
#include <unordered_set>

#include <fmt/format.h>

#include "sec/parsers/contents_entry.h"
#include "sec/parsers/html_source.h"
#include "sec/parsers/summary_compensation.h"
#include "sec/parsers/text_value.h"
#include "text/ascii_case.h"
#include "text/char_class.h"
#include "text/utf8.h"
#include "text/white_space.h"
#include "util/decimal.h"

namespace sec::parsers {

namespace {

constexpr std::string_view kPageMarker = "<<PAGE>>";
constexpr size_t kMaxLinesAfterHeading = 500;
constexpr size_t kStopLineBytes = 120;
constexpr size_t kStopLineMaxDigits = 5;
constexpr uint64_t kMinShares = 1000;
constexpr size_t kMinNameBytes = 3;

// Headings that name the table whatever the line around them ("Security
// Ownership of Certain Beneficial Owners and Management" among them).
constexpr std::array<std::string_view, 3> kHeadings = {
    "security ownership",
    "beneficial ownership of common stock",
    "principal stockholders",
};

// A heading set in capitals or title case may name the table in words of its
// own ("Beneficial Stock Ownership of Directors, Executive Officers and ..."):
// a word that begins with "beneficial" beside one that begins with "own".
constexpr std::string_view kBeneficialWord = "beneficial";
constexpr std::string_view kOwnWord = "own";
// The heading of the Section 16(a) reporting section names beneficial
// ownership too, but heads no table of holders.
constexpr std::string_view kSection16 = "section 16";

constexpr std::array<std::string_view, 5> kStopWords = {
    "section", "item", "proposal", "executive compensation", "certain relationships",
};

constexpr std::array<std::string_view, 5> kGroupPhrases = {
    "all directors", "directors and executive", "all executive officers", "officers as a group",
    "named executives",
};

constexpr std::array<std::string_view, 18> kFirmWords = {
    "LLC",     "L.L.C.",  "Inc",        "Inc.",      "Corp",  "Corp.",
    "L.P.",    " LP",     "Capital",    "Asset",     "Holdings", "Management",
    "Investors", "Trust", "Partners",   "Group",     "Fund",  "Advisors",
};

constexpr std::string_view kFirmClass = "5pct_holder";

// Words of an address line that begins with a street number
// ("1180 Peachtree Street NE, Suite 2300").
constexpr std::array<std::string_view, 12> kStreetWords = {
    "Street", "Avenue", "Suite", "Floor", "Road", "Boulevard",
    "Blvd",   "Drive",  "Lane",  "Plaza", "Parkway", "Box",
};

constexpr std::array<std::string_view, 12> kProsePhrases = {
    "based solely", "respect to",         "the table",   "number of shares",
    "beneficially owned", "common stock", "schedule 13", "footnote",
    "following table", "as of december",  "pursuant to", "shares of",
};

// Tag starts that end a row, those that end a line, and those that mark a
// page break.
constexpr std::array<std::string_view, 2> kRowEndTags = {"/tr", "/TR"};
constexpr std::array<std::string_view, 9> kLineBreakTags = {
    "/p", "/P", "br", "BR", "/div", "/DIV", "/h1", "/h2", "/h3",
};
constexpr std::array<std::string_view, 2> kPageBreakTags = {"hr", "HR"};

struct Entity {
  std::string_view text;
  char replacement;
};
constexpr std::array<Entity, 5> kEntities = {{
    {"&amp;", '&'}, {"&nbsp;", ' '}, {"&#160;", ' '}, {"&quot;", '"'}, {"&apos;", '\''},
}};

constexpr std::string_view kDagger = "\u2020";
constexpr std::string_view kDoubleDagger = "\u2021";

template <size_t N>
bool contains_any(std::string_view s, const std::array<std::string_view, N>& needles) {
  for (std::string_view needle : needles) {
    if (s.find(needle) != std::string_view::npos) return true;
  }
  return false;
}

template <size_t N>
bool starts_with_any(std::string_view s, const std::array<std::string_view, N>& prefixes) {
  for (std::string_view prefix : prefixes) {
    if (s.starts_with(prefix)) return true;
  }
  return false;
}

// Whether `after_lt` (what follows a '<') begins the tag `name`, written
// as `name` or `NAME` and ended by white space, '/' or '>'.
bool opens_tag(std::string_view after_lt, std::string_view lower, std::string_view upper) {
  if (!after_lt.starts_with(lower) && !after_lt.starts_with(upper)) return false;
  if (after_lt.size() == lower.size()) return true;
  char next = after_lt[lower.size()];
  return next == '>' || next == '/' || next == ' ' || (next >= '\t' && next <= '\r');
}

// Converts a document to lines, one per table row: inside a row (from its
// "<tr" to its "</tr") the line feeds that the source and the tags of its
// cells carry become spaces, so a row whose cells hold paragraphs or span
// source lines still reads as one line. Every replacement keeps the byte
// count it has outside a row, so a piece converts to the same length
// wherever it stands. The tables are noted as ranges of the text as they
// pass.
class LineText {
 public:
  explicit LineText(size_t capacity) { out_.reserve(capacity); }

  void append_text(std::string_view run, const SourceSpace& space) {
    size_t start = out_.size();
    space.append(run, &out_);
    if (!in_row_) return;
    for (size_t i = start; i < out_.size(); ++i) {
      if (out_[i] == '\n' || out_[i] == '\r') out_[i] = ' ';
    }
  }

  void append_char(char c) { out_.push_back(c); }

  // The replacement of the tag whose text after '<' begins `after_lt`.
  void append_tag(std::string_view after_lt) {
    if (opens_tag(after_lt, "tr", "TR")) {
      out_.push_back(in_row_ ? '\n' : ' ');  // an open row ends where the next begins
      in_row_ = true;
    } else if (starts_with_any(after_lt, kRowEndTags)) {
      out_.push_back('\n');
      in_row_ = false;
    } else if (opens_tag(after_lt, "table", "TABLE")) {
      open_tables_.push_back(out_.size());
      out_.push_back(in_row_ ? '\n' : ' ');
      in_row_ = false;
    } else if (opens_tag(after_lt, "/table", "/TABLE")) {
      out_.push_back(in_row_ ? '\n' : ' ');
      in_row_ = false;
      if (!open_tables_.empty()) {
        tables_.push_back({open_tables_.back(), out_.size()});
        open_tables_.pop_back();
      }
    } else if (starts_with_any(after_lt, kLineBreakTags)) {
      out_.push_back(in_row_ ? ' ' : '\n');
    } else if (starts_with_any(after_lt, kPageBreakTags)) {
      out_.append("\n<<PAGE>>\n");
    } else {
      out_.push_back(' ');
    }
  }

  std::string take() { return std::move(out_); }

  // The tables passed, each from its start tag to its end tag (or to the end
  // of the text), ordered by their start, so that a table comes before the
  // tables nested in it.
  std::vector<ByteRange> take_tables() {
    for (size_t begin : open_tables_) tables_.push_back({begin, out_.size()});
    open_tables_.clear();
    std::ranges::sort(tables_, {}, &ByteRange::begin);
    return std::move(tables_);
  }

 private:
  std::string out_;
  bool in_row_ = false;
  std::vector<size_t> open_tables_;  // where the tables not yet ended start
  std::vector<ByteRange> tables_;
};

// The document as text that keeps the table's row structure: each table row
// is one line, paragraph and line-break tags end a line outside rows,
// horizontal rules mark a page break, other tags become a space, five
// entities are decoded. `space` tells how the source white space reads (in
// HTML, folded outside pre elements, so that only tags end lines) and is
// moved past the tags read. With `tables`, the document's tables as ranges
// of the text go there (LineText::take_tables).
std::string line_text(std::string_view doc, SourceSpace& space,
                      std::vector<ByteRange>* tables = nullptr) {
  LineText out(doc.size());
  size_t pos = 0;
  while (pos < doc.size()) {
    size_t end = pos;
    while (end < doc.size() && doc[end] != '<' && doc[end] != '&') ++end;
    out.append_text(doc.substr(pos, end - pos), space);
    if (end == doc.size()) break;
    pos = end;
    if (doc[pos] == '<') {
      size_t gt = doc.find('>', pos + 1);
      if (gt == std::string_view::npos) break;
      space.see_tag(doc.substr(pos + 1, gt - pos - 1));
      out.append_tag(doc.substr(pos + 1));
      pos = gt + 1;
      continue;
    }
    std::string_view rest = doc.substr(pos);
    const Entity* hit = nullptr;
    for (const Entity& e : kEntities) {
      if (rest.starts_with(e.text)) {
        hit = &e;
        break;
      }
    }
    out.append_char(hit != nullptr ? hit->replacement : '&');
    pos += hit != nullptr ? hit->text.size() : 1;
  }
  if (tables != nullptr) *tables = out.take_tables();
  return out.take();
}

// The lines of `text`: cut at line feeds, without a carriage return before
// the feed, and without an empty line after a final feed.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t feed = text.find('\n', start);
    size_t end = feed == std::string_view::npos ? text.size() : feed;
    std::string_view line = text.substr(start, end - start);
    if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  return lines;
}

size_t ascii_digits(std::string_view s) {
  size_t n = 0;
  for (char c : s) n += text::is_ascii_digit(c) ? 1 : 0;
  return n;
}

bool has_ascii_lower(std::string_view s) {
  for (char c : s) {
    if (c >= 'a' && c <= 'z') return true;
  }
  return false;
}

// A line that closes the table: a short heading of the next section.
bool is_stop_line(std::string_view trimmed) {
  return trimmed.size() < kStopLineBytes &&
         contains_any(text::ascii_lowercase(trimmed), kStopWords) &&
         ascii_digits(trimmed) <= kStopLineMaxDigits;
}

// The figure of a number cell: digits and '.' kept, the signs and marks that
// surround figures dropped; none when the token holds anything else.
std::optional<std::string> cleaned_figure(std::string_view token) {
  std::string out;
  size_t pos = 0;
  while (pos < token.size()) {
    char c = token[pos];
    std::string_view rest = token.substr(pos);
    if (text::is_ascii_digit(c) || c == '.') {
      out.push_back(c);
    } else if (c == ' ' || c == '$' || c == '%' || c == '(' || c == ')' || c == '*' ||
               c == ',') {
      // dropped
    } else if (rest.starts_with(kDagger) || rest.starts_with(kDoubleDagger)) {
      pos += kDagger.size();
      continue;
    } else {
      return std::nullopt;
    }
    ++pos;
  }
  return out;
}

// The whole number that `figure` spells in ASCII digits, or none for a
// point, an empty figure or a value beyond 64 bits.
std::optional<uint64_t> whole_number(std::string_view figure) {
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(figure.data(), figure.data() + figure.size(), value);
  if (figure.empty() || ec != std::errc() || end != figure.data() + figure.size()) {
    return std::nullopt;
  }
  return value;
}

// Whether the figure token at `k` is an amount of money rather than a count:
// it holds a '$' ("$100,000") or follows a lone one ("$ 100,000").
bool is_dollar_amount(const std::vector<std::string_view>& tokens, size_t k) {
  return tokens[k].contains('$') || (k > 0 && tokens[k - 1].ends_with('$'));
}

struct NumberCells {
  size_t share_token = 0;
  uint64_t shares = 0;
  std::optional<double> percent;
};

// Reads the number cells of a line from its last token leftwards: the first
// '%' token is the percent, or the first figure before a '%' that stands in a
// cell of its own ("12.43 %"); the first token reading at least 1000 as a
// whole number is the share count. None without a share count, and none when
// a dollar amount stands where the share count would ("Over $100,000", a
// dollar range): such a line is no holder's row.
std::optional<NumberCells> number_cells(const std::vector<std::string_view>& tokens) {
  NumberCells cells;
  bool percent_taken = false;
  bool percent_sign = false;  // a lone '%' stands right of the tokens still to read
  for (size_t k = tokens.size(); k-- > 0;) {
    std::optional<std::string> figure = cleaned_figure(tokens[k]);
    if (!figure) continue;
    bool has_percent = tokens[k].find('%') != std::string_view::npos;
    if (figure->empty()) {
      percent_sign = percent_sign || has_percent;
      continue;
    }
    if (!percent_taken && (has_percent || percent_sign)) {
      if (std::optional<double> percent = util::parse_decimal(*figure)) {
        cells.percent = percent;
        percent_taken = true;
      }
      percent_sign = false;
      continue;
    }
    if (is_dollar_amount(tokens, k)) return std::nullopt;
    std::optional<uint64_t> shares = whole_number(*figure);
    if (shares && *shares >= kMinShares) {
      cells.share_token = k;
      cells.shares = *shares;
      return cells;
    }
  }
  return std::nullopt;
}

std::string join_tokens(const std::vector<std::string_view>& tokens, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) out.push_back(' ');
    out.append(tokens[i]);
  }
  return std::string(text::trim(out));
}

// A name in capitals of fewer than three words reads as a column heading,
// unless it names a firm ("FMR LLC").
bool is_holder_name(std::string_view name) {
  if (name.size() < kMinNameBytes) return false;
  if (!has_ascii_lower(name) && text::split_white_space(name).size() < 3 &&
      classify_holder(name) != kFirmClass) {
    return false;
  }
  return !is_prose_line(name);
}

// The name that a row returns: references decoded, without the footnote
// marks written after it ("John Q. Doe (3)" is "John Q. Doe").
std::string returned_name(std::string_view name) {
  std::string decoded = decode_text_value(name);
  return std::string(without_footnote_marks(decoded));
}

// Whether most of the words of `line` that begin with a letter begin with a
// capital: a heading in capitals or title case rather than prose.
bool is_title_case(std::string_view line) {
  size_t capitals = 0;
  size_t lower = 0;
  for (std::string_view word : text::split_white_space(line)) {
    if (word[0] >= 'A' && word[0] <= 'Z') ++capitals;
    if (word[0] >= 'a' && word[0] <= 'z') ++lower;
  }
  return capitals > lower;
}

// Whether some word (a run of ASCII letters) of `lowered` begins with `stem`.
bool has_word_starting(std::string_view lowered, std::string_view stem) {
  for (size_t at = lowered.find(stem); at != std::string_view::npos;
       at = lowered.find(stem, at + 1)) {
    if (at == 0 || !text::is_ascii_letter(lowered[at - 1])) return true;
  }
  return false;
}

// Whether `line` (with its lower-cased copy) heads the ownership table: it
// holds one of the headings, or is a heading in capitals or title case that
// speaks of beneficial ownership (and is not the Section 16(a) heading).
bool is_ownership_heading(std::string_view line, std::string_view lowered) {
  if (contains_any(lowered, kHeadings)) return true;
  return has_word_starting(lowered, kBeneficialWord) && has_word_starting(lowered, kOwnWord) &&
         !lowered.contains(kSection16) && is_title_case(line);
}

// Whether the line [begin, end) of `text`, lower-cased `lowered_line`, heads
// an ownership table and does not end as an entry of a table of contents
// (a page reference after nothing but leaders: "Security Ownership of
// Management ..... 45").
bool is_heading_line(std::string_view text, size_t begin, size_t end,
                     std::string_view lowered_line) {
  return is_ownership_heading(text.substr(begin, end - begin), lowered_line) &&
         !ends_as_contents_line(text, begin, end);
}

// Whether `at` lies inside one of `ranges` (ascending and disjoint).
bool inside_any(std::span<const ByteRange> ranges, size_t at) {
  auto after = std::ranges::upper_bound(ranges, at, {}, &ByteRange::end);
  return after != ranges.end() && after->begin <= at;
}

// The index of the first line that heads the ownership table and is no
// entry of a table of contents: neither inside one of `contents` nor ending
// as a contents line.
std::optional<size_t> heading_index(std::string_view text,
                                    const std::vector<std::string_view>& lines,
                                    std::span<const ByteRange> contents) {
  std::string lowered = text::ascii_lowercase(text);
  size_t next_range = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    size_t begin = static_cast<size_t>(lines[i].data() - text.data());
    size_t end = begin + lines[i].size();
    while (next_range < contents.size() && contents[next_range].end <= begin) ++next_range;
    if (next_range < contents.size() && contents[next_range].begin <= begin) continue;
    std::string_view lowered_line(lowered.data() + begin, lines[i].size());
    if (is_heading_line(text, begin, end, lowered_line)) return i;
  }
  return std::nullopt;
}

// Which lines of the line text may give rows. The first row read from a
// table fixes that table; the lines outside it give no rows, and once it has
// ended none do until a line heads a table again. Rows read outside any
// table fix nothing, as in a plain-text document. Lines are given in order.
class RowScope {
 public:
  // `tables` are the document's tables as ranges of the line text, ordered
  // by their start (LineText::take_tables).
  explicit RowScope(std::vector<ByteRange> tables) : tables_(std::move(tables)) {}

  // Whether the line [begin, end) may give a row; a line outside the fixed
  // table ends it.
  bool admits(size_t begin, size_t end) {
    if (table_ && (begin < table_->begin || end > table_->end)) {
      table_.reset();
      ended_ = true;
    }
    return !ended_;
  }

  // A heading was read after the table ended: its rows are read again.
  void reopen() { ended_ = false; }

  // A row was read from the line [begin, end): the innermost table that
  // holds the line, if any, becomes the fixed table.
  void row_read(size_t begin, size_t end) {
    if (table_) return;
    while (started_ < tables_.size() && tables_[started_].begin <= begin) ++started_;
    for (size_t k = started_; k-- > 0;) {
      if (tables_[k].end >= end) {
        table_ = tables_[k];
        return;
      }
    }
  }

 private:
  std::vector<ByteRange> tables_;
  size_t started_ = 0;  // the tables that start at or before the last row read
  std::optional<ByteRange> table_;
  bool ended_ = false;
};

// Whether `name` begins with the number of a footnote: "8.", "8)" or "(8)"
// with one to three digits, or a letter in parentheses ("(a)").
bool starts_with_footnote_number(std::string_view name) {
  std::string_view first = name.substr(0, name.find(' '));
  if (first.size() >= 3 && first.front() == '(' && first.back() == ')') {
    std::string_view inside = first.substr(1, first.size() - 2);
    if (inside.size() == 1 && text::is_ascii_letter(inside[0])) return true;
    first = inside;
  } else if (first.ends_with('.') || first.ends_with(')')) {
    first.remove_suffix(1);
  } else {
    return false;
  }
  return !first.empty() && first.size() <= 3 && std::ranges::all_of(first, text::is_ascii_digit);
}

// Whether `name` is an address line: a street number, then a street, suite
// or floor word.
bool is_street_address(std::string_view name) {
  if (name.empty() || !text::is_ascii_digit(name[0])) return false;
  for (std::string_view word : text::split_white_space(name)) {
    while (!word.empty() && (word.back() == ',' || word.back() == '.')) word.remove_suffix(1);
    if (std::ranges::find(kStreetWords, word) != kStreetWords.end()) return true;
  }
  return false;
}

uint64_t add_page(uint64_t page) {
  return page == std::numeric_limits<uint64_t>::max() ? page : page + 1;
}

// The rows of `doc` (valid UTF-8), whose tables of contents are `tables`.
std::vector<OwnershipRow> ownership_rows(std::string_view doc, std::span<const ByteRange> tables) {
  bool html = is_html_document(doc);
  SourceSpace space(html);
  std::vector<ByteRange> tables_in_text;
  std::string text = line_text(doc, space, &tables_in_text);
  std::vector<std::string_view> lines = split_lines(text);
  SourceSpace piece_space(html);
  std::vector<ByteRange> contents = converted_ranges(doc, tables, [&](std::string_view piece) {
    return line_text(piece, piece_space).size();
  });
  std::optional<size_t> heading = heading_index(text, lines, contents);
  if (!heading) return {};

  uint64_t page = 1;
  for (size_t i = 0; i < *heading; ++i) {
    if (lines[i].find(kPageMarker) != std::string_view::npos) page = add_page(page);
  }

  std::vector<OwnershipRow> rows;
  std::unordered_set<std::string> seen;
  RowScope scope(std::move(tables_in_text));
  size_t last = std::min(lines.size() - 1, *heading + kMaxLinesAfterHeading);
  for (size_t i = *heading + 1; i <= last; ++i) {
    std::string_view line = text::trim(lines[i]);
    if (line.empty()) continue;
    if (is_stop_line(line)) break;
    if (line.find(kPageMarker) != std::string_view::npos) {
      page = add_page(page);
      continue;
    }
    size_t begin = static_cast<size_t>(line.data() - text.data());
    size_t end = begin + line.size();
    if (!scope.admits(begin, end)) {
      if (!inside_any(contents, begin) &&
          is_heading_line(text, begin, end, text::ascii_lowercase(line))) {
        scope.reopen();
      }
      continue;
    }
    std::vector<std::string_view> tokens = text::split_white_space(line);
    if (tokens.size() < 2) continue;
    std::optional<NumberCells> cells = number_cells(tokens);
    if (!cells || cells->share_token == 0) continue;
    std::string name = join_tokens(tokens, cells->share_token);
    if (!is_holder_name(name)) continue;
    std::string value = returned_name(name);
    if (value.size() < kMinNameBytes) continue;
    if (!seen.insert(fmt::format("{}|{}", value, cells->shares)).second) continue;
    scope.row_read(begin, end);
    OwnershipRow row;
    row.shares = cells->shares;
    row.percent_of_class = cells->percent;
    row.holder_class = classify_holder(name);
    row.holder_name = std::move(value);
    row.page = page;
    row.line = i - *heading;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

std::vector<OwnershipRow> parse_ownership_table(std::string_view document) {
  std::string repaired;
  std::string_view doc = text::valid_utf8_view(document, &repaired);
  return ownership_rows(doc, contents_tables(doc));
}

std::vector<OwnershipRow> parse_ownership_table(std::string_view document,
                                                std::span<const ByteRange> tables) {
  std::string repaired;
  std::string_view doc = text::valid_utf8_view(document, &repaired);
  // A repair moves the bytes after it, and the tables with them.
  if (doc.data() != document.data()) return ownership_rows(doc, contents_tables(doc));
  return ownership_rows(doc, tables);
}

std::string classify_holder(std::string_view name) {
  if (contains_any(text::ascii_lowercase(name), kGroupPhrases)) return "group_total";
  if (contains_any(name, kFirmWords)) return std::string(kFirmClass);
  return "director_officer";
}

bool is_prose_line(std::string_view name) {
  if (name.size() > 70) return true;
  if (contains_any(text::ascii_lowercase(name), kProsePhrases)) return true;
  if (starts_with_footnote_number(name) || is_street_address(name)) return true;
  size_t comma = name.rfind(',');
  if (comma == std::string_view::npos) return false;
  std::string_view tail = text::trim(name.substr(comma + 1));
  return tail.size() == 2 && tail[0] >= 'A' && tail[0] <= 'Z' && tail[1] >= 'A' && tail[1] <= 'Z';
}

}  // namespace sec::parsers
