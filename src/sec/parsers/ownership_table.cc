#include "sec/parsers/ownership_table.h"
#include "sec/parsers/text_value.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <unordered_set>

#include <fmt/format.h>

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

constexpr std::array<std::string_view, 4> kHeadings = {
    "security ownership of certain beneficial owners",
    "beneficial ownership of common stock",
    "principal stockholders",
    "security ownership of management",
};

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

constexpr std::array<std::string_view, 12> kProsePhrases = {
    "based solely", "respect to",         "the table",   "number of shares",
    "beneficially owned", "common stock", "schedule 13", "footnote",
    "following table", "as of december",  "pursuant to", "shares of",
};

// Tag starts that end a line, and those that mark a page break.
constexpr std::array<std::string_view, 11> kLineBreakTags = {
    "/tr", "/TR", "/p", "/P", "br", "BR", "/div", "/DIV", "/h1", "/h2", "/h3",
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

// What a tag that begins with `after_lt` leaves in the text.
std::string_view tag_replacement(std::string_view after_lt) {
  if (starts_with_any(after_lt, kLineBreakTags)) return "\n";
  if (starts_with_any(after_lt, kPageBreakTags)) return "\n<<PAGE>>\n";
  return " ";
}

// The document as text that keeps the table's row structure: row, paragraph
// and line-break tags end a line, horizontal rules mark a page break, other
// tags become a space, five entities are decoded.
std::string line_text(std::string_view doc) {
  std::string out;
  out.reserve(doc.size());
  size_t pos = 0;
  while (pos < doc.size()) {
    size_t end = pos;
    while (end < doc.size() && doc[end] != '<' && doc[end] != '&') ++end;
    out.append(doc.substr(pos, end - pos));
    if (end == doc.size()) break;
    pos = end;
    if (doc[pos] == '<') {
      size_t gt = doc.find('>', pos + 1);
      if (gt == std::string_view::npos) break;
      out.append(tag_replacement(doc.substr(pos + 1)));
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
    out.push_back(hit != nullptr ? hit->replacement : '&');
    pos += hit != nullptr ? hit->text.size() : 1;
  }
  return out;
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

struct NumberCells {
  size_t share_token = 0;
  uint64_t shares = 0;
  std::optional<double> percent;
};

// Reads the number cells of a line from its last token leftwards: the first
// '%' token is the percent, the first token reading at least 1000 as a whole
// number is the share count. None without a share count.
std::optional<NumberCells> number_cells(const std::vector<std::string_view>& tokens) {
  NumberCells cells;
  bool percent_taken = false;
  for (size_t k = tokens.size(); k-- > 0;) {
    std::optional<std::string> figure = cleaned_figure(tokens[k]);
    if (!figure || figure->empty()) continue;
    if (!percent_taken && tokens[k].find('%') != std::string_view::npos) {
      if (std::optional<double> percent = util::parse_decimal(*figure)) {
        cells.percent = percent;
        percent_taken = true;
      }
      continue;
    }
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

bool is_holder_name(std::string_view name) {
  if (name.size() < 3) return false;
  if (!has_ascii_lower(name) && text::split_white_space(name).size() < 3) return false;
  return !is_prose_line(name);
}

// The index of the first line holding a heading phrase. No phrase spans a
// line feed, so that line holds the earliest phrase of the whole text.
std::optional<size_t> heading_index(std::string_view text) {
  std::string lowered = text::ascii_lowercase(text);
  size_t first = std::string::npos;
  for (std::string_view heading : kHeadings) first = std::min(first, lowered.find(heading));
  if (first == std::string::npos) return std::nullopt;
  return static_cast<size_t>(std::count(text.begin(), text.begin() + first, '\n'));
}

uint64_t add_page(uint64_t page) {
  return page == std::numeric_limits<uint64_t>::max() ? page : page + 1;
}

}  // namespace

std::vector<OwnershipRow> parse_ownership_table(std::string_view document) {
  std::string repaired;
  std::string text = line_text(text::valid_utf8_view(document, &repaired));
  std::optional<size_t> heading = heading_index(text);
  if (!heading) return {};
  std::vector<std::string_view> lines = split_lines(text);

  uint64_t page = 1;
  for (size_t i = 0; i < *heading; ++i) {
    if (lines[i].find(kPageMarker) != std::string_view::npos) page = add_page(page);
  }

  std::vector<OwnershipRow> rows;
  std::unordered_set<std::string> seen;
  size_t last = std::min(lines.size() - 1, *heading + kMaxLinesAfterHeading);
  for (size_t i = *heading + 1; i <= last; ++i) {
    std::string_view line = text::trim(lines[i]);
    if (line.empty()) continue;
    if (is_stop_line(line)) break;
    if (line.find(kPageMarker) != std::string_view::npos) {
      page = add_page(page);
      continue;
    }
    std::vector<std::string_view> tokens = text::split_white_space(line);
    if (tokens.size() < 2) continue;
    std::optional<NumberCells> cells = number_cells(tokens);
    if (!cells || cells->share_token == 0) continue;
    std::string name = join_tokens(tokens, cells->share_token);
    if (!is_holder_name(name)) continue;
    if (!seen.insert(fmt::format("{}|{}", name, cells->shares)).second) continue;
    OwnershipRow row;
    row.shares = cells->shares;
    row.percent_of_class = cells->percent;
    row.holder_class = classify_holder(name);
    row.holder_name = decode_text_value(name);
    row.page = page;
    row.line = i - *heading;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string classify_holder(std::string_view name) {
  if (contains_any(text::ascii_lowercase(name), kGroupPhrases)) return "group_total";
  if (contains_any(name, kFirmWords)) return "5pct_holder";
  return "director_officer";
}

bool is_prose_line(std::string_view name) {
  if (name.size() > 70) return true;
  if (contains_any(text::ascii_lowercase(name), kProsePhrases)) return true;
  size_t comma = name.rfind(',');
  if (comma == std::string_view::npos) return false;
  std::string_view tail = text::trim(name.substr(comma + 1));
  return tail.size() == 2 && tail[0] >= 'A' && tail[0] <= 'Z' && tail[1] >= 'A' && tail[1] <= 'Z';
}

}  // namespace sec::parsers
