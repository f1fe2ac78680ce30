#include "sec/parsers/exhibit21.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <deque>
#include <memory_resource>
#include <numeric>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "sec/parsers/html_source.h"
#include "sec/parsers/text.h"
#include "sec/parsers/text_value.h"
#include "text/char_class.h"
#include "text/find.h"
#include "text/upper_case.h"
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

constexpr std::array<std::string_view, 13> kLineTags = {"p",  "div", "tr", "td", "th", "br", "li",
                                                        "h1", "h2",  "h3", "h4", "h5", "h6"};
constexpr size_t kLongestLineTag = std::ranges::max(kLineTags, {}, &std::string_view::size).size();

struct Entity {
  std::string_view text;
  std::string_view replacement;
};
constexpr std::array<Entity, 5> kEntities = {{
    {"&nbsp;", " "}, {"&#160;", " "}, {"&#xa0;", " "}, {"&#xA0;", " "}, {"&amp;", "&"},
}};

// By byte, whether it is an ASCII letter or digit, and the byte lower-cased:
// rows and tags are read a byte at a time.
constexpr std::array<bool, 256> kAsciiAlnum = [] {
  std::array<bool, 256> alnum{};
  for (int b = 0; b < 256; ++b) {
    char c = static_cast<char>(b);
    alnum[b] = text::is_ascii_letter(c) || text::is_ascii_digit(c);
  }
  return alnum;
}();
constexpr std::array<char, 256> kAsciiLower = [] {
  std::array<char, 256> lower{};
  for (int b = 0; b < 256; ++b) lower[b] = static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
  return lower;
}();

bool is_ascii_alnum(char c) { return kAsciiAlnum[static_cast<unsigned char>(c)]; }

bool is_ascii_upper(char c) { return static_cast<unsigned char>(c - 'A') < 26; }

char ascii_lower(char c) { return kAsciiLower[static_cast<unsigned char>(c)]; }

char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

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

// Whether `name` is one of the tag names `names`, told apart by their first
// letter before they are compared whole.
bool is_one_of(std::string_view name, std::span<const std::string_view> names) {
  return !name.empty() && std::any_of(names.begin(), names.end(), [name](std::string_view n) {
    return n.front() == name.front() && n == name;
  });
}

// What a tag does to the text: table rows and cells are told apart, a line
// tag ends a line, any other tag is a space.
Break break_of_tag(Tag tag) {
  std::string_view name = tag.name;
  if (name == "td" || name == "th") return Break::Cell;
  if (name == "tr") return tag.closing ? Break::RowEnd : Break::RowStart;
  if (name == "table") return Break::Table;
  bool line = name.size() <= kLongestLineTag && is_one_of(name, kLineTags);
  return line ? Break::Line : Break::Space;
}

// The first bytes of a tag, enough to name it.
using TagBuffer = std::array<char, kTagBufferBytes + 3>;

// The tag whose text between "<" and ">" is `inside`. Only its first 10 bytes
// (and the rest of a character cut there) name it: after any leading "/", the
// name runs to the first white space or "/". The name is lower-cased into
// `buffer`.
Tag read_tag(std::string_view inside, TagBuffer* buffer) {
  size_t kept = std::min(inside.size(), kTagBufferBytes);
  size_t limit = std::min(inside.size(), buffer->size());  // completes the last character
  while (kept < limit && is_continuation(inside[kept])) ++kept;
  std::string_view head = inside.substr(0, kept);
  size_t pos = 0;
  while (pos < head.size() && head[pos] == '/') ++pos;
  bool closing = pos > 0;
  size_t length = 0;
  for (; pos < head.size() && head[pos] != '/' && !text::is_ascii_white_space(head[pos]); ++pos) {
    (*buffer)[length++] = ascii_lower(head[pos]);
  }
  return {std::string_view(buffer->data(), length), closing};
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
  while (!s.empty() && text::is_ascii_white_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && text::is_ascii_white_space(s.back())) s.remove_suffix(1);
  return s;
}

// `s` without the Unicode white space at either end; the ASCII white space,
// by far the most common, is stripped without decoding, and only an end that
// is no ASCII character is decoded.
std::string_view trim_white_space(std::string_view s) {
  s = trim_ascii_white_space(s);
  bool ascii_ends = s.empty() || (static_cast<unsigned char>(s.front()) < 0x80 &&
                                  static_cast<unsigned char>(s.back()) < 0x80);
  return ascii_ends ? s : text::trim(s);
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
      bool white = c < 0x80 ? text::is_ascii_white_space(static_cast<char>(c))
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
// only with the entries of its own length and first letter.
class TextList {
 public:
  explicit TextList(std::span<const std::string_view> entries) {
    for (std::string_view e : entries) {
      if (e.size() >= by_length_.size()) by_length_.resize(e.size() + 1);
      by_length_[e.size()].push_back({ascii_lower(e.front()), e});
    }
  }

  bool contains(std::string_view text) const {
    if (text.empty() || text.size() >= by_length_.size()) return false;
    char first = ascii_lower(text.front());
    for (const Entry& e : by_length_[text.size()]) {
      if (e.first == first && equals_ignoring_ascii_case(text, e.text)) return true;
    }
    return false;
  }

 private:
  struct Entry {
    char first;  // lower-cased
    std::string_view text;
  };

  std::vector<std::vector<Entry>> by_length_;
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
  static const TextList months(kMonthNames);
  if (!months.contains(word)) return 0;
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
                     ? text::is_ascii_white_space(c)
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

// `name` without its last footnote marker "(n)": "Acme LLC (1) (2)" is
// "Acme LLC (1)". `name` itself when it ends in none.
std::string_view without_last_footnote_marker(std::string_view name) {
  size_t open = name.rfind('(');
  if (open == std::string_view::npos || !is_footnote_marker(name.substr(open))) return name;
  return trim_white_space(name.substr(0, open));
}

// `name` without the footnote markers "(n)" at its end: "Acme LLC (1)" is
// "Acme LLC".
std::string_view without_trailing_footnote_markers(std::string_view name) {
  for (;;) {
    std::string_view shorter = without_last_footnote_marker(name);
    if (shorter.size() == name.size()) return name;
    name = shorter;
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

// Whether `name` opens with a footnote marker that stands as a word of its
// own: a note ("(12) Dissolved in 2024", "* Dormant"), however its source
// spaced it.
bool opens_with_footnote_marker(std::string_view name) {
  size_t space = name.find_first_of(" \t");
  return space != std::string_view::npos && is_footnote_marker(name.substr(0, space));
}

// Whether a row, split into name and jurisdiction, names no subsidiary: a
// footnote marker or a note, a notes heading or column headings.
bool is_no_subsidiary(std::string_view name, std::string_view jurisdiction) {
  return is_footnote_marker(name) || opens_with_footnote_marker(name) ||
         is_notes_heading(name) || is_column_heading(name) || is_column_heading(jurisdiction) ||
         is_prose(name);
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

// A row's name and jurisdiction as they stand in its text.
struct SplitRow {
  std::string_view name;
  std::string_view jurisdiction;
};

// Splits one line of text into name and jurisdiction: at the first tab, else
// at the last run of two or more spaces, else at a last comma that is not
// followed by a company suffix; otherwise the whole line is the name.
SplitRow split_line(std::string_view line) {
  size_t tab = line.find('\t');
  if (tab != std::string_view::npos) {
    return {trim_white_space(line.substr(0, tab)), trim_white_space(line.substr(tab + 1))};
  }
  size_t spaces = line.rfind("  ");
  if (spaces != std::string_view::npos) {
    size_t run_start = spaces;
    while (run_start > 0 && line[run_start - 1] == ' ') --run_start;
    return {trim_white_space(line.substr(0, run_start)),
            trim_white_space(line.substr(spaces + 2))};
  }
  size_t comma = line.rfind(',');
  if (comma != std::string_view::npos) {
    std::string_view tail = trim_white_space(line.substr(comma + 1));
    if (!tail.empty() && !is_company_suffix(tail)) {
      return {trim_white_space(line.substr(0, comma)), tail};
    }
  }
  return {line, {}};
}

// Appends `s` upper-cased (full Unicode upper-casing) to *out; an ASCII
// text, by far the most common, is upper-cased in place.
void append_upper(std::string_view s, std::string* out) {
  if (!is_ascii(s)) {
    out->append(text::to_upper(s));
    return;
  }
  size_t start = out->size();
  out->append(s);
  for (size_t i = start; i < out->size(); ++i) (*out)[i] = ascii_upper((*out)[i]);
}

// The names that the rows written alike (upper-cased) may take, from the
// name as written to the name without any footnote marker, upper-cased, and
// how many markers they have dropped.
struct Writing {
  std::vector<std::string> names;
  size_t dropped = 0;

  std::string_view current() const { return names[dropped]; }
  std::string_view next() const { return names[dropped + 1]; }
};

// One round of drop_markers_of over the writings `dropping`, which all have
// a marker left: each drops one, unless its next name is `taken` or proposed
// by another. A writing that stops keeps its name for good, which the
// writings proposing that name then find taken. Returns the writings that
// have markers left.
std::vector<size_t> drop_one_marker(std::span<Writing> writings, std::span<const size_t> dropping,
                                    std::unordered_set<std::string_view>& taken) {
  std::unordered_map<std::string_view, std::vector<size_t>> proposals;
  for (size_t w : dropping) proposals[writings[w].next()].push_back(w);
  std::vector<size_t> stopping;
  for (size_t w : dropping) {
    std::string_view next = writings[w].next();
    if (taken.contains(next) || proposals[next].size() > 1) stopping.push_back(w);
  }
  std::unordered_set<size_t> stopped;
  while (!stopping.empty()) {
    size_t w = stopping.back();
    stopping.pop_back();
    if (!stopped.insert(w).second) continue;
    taken.insert(writings[w].current());
    auto proposers = proposals.find(writings[w].current());
    if (proposers == proposals.end()) continue;
    stopping.insert(stopping.end(), proposers->second.begin(), proposers->second.end());
  }
  std::vector<size_t> still_dropping;
  for (size_t w : dropping) {
    if (stopped.contains(w)) continue;
    Writing& writing = writings[w];
    ++writing.dropped;
    if (writing.dropped + 1 < writing.names.size()) {
      still_dropping.push_back(w);
    } else {
      taken.insert(writing.current());
    }
  }
  return still_dropping;
}

// Drops the footnote markers of each writing from the end, a round at a
// time, and stops a writing before the drop that would give it a name that
// is `taken` (the names of the rows without markers) or that another writing
// has.
void drop_markers_of(std::span<Writing> writings, std::unordered_set<std::string_view> taken) {
  std::vector<size_t> dropping(writings.size());
  std::iota(dropping.begin(), dropping.end(), size_t{0});
  while (!dropping.empty()) dropping = drop_one_marker(writings, dropping, taken);
}

// Reads the lines of an exhibit, one at a time, into the list of
// subsidiaries.
class SubsidiaryList {
 public:
  // One line: a single text, or the cells of one table row; each trimmed and
  // not empty.
  void read(std::span<const std::string_view> cells) {
    if (cells.empty()) return;
    if (continues_heading_) {
      continues_heading_ = false;
      return;
    }
    std::string_view name = cells.front();
    if (!is_name_shaped(name)) return;
    lowered_.clear();
    for (std::string_view text : cells) {
      if (!lowered_.empty()) lowered_.push_back(' ');
      lowered_.append(text);
    }
    for (char& c : lowered_) c = ascii_lower(c);
    if (is_heading(lowered_)) {
      continues_heading_ = heading_continues(lowered_);
      return;
    }
    if (is_jurisdiction_only(name)) return;
    SplitRow split =
        cells.size() >= 2 ? SplitRow{name, jurisdiction_cell(cells)} : split_line(name);
    std::string_view unmarked = without_trailing_footnote_markers(split.name);
    if (unmarked.empty() || is_no_subsidiary(unmarked, split.jurisdiction)) return;
    Row row;
    row.name = decode_text_value(split.name);
    for (std::string_view name = split.name; name.size() > unmarked.size();) {
      name = without_last_footnote_marker(name);
      row.shorter.push_back(decode_text_value(name));
    }
    if (row.bare_name().empty()) return;
    row.jurisdiction = decode_text_value(split.jurisdiction);
    rows_.push_back(std::move(row));
  }

  // The subsidiaries read, each name once (the first row wins), sorted by
  // name as bytes. Footnote markers are dropped from the end of the names one
  // at a time, and a row keeps the marker whose dropping would give it the
  // name of a row written otherwise: "Acme S (2) (5)" and "Acme S (3) (5)"
  // are "Acme S (2)" and "Acme S (3)", two subsidiaries.
  std::vector<Subsidiary> take() {
    drop_markers();
    std::vector<Row*> kept = first_of_each_name();
    // Names are unique, so the name alone orders the records.
    std::sort(kept.begin(), kept.end(),
              [](const Row* a, const Row* b) { return a->name < b->name; });
    std::vector<Subsidiary> result;
    result.reserve(kept.size());
    for (Row* row : kept) result.push_back({std::move(row->name), std::move(row->jurisdiction)});
    return result;
  }

 private:
  // A row that names a subsidiary, before the markers are settled.
  struct Row {
    std::string name;                  // as written, until drop_markers() cuts it
    std::vector<std::string> shorter;  // the name without one marker, two, ...
    std::string jurisdiction;

    std::string_view bare_name() const { return shorter.empty() ? name : shorter.back(); }
  };

  // Cuts the footnote markers off the rows' names as drop_markers_of does,
  // the rows written alike (upper-cased) together.
  void drop_markers() {
    if (std::all_of(rows_.begin(), rows_.end(),
                    [](const Row& row) { return row.shorter.empty(); })) {
      return;
    }
    std::vector<Writing> writings;
    std::vector<size_t> writing_of(rows_.size());
    std::unordered_map<std::string, size_t> by_upper;
    std::vector<std::string> unmarked;
    for (size_t i = 0; i < rows_.size(); ++i) {
      const Row& row = rows_[i];
      std::string upper = text::to_upper(row.name);
      if (row.shorter.empty()) {
        unmarked.push_back(std::move(upper));
        continue;
      }
      auto [found, inserted] = by_upper.try_emplace(std::move(upper), writings.size());
      writing_of[i] = found->second;
      if (!inserted) continue;
      Writing& writing = writings.emplace_back();
      writing.names.push_back(found->first);
      for (const std::string& name : row.shorter) writing.names.push_back(text::to_upper(name));
    }
    drop_markers_of(writings, {unmarked.begin(), unmarked.end()});
    for (size_t i = 0; i < rows_.size(); ++i) {
      Row& row = rows_[i];
      if (row.shorter.empty()) continue;
      size_t dropped = std::min(writings[writing_of[i]].dropped, row.shorter.size());
      if (dropped > 0) row.name = std::move(row.shorter[dropped - 1]);
    }
  }

  // The rows whose names, upper-cased, no earlier row has.
  std::vector<Row*> first_of_each_name() {
    // The names upper-cased, one after another in one buffer.
    std::string upper;
    std::vector<size_t> upper_ends;
    upper_ends.reserve(rows_.size());
    for (const Row& row : rows_) {
      append_upper(row.name, &upper);
      upper_ends.push_back(upper.size());
    }
    std::pmr::monotonic_buffer_resource nodes;  // freed at once
    std::pmr::unordered_set<std::string_view> seen(rows_.size(), &nodes);
    std::vector<Row*> first;
    for (size_t i = 0, begin = 0; i < rows_.size(); begin = upper_ends[i++]) {
      if (seen.insert(std::string_view(upper).substr(begin, upper_ends[i] - begin)).second) {
        first.push_back(&rows_[i]);
      }
    }
    return first;
  }

  // The last cell after the name that is not only a number or a percentage
  // (an ownership share), or empty.
  static std::string_view jurisdiction_cell(std::span<const std::string_view> cells) {
    for (size_t i = cells.size() - 1; i > 0; --i) {
      if (!is_number_cell(cells[i])) return cells[i];
    }
    return {};
  }

  std::string lowered_;
  bool continues_heading_ = false;
  std::vector<Row> rows_;
};

// Splits the exhibit into lines: outside tables at line feeds and at block
// tags; a table row is one line whose cells are cut at its cell tags, with
// the line breaks inside a cell read as spaces. In an HTML document a run of
// source white space outside pre elements is one space, so only the tags
// end its lines.
class LineCutter {
 public:
  explicit LineCutter(SubsidiaryList* list) : list_(list) {}

  void cut(std::string_view doc) {
    Break last = Break::Space;
    SourceSpace space = SourceSpace::of(doc);
    size_t pos = 0;
    while (pos < doc.size()) {
      size_t end = text::find_either(doc, '<', '>', pos);
      if (hidden_.empty()) space.append(doc.substr(pos, end - pos), &text_);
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
        space.see_tag(inside);
        Tag tag = read_tag(inside, &buffer_);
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
    } else if (hidden_.empty() && !tag.closing && is_one_of(tag.name, kHiddenElements)) {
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

  // A row's cells follow one another in its text.
  void end_cell() { cell_ends_.push_back(text_.size()); }

  void end_row() {
    end_cell();
    views_.clear();
    reworked_count_ = 0;
    for (size_t i = 0, begin = 0; i < cell_ends_.size(); begin = cell_ends_[i++]) {
      std::string_view cell = std::string_view(text_).substr(begin, cell_ends_[i] - begin);
      std::string_view text = cell_text(cell);
      if (text.empty()) continue;
      views_.push_back(text);
      // A row whose first cell is no name is skipped whatever its other
      // cells hold, so those are left unread.
      if (views_.size() == 1 && !is_name_shaped(text)) break;
    }
    list_->read(views_);
    text_.clear();
    cell_ends_.clear();
    in_row_ = false;
  }

  // A cell's text, trimmed, with the line breaks inside it read as spaces and
  // its entities decoded. The ASCII white space around it is dropped before
  // it is reworked; a reworked text is kept in a buffer of its own until the
  // row is read.
  std::string_view cell_text(std::string_view cell) {
    std::string_view text = trim_ascii_white_space(cell);
    bool breaks =
        text.find('\n') != std::string_view::npos || text.find('\r') != std::string_view::npos;
    bool entities = text.find('&') != std::string_view::npos;
    if (!breaks && !entities) return trim_white_space(text);
    if (reworked_count_ == reworked_.size()) reworked_.emplace_back();
    std::string& reworked = reworked_[reworked_count_++];
    if (breaks) {
      join_cell_lines(text, &reworked);
      text = reworked;
    }
    if (entities) {
      decode_entities(text, &scratch_);
      reworked.swap(scratch_);
      text = reworked;
    }
    return trim_white_space(text);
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
      line = trim_white_space(line);
      if (!line.empty()) list_->read(std::span<const std::string_view>(&line, 1));
      if (feed == std::string_view::npos) break;
      start = feed + 1;
    }
    text_.clear();
  }

  SubsidiaryList* list_;
  std::string text_;
  std::vector<size_t> cell_ends_;  // in text_, while in a row
  // Buffers kept from row to row; a deque keeps them in place as it grows,
  // so the views of a row's earlier cells stay valid.
  std::deque<std::string> reworked_;
  size_t reworked_count_ = 0;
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
