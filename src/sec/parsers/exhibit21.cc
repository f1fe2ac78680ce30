#include "sec/parsers/exhibit21.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "sec/parsers/text.h"
#include "sec/parsers/text_value.h"
#include "text/ascii_case.h"
#include "text/char_class.h"
#include "text/find.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace sec::parsers {

namespace {

constexpr size_t kMinLineBytes = 3;
constexpr size_t kMaxLineBytes = 300;
constexpr size_t kTagBufferBytes = 10;
constexpr size_t kMaxNameWords = 12;

constexpr std::array<std::string_view, 9> kHeadingNeedles = {
    "list of subsidiaries", "subsidiaries of", "exhibit", "table of contents",
    "name of subsidiary", "name and jurisdiction", "jurisdiction of", "page", "as of",
};

// For each byte, the heading needles that start with it, one bit per needle.
constexpr std::array<uint16_t, 256> kHeadingNeedlesByFirstByte = [] {
  std::array<uint16_t, 256> needles{};
  for (size_t i = 0; i < kHeadingNeedles.size(); ++i) {
    needles[static_cast<unsigned char>(kHeadingNeedles[i][0])] |= static_cast<uint16_t>(1u << i);
  }
  return needles;
}();

constexpr std::array<std::string_view, 112> kJurisdictions = {
    "Alabama", "Alaska", "Arizona", "Arkansas", "California", "Colorado", "Connecticut", "Delaware",
    "Florida", "Georgia", "Hawaii", "Idaho", "Illinois", "Indiana", "Iowa", "Kansas", "Kentucky",
    "Louisiana", "Maine", "Maryland", "Massachusetts", "Michigan", "Minnesota", "Mississippi",
    "Missouri", "Montana", "Nebraska", "Nevada", "New Hampshire", "New Jersey", "New Mexico",
    "New York", "North Carolina", "North Dakota", "Ohio", "Oklahoma", "Oregon", "Pennsylvania",
    "Rhode Island", "South Carolina", "South Dakota", "Tennessee", "Texas", "Utah", "Vermont",
    "Virginia", "Washington", "West Virginia", "Wisconsin", "Wyoming", "District of Columbia",
    "Puerto Rico", "Ireland", "Netherlands", "Luxembourg", "Bermuda", "Cayman Islands",
    "British Virgin Islands", "Singapore", "Hong Kong", "United Kingdom", "England",
    "England and Wales", "Scotland", "Canada", "Germany", "France", "Switzerland", "Japan", "China",
    "Australia", "Mexico", "Brazil", "India", "Spain", "Italy", "Israel", "Belgium", "Austria",
    "Sweden", "Norway", "Denmark", "Finland", "Poland", "Portugal", "Greece", "Turkey",
    "South Korea", "Korea", "Taiwan", "Malaysia", "Indonesia", "Thailand", "Philippines", "Vietnam",
    "New Zealand", "South Africa", "Argentina", "Chile", "Colombia", "United Arab Emirates",
    "Saudi Arabia", "Czech Republic", "Hungary", "Romania", "Mauritius", "Jersey", "Guernsey",
    "Gibraltar", "Barbados", "Panama", "Costa Rica",
};

constexpr std::array<std::string_view, 26> kCompanySuffixes = {
    "LP",   "CO",   "AG",   "SA",   "BV",   "NV",   "KG",    "OY",      "AB",
    "AS",   "LLC",  "INC",  "LTD",  "LLP",  "PTY",  "PLC",   "SRL",     "SPA",
    "ULC",  "CORP", "GMBH", "SARL", "LIMITED", "COMPANY", "CORPORATION", "INCORPORATED",
};

constexpr std::array<std::string_view, 7> kLineTags = {"p", "div", "tr", "td", "th", "br", "li"};

struct Entity {
  std::string_view text;
  std::string_view replacement;
};
constexpr std::array<Entity, 5> kEntities = {{
    {"&nbsp;", " "}, {"&#160;", " "}, {"&#xa0;", " "}, {"&#xA0;", " "}, {"&amp;", "&"},
}};

bool is_ascii_alnum(char c) { return text::is_ascii_letter(c) || text::is_ascii_digit(c); }

bool is_ascii_upper(char c) { return static_cast<unsigned char>(c - 'A') < 26; }

bool is_ascii_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Elements whose content is no text of the document: the head with its title,
// scripts and styles.
constexpr std::array<std::string_view, 4> kHiddenElements = {"head", "title", "script", "style"};
constexpr size_t kShortestHiddenElement = 4;  // "head", and "body" ends them
constexpr size_t kLongestHiddenElement = 6;   // "script"

// What a tag does to the text around it.
enum class Break { Space, Line, Cell, RowStart, RowEnd, Table };

struct Tag {
  std::string_view name;
  bool closing = false;
};

// The name of the tag whose first bytes (lower-cased) are `buffer`.
Tag read_tag(std::string_view buffer) {
  size_t slashes = 0;
  while (slashes < buffer.size() && buffer[slashes] == '/') ++slashes;
  std::string_view name = buffer.substr(slashes);
  size_t end = 0;
  while (end < name.size() && name[end] != '/' && name[end] != ' ' &&
         (name[end] < '\t' || name[end] > '\r')) {
    ++end;
  }
  return {name.substr(0, end), slashes > 0};
}

// Whether a tag name starting with `c` may be one that breaks the text:
// tr, table, td, th or a line tag.
bool may_break(char c) {
  return c == 't' || std::any_of(kLineTags.begin(), kLineTags.end(),
                                 [c](std::string_view t) { return t[0] == c; });
}

Break break_of_tag(Tag tag) {
  std::string_view name = tag.name;
  if (name.empty() || !may_break(name[0])) return Break::Space;
  if (name == "tr") return tag.closing ? Break::RowEnd : Break::RowStart;
  if (name == "table") return Break::Table;
  if (name == "td" || name == "th") return Break::Cell;
  if (std::find(kLineTags.begin(), kLineTags.end(), name) != kLineTags.end()) return Break::Line;
  return Break::Space;
}

// The first bytes of a tag, enough to name it.
using TagBuffer = std::array<char, kTagBufferBytes + 3>;

// The first bytes of a tag that name it, kept in `buffer`: lower-cased, whole
// characters added while fewer than 10 bytes are kept.
std::string_view tag_buffer(std::string_view tag, TagBuffer* buffer) {
  size_t length = std::min(tag.size(), kTagBufferBytes);
  size_t limit = std::min(tag.size(), buffer->size());  // completes the last character
  while (length < limit && is_continuation(tag[length])) ++length;
  for (size_t i = 0; i < length; ++i) (*buffer)[i] = ascii_lower(tag[i]);
  return std::string_view(buffer->data(), length);
}

// Sets *out to `s` with the five entities decoded. One pass gives what
// replacing each entity everywhere in turn gives: every entity starts with the
// only '&' it holds, and "&amp;", the one that yields a '&', is replaced last.
void decode_entities(std::string_view s, std::string* out) {
  size_t amp = s.find('&');
  out->assign(s.substr(0, amp));
  if (amp == std::string_view::npos) return;
  std::string_view rest = s.substr(amp);
  while (!rest.empty()) {
    const Entity* hit = nullptr;
    for (const Entity& e : kEntities) {
      if (rest.starts_with(e.text)) {
        hit = &e;
        break;
      }
    }
    size_t skip = hit != nullptr ? hit->text.size() : 1;
    out->append(hit != nullptr ? hit->replacement : rest.substr(0, 1));
    rest.remove_prefix(skip);
    size_t next = rest.find('&');
    out->append(rest.substr(0, next));
    rest.remove_prefix(next == std::string_view::npos ? rest.size() : next);
  }
}

// `s` without the ASCII white space at either end.
std::string_view trim_ascii_white_space(std::string_view s) {
  while (!s.empty() && is_ascii_white_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ascii_white_space(s.back())) s.remove_suffix(1);
  return s;
}

// `s` without the Unicode white space at either end; the ASCII white space,
// by far the most common, is stripped without decoding.
std::string_view trim_white_space(std::string_view s) {
  return text::trim(trim_ascii_white_space(s));
}

// Sets *out to a cell's text with each run of white space that holds a line
// break read as one space: inside a cell, source line breaks are only layout.
void join_cell_lines(std::string_view cell, std::string* out) {
  out->clear();
  size_t pos = 0;
  while (pos < cell.size()) {
    size_t run = pos;
    bool breaks = false;
    while (run < cell.size()) {
      size_t length = 1;
      unsigned char c = static_cast<unsigned char>(cell[run]);
      bool white = c < 0x80 ? is_ascii_white_space(static_cast<char>(c))
                            : text::is_white_space(text::decode_utf8(cell, run, &length));
      if (!white) break;
      breaks = breaks || c == '\n' || c == '\r';
      run += length;
    }
    if (run > pos) {
      out->append(breaks ? std::string_view(" ") : cell.substr(pos, run - pos));
      pos = run;
      continue;
    }
    size_t word = pos + 1;
    while (word < cell.size() && static_cast<unsigned char>(cell[word]) > ' ') ++word;
    out->append(cell.substr(pos, word - pos));
    pos = word;
  }
}

// Whether a heading needle starts at `at` in `lowered` and ends a word there.
bool heading_needle_at(std::string_view lowered, size_t at) {
  const char* text = lowered.data();
  for (uint16_t m = kHeadingNeedlesByFirstByte[static_cast<unsigned char>(text[at])]; m != 0;
       m &= m - 1) {
    std::string_view needle = kHeadingNeedles[std::countr_zero(m)];
    size_t end = at + needle.size();
    if (end > lowered.size() || text[at + 1] != needle[1] || text[at + 2] != needle[2] ||
        needle.compare(0, needle.size(), text + at, needle.size()) != 0) {
      continue;
    }
    if (end == lowered.size() || !is_ascii_alnum(text[end])) return true;
  }
  return false;
}

// Whether `lowered` holds a heading needle as whole words (no ASCII letter or
// digit right before or after it). Every needle starts with a letter, so the
// needles are tried only where a word starts.
bool is_heading(std::string_view lowered) {
  size_t at = 0;
  while (at < lowered.size()) {
    if (!is_ascii_alnum(lowered[at])) {
      ++at;
      continue;
    }
    if (heading_needle_at(lowered, at)) return true;
    while (at < lowered.size() && is_ascii_alnum(lowered[at])) ++at;  // to the word's end
  }
  return false;
}

// A heading that ends in "of" ("Subsidiaries of") continues with the name it
// is about on the next line.
bool heading_continues(std::string_view lowered) {
  return lowered.ends_with("of") &&
         (lowered.size() == 2 || !is_ascii_alnum(lowered[lowered.size() - 3]));
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// A fixed list of texts, looked up ignoring ASCII case: a text is compared
// only with the entries of its own length.
class TextList {
 public:
  explicit TextList(std::span<const std::string_view> entries) {
    for (std::string_view e : entries) {
      if (e.size() >= by_length_.size()) by_length_.resize(e.size() + 1);
      by_length_[e.size()].push_back(e);
    }
  }

  bool contains(std::string_view text) const {
    if (text.size() >= by_length_.size()) return false;
    const std::vector<std::string_view>& same_length = by_length_[text.size()];
    return std::any_of(same_length.begin(), same_length.end(),
                       [&](std::string_view e) { return equals_ignoring_ascii_case(text, e); });
  }

 private:
  std::vector<std::vector<std::string_view>> by_length_;
};

// A text that is nothing but a jurisdiction ("Delaware", "DELAWARE.").
bool is_jurisdiction_only(std::string_view text) {
  static const TextList jurisdictions(kJurisdictions);
  while (text.ends_with('.')) text.remove_suffix(1);
  return jurisdictions.contains(trim_white_space(text));
}

// Whether a name passes the length and letter rules.
bool is_name_shaped(std::string_view name) {
  if (name.size() < kMinLineBytes || name.size() > kMaxLineBytes) return false;
  size_t letters = 0;
  bool upper = false;
  for (char c : name) {
    letters += text::is_ascii_letter(c) ? 1 : 0;
    upper = upper || is_ascii_upper(c);
    if (letters >= 3 && upper) return true;
  }
  return false;
}

// Words that make up column headings ("Name of Subsidiary", "State or
// Country of Organization", "Percentage of Voting Securities Owned Directly
// or Indirectly by Registrant"), lower-cased.
constexpr std::string_view kColumnHeadingWords[] = {
    "name",         "names",        "subsidiary",   "subsidiaries", "company",
    "companies",    "entity",       "entities",     "jurisdiction", "state",
    "country",      "place",        "incorporation", "incorporated", "organization",
    "organisation", "organized",    "domicile",     "percentage",   "percent",
    "ownership",    "owned",        "voting",       "securities",   "directly",
    "indirectly",   "held",         "by",           "registrant",   "of",
    "or",           "and",          "in",           "other",        "under",
    "the",          "laws",         "%",
};

bool is_word_byte(char c) {
  return is_ascii_alnum(c) || static_cast<unsigned char>(c) >= 0x80;
}

// Whether `cell` is column headings: at least one word, and every word (a
// run of ASCII letters, digits and non-ASCII characters, or a "%") one of the
// heading words, ignoring ASCII case.
bool is_column_heading_words(std::string_view cell) {
  bool any_word = false;
  size_t pos = 0;
  while (pos < cell.size()) {
    size_t end = pos + 1;
    if (is_word_byte(cell[pos])) {
      while (end < cell.size() && is_word_byte(cell[end])) ++end;
    } else if (cell[pos] != '%') {
      pos = end;  // a separator
      continue;
    }
    static const TextList heading_words(kColumnHeadingWords);
    if (!heading_words.contains(cell.substr(pos, end - pos))) return false;
    any_word = true;
    pos = end;
  }
  return any_word;
}

// The end of the date ("December 31, 2025": a month, a day, a year) that
// opens `cell`, or 0 when it opens with none.
size_t leading_date_end(std::string_view cell) {
  size_t pos = 0;
  while (pos < cell.size() && text::is_ascii_letter(cell[pos])) ++pos;
  std::string_view word = cell.substr(0, pos);
  bool month = std::any_of(kMonthNames.begin(), kMonthNames.end(), [&](std::string_view m) {
    return equals_ignoring_ascii_case(word, m);
  });
  if (!month) return 0;
  auto digits = [&](size_t least, size_t most) {
    size_t start = pos;
    while (pos < cell.size() && text::is_ascii_digit(cell[pos]) && pos - start < most) ++pos;
    return pos - start >= least && (pos == cell.size() || !text::is_ascii_digit(cell[pos]));
  };
  size_t day = text::skip_white_space(cell, pos);
  if (day == pos) return 0;
  pos = day;
  if (!digits(1, 2)) return 0;
  if (pos < cell.size() && cell[pos] == ',') ++pos;
  pos = text::skip_white_space(cell, pos);
  return digits(4, 4) ? pos : 0;
}

// Whether `cell` is column headings, or a date followed by nothing but
// column headings ("December 31, 2025 Name").
bool is_column_heading(std::string_view cell) {
  if (size_t date_end = leading_date_end(cell); date_end != 0) {
    std::string_view rest = text::trim(cell.substr(date_end));
    return rest.empty() || is_column_heading_words(rest);
  }
  return is_column_heading_words(cell);
}

// Whether a name is prose rather than a name: more than twelve words.
bool is_prose(std::string_view name) {
  size_t words = 0;
  bool in_word = false;
  for (size_t pos = 0; pos < name.size();) {
    size_t length = 1;
    char c = name[pos];
    bool white = static_cast<unsigned char>(c) < 0x80
                     ? is_ascii_white_space(c)
                     : text::is_white_space(text::decode_utf8(name, pos, &length));
    if (!white && !in_word && ++words > kMaxNameWords) return true;
    in_word = !white;
    pos += length;
  }
  return false;
}

// Whether `cell` is only a number or a percentage ("51", "100%", "30.5 %"),
// which is no jurisdiction.
bool is_number_cell(std::string_view cell) {
  if (cell.ends_with('%')) cell = trim_white_space(cell.substr(0, cell.size() - 1));
  return !cell.empty() && text::is_ascii_digit(cell.front()) &&
         std::all_of(cell.begin(), cell.end(),
                     [](char c) { return text::is_ascii_digit(c) || c == '.' || c == ','; });
}

// Whether `text` is a footnote marker and nothing else: "(2)", "*", "**".
bool is_footnote_marker(std::string_view text) {
  if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c == '*'; })) {
    return true;
  }
  if (text.size() < 3 || text.size() > 4 || text.front() != '(' || text.back() != ')') {
    return false;
  }
  std::string_view digits = text.substr(1, text.size() - 2);
  return std::all_of(digits.begin(), digits.end(), text::is_ascii_digit);
}

// `name` without the footnote markers "(n)" at its end: "Acme LLC (1)" is
// "Acme LLC".
std::string_view without_trailing_footnote_markers(std::string_view name) {
  for (;;) {
    size_t open = name.rfind('(');
    if (open == std::string_view::npos || !is_footnote_marker(name.substr(open))) return name;
    name = trim_white_space(name.substr(0, open));
  }
}

// Whether `text` ends in a character reference to ':' ("&#58;", "&#x3A;").
bool ends_in_colon_reference(std::string_view text) {
  if (!text.ends_with(';')) return false;
  size_t amp = text.rfind("&#");
  if (amp == std::string_view::npos) return false;
  std::string_view number = text.substr(amp + 2, text.size() - amp - 3);
  int base = 10;
  if (!number.empty() && (number.front() == 'x' || number.front() == 'X')) {
    base = 16;
    number.remove_prefix(1);
  }
  if (number.empty()) return false;
  unsigned value = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value, base);
  return error == std::errc() && end == number.data() + number.size() && value == ':';
}

// A heading of notes ("Notes:", "NOTES&#58;"), which the lines after it
// explain.
bool is_notes_heading(std::string_view name) {
  return name.ends_with(':') || ends_in_colon_reference(name);
}

// Whether a row, split into name and jurisdiction, names no subsidiary: a
// footnote marker, a notes heading or column headings.
bool is_no_subsidiary(std::string_view name, std::string_view jurisdiction) {
  return is_footnote_marker(name) || is_notes_heading(name) || is_column_heading(name) ||
         is_column_heading(jurisdiction) || is_prose(name);
}

bool is_company_suffix(std::string_view tail) {
  std::string normalised;
  for (char c : tail) {
    if (!is_ascii_alnum(c)) continue;
    normalised.push_back(text::is_ascii_letter(c) ? static_cast<char>(c & ~0x20) : c);
  }
  return std::find(kCompanySuffixes.begin(), kCompanySuffixes.end(), normalised) !=
         kCompanySuffixes.end();
}

// Splits one line of text into name and jurisdiction: at the first tab, else
// at the last run of two or more spaces, else at a last comma that is not
// followed by a company suffix; otherwise the whole line is the name.
Subsidiary split_line(std::string_view line) {
  size_t tab = line.find('\t');
  if (tab != std::string_view::npos) {
    return {std::string(trim_white_space(line.substr(0, tab))),
            std::string(trim_white_space(line.substr(tab + 1)))};
  }
  size_t spaces = line.rfind("  ");
  if (spaces != std::string_view::npos) {
    size_t run_start = spaces;
    while (run_start > 0 && line[run_start - 1] == ' ') --run_start;
    return {std::string(trim_white_space(line.substr(0, run_start))),
            std::string(trim_white_space(line.substr(spaces + 2)))};
  }
  size_t comma = line.rfind(',');
  if (comma != std::string_view::npos) {
    std::string_view tail = trim_white_space(line.substr(comma + 1));
    if (!tail.empty() && !is_company_suffix(tail)) {
      return {std::string(trim_white_space(line.substr(0, comma))), std::string(tail)};
    }
  }
  return {std::string(line), ""};
}

std::string unicode_upper(std::string_view s) {
  if (is_ascii(s)) return text::ascii_uppercase(s);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), s.size()));
  u.toUpper(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

// Reads the lines of an exhibit, one at a time, into the list of
// subsidiaries.
class SubsidiaryList {
 public:
  // One line: a single text, or the cells of one table row.
  void read(std::span<const std::string_view> cells) {
    nonblank_.clear();
    for (std::string_view cell : cells) {
      std::string_view text = trim_white_space(cell);
      if (!text.empty()) nonblank_.push_back(text);
    }
    if (nonblank_.empty()) return;
    if (continues_heading_) {
      continues_heading_ = false;
      return;
    }
    std::string_view name = nonblank_.front();
    if (!is_name_shaped(name)) return;
    lowered_.clear();
    for (std::string_view text : nonblank_) {
      if (!lowered_.empty()) lowered_.push_back(' ');
      lowered_.append(text);
    }
    for (char& c : lowered_) c = ascii_lower(c);
    if (is_heading(lowered_)) {
      continues_heading_ = heading_continues(lowered_);
      return;
    }
    if (is_jurisdiction_only(name)) return;
    Subsidiary s = nonblank_.size() >= 2 ? Subsidiary{std::string(name), jurisdiction_cell()}
                                         : split_line(name);
    // Without its markers the name is a prefix of the line's name.
    size_t unmarked = without_trailing_footnote_markers(s.name).size();
    if (unmarked == 0 || is_no_subsidiary(std::string_view(s.name).substr(0, unmarked),
                                          s.jurisdiction)) {
      return;
    }
    Row row;
    if (unmarked < s.name.size()) row.marked_name = decode_text_value(s.name);
    s.name.resize(unmarked);
    row.name = take_text_value(std::move(s.name));
    if (row.name.empty()) return;
    row.jurisdiction = take_text_value(std::move(s.jurisdiction));
    rows_.push_back(std::move(row));
  }

  // The subsidiaries read, each name once (the first row wins), sorted by
  // name as bytes. A row keeps its footnote markers where dropping them would
  // give two rows that differ the same name: "Acme S (2)" and "Acme S (3)"
  // are two subsidiaries.
  std::vector<Subsidiary> take() {
    for (Row& row : rows_) row.upper_name = unicode_upper(row.name);
    std::unordered_set<std::string> kept_markers = names_that_keep_markers();
    std::unordered_set<std::string> seen;
    std::vector<Subsidiary> result;
    for (Row& row : rows_) {
      bool marked = !row.marked_name.empty() && kept_markers.contains(row.upper_name);
      std::string upper = marked ? unicode_upper(row.marked_name) : std::move(row.upper_name);
      if (!seen.insert(std::move(upper)).second) continue;
      result.push_back({marked ? std::move(row.marked_name) : std::move(row.name),
                        std::move(row.jurisdiction)});
    }
    // Names are unique, so the name alone orders the records.
    std::sort(result.begin(), result.end(),
              [](const Subsidiary& a, const Subsidiary& b) { return a.name < b.name; });
    return result;
  }

 private:
  // A row that names a subsidiary, before the markers are settled.
  struct Row {
    std::string name;         // without trailing footnote markers
    std::string marked_name;  // as written with its markers; empty without any
    std::string jurisdiction;
    std::string upper_name;   // `name` upper-cased, set by take()
  };

  // The upper-cased names (without markers) of the rows that keep their
  // markers: those shared by rows whose full names differ.
  std::unordered_set<std::string> names_that_keep_markers() const {
    std::unordered_set<std::string> kept;
    if (std::none_of(rows_.begin(), rows_.end(),
                     [](const Row& row) { return !row.marked_name.empty(); })) {
      return kept;
    }
    std::unordered_map<std::string_view, std::string> first_full;  // by the name without markers
    for (const Row& row : rows_) {
      std::string full = row.marked_name.empty() ? row.upper_name : unicode_upper(row.marked_name);
      auto [first, inserted] = first_full.try_emplace(row.upper_name, full);
      if (!inserted && first->second != full) kept.insert(row.upper_name);
    }
    return kept;
  }

  // The last cell after the name that is not only a number or a percentage
  // (an ownership share), or empty.
  std::string jurisdiction_cell() const {
    for (size_t i = nonblank_.size() - 1; i > 0; --i) {
      if (!is_number_cell(nonblank_[i])) return std::string(nonblank_[i]);
    }
    return {};
  }

  std::vector<std::string_view> nonblank_;
  std::string lowered_;
  bool continues_heading_ = false;
  std::vector<Row> rows_;
};

// Splits the exhibit into lines: outside tables at line feeds and at block
// tags; a table row is one line whose cells are cut at its cell tags, with
// the line breaks inside a cell read as spaces.
class LineCutter {
 public:
  explicit LineCutter(SubsidiaryList* list) : list_(list) {}

  void cut(std::string_view doc) {
    Break last = Break::Space;
    size_t pos = 0;
    while (pos < doc.size()) {
      size_t end = text::find_either(doc, '<', '>', pos);
      if (hidden_.empty()) text_.append(doc.substr(pos, end - pos));
      if (end == doc.size()) break;
      if (doc[end] == '<') {
        // The tag runs to the next '>'; a further '<' starts it afresh.
        size_t start = end + 1;
        end = text::find_either(doc, '<', '>', start);
        while (end < doc.size() && doc[end] == '<') {
          start = end + 1;
          end = text::find_either(doc, '<', '>', start);
        }
        if (end == doc.size()) break;
        std::string_view inside = doc.substr(start, end - start);
        Tag tag = read_tag(tag_buffer(inside, &buffer_));
        last = break_of_tag(tag);
        track_hidden(tag);
      }
      apply(last);
      pos = end + 1;
    }
    if (in_row_) {
      end_row();
    } else {
      end_text();
    }
  }

 private:
  // Text is dropped from the start tag of a hidden element to its end tag (or
  // to the body, should that end tag be missing).
  void track_hidden(Tag tag) {
    if (tag.name.size() < kShortestHiddenElement || tag.name.size() > kLongestHiddenElement) {
      return;  // not the body, nor any hidden element
    }
    if (tag.name == "body") {
      hidden_.clear();
    } else if (hidden_.empty() && !tag.closing &&
        std::find(kHiddenElements.begin(), kHiddenElements.end(), tag.name) !=
            kHiddenElements.end()) {
      hidden_ = tag.name;
    } else if (!hidden_.empty() && tag.closing && tag.name == hidden_) {
      hidden_.clear();
    }
  }

  void apply(Break b) {
    switch (b) {
      case Break::Space:
        text_.push_back(' ');
        break;
      case Break::Line:
        if (in_row_) {
          text_.push_back(' ');
        } else {
          text_.push_back('\n');
        }
        break;
      case Break::Cell:
        if (in_row_) {
          end_cell();
        } else {
          text_.push_back('\n');
        }
        break;
      case Break::RowStart:
        if (in_row_) {
          end_row();
        } else {
          end_text();
        }
        in_row_ = true;
        break;
      case Break::RowEnd:
        if (in_row_) {
          end_row();
        } else {
          text_.push_back('\n');
        }
        break;
      case Break::Table:  // ends an open row; elsewhere a space like any other tag
        if (in_row_) {
          end_row();
        } else {
          text_.push_back(' ');
        }
        break;
    }
  }

  // The cells' strings are kept from row to row, so that their buffers are
  // reused.
  void end_cell() {
    if (cell_count_ == cells_.size()) cells_.emplace_back();
    cells_[cell_count_++].swap(text_);
    text_.clear();
  }

  void end_row() {
    end_cell();
    views_.clear();
    bool name_checked = false;
    for (size_t i = 0; i < cell_count_; ++i) {
      // The white space around a cell's text is trimmed when the row is read;
      // the ASCII part of it is dropped here, before the cell is reworked.
      std::string& cell = cells_[i];
      std::string_view text = trim_ascii_white_space(cell);
      if (text.empty()) continue;  // an empty cell, which the row would skip
      if (text.find('\n') != std::string_view::npos || text.find('\r') != std::string_view::npos) {
        join_cell_lines(text, &scratch_);
        cell.swap(scratch_);
        text = cell;
      }
      if (text.find('&') != std::string_view::npos) {
        decode_entities(text, &scratch_);
        cell.swap(scratch_);
        text = cell;
      }
      views_.push_back(text);
      // A row whose first cell is no name is skipped whatever its other
      // cells hold, so those are left unread.
      std::string_view first = name_checked ? std::string_view() : trim_white_space(text);
      if (!first.empty()) {
        name_checked = true;
        if (!is_name_shaped(first)) break;
      }
    }
    list_->read(views_);
    cell_count_ = 0;
    in_row_ = false;
  }

  // Text outside a row: one line per line feed.
  void end_text() {
    std::string_view text = text_;
    size_t start = 0;
    for (;;) {
      size_t feed = text.find('\n', start);
      std::string_view line =
          text.substr(start, feed == std::string_view::npos ? feed : feed - start);
      if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
      if (line.find('&') != std::string_view::npos) {
        decode_entities(line, &scratch_);
        line = scratch_;
      }
      list_->read(std::span<const std::string_view>(&line, 1));
      if (feed == std::string_view::npos) break;
      start = feed + 1;
    }
    text_.clear();
  }

  SubsidiaryList* list_;
  std::string text_;
  std::vector<std::string> cells_;
  size_t cell_count_ = 0;
  std::vector<std::string_view> views_;
  std::string scratch_;
  TagBuffer buffer_;
  std::string hidden_;
  bool in_row_ = false;
};

}  // namespace

std::vector<Subsidiary> parse_subsidiaries(std::string_view document) {
  SubsidiaryList list;
  LineCutter(&list).cut(document);
  return list.take();
}

}  // namespace sec::parsers
