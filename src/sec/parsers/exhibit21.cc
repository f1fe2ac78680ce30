#include "sec/parsers/exhibit21.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "sec/parsers/text.h"
#include "sec/parsers/utf8_input.h"

namespace sec::parsers {

namespace {

constexpr size_t kMinLineBytes = 3;
constexpr size_t kMaxLineBytes = 300;
constexpr size_t kTagBufferBytes = 10;

constexpr std::array<std::string_view, 9> kHeadingNeedles = {
    "list of subsidiaries", "subsidiaries of", "exhibit",     "table of contents", "name of subsidiary",
    "name and jurisdiction", "jurisdiction of", "page",       "as of",
};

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

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_ascii_alnum(char c) { return is_ascii_letter(c) || (c >= '0' && c <= '9'); }

// One line of the exhibit: a single text, or the cells of one table row.
struct Line {
  std::vector<std::string> cells;
  bool row = false;
};

// Elements whose content is no text of the document: the head with its title,
// scripts and styles.
constexpr std::array<std::string_view, 4> kHiddenElements = {"head", "title", "script", "style"};

// What a tag does to the text around it.
enum class Break { Space, Line, Cell, RowStart, RowEnd };

struct Tag {
  std::string_view name;
  bool closing = false;
};

// The name of the tag whose first bytes (lower-cased) are `buffer`.
Tag read_tag(std::string_view buffer) {
  size_t slashes = 0;
  while (slashes < buffer.size() && buffer[slashes] == '/') ++slashes;
  std::string_view name = buffer.substr(slashes);
  return {name.substr(0, name.find_first_of(" \t\n\r\f\v/")), slashes > 0};
}

Break break_of_tag(Tag tag) {
  std::string_view name = tag.name;
  if (name == "tr") return tag.closing ? Break::RowEnd : Break::RowStart;
  if (name == "table") return Break::RowEnd;
  if (name == "td" || name == "th") return Break::Cell;
  if (std::find(kLineTags.begin(), kLineTags.end(), name) != kLineTags.end()) return Break::Line;
  return Break::Space;
}

// Splits the exhibit into lines: outside tables at line feeds and at block
// tags; a table row is one line whose cells are cut at its cell tags, with
// the line breaks inside a cell read as spaces.
class LineCutter {
 public:
  std::vector<Line> cut(std::string_view doc) {
    bool in_tag = false;
    std::string tag;
    Break last = Break::Space;
    size_t pos = 0;
    while (pos < doc.size()) {
      size_t length = 0;
      decode_utf8(doc, pos, &length);
      char c = doc[pos];
      if (c == '<') {
        in_tag = true;
        tag.clear();
      } else if (c == '>') {
        if (in_tag) {
          Tag t = read_tag(tag);
          last = break_of_tag(t);
          track_hidden(t);
        }
        apply(last);
        in_tag = false;
      } else if (in_tag) {
        if (tag.size() < kTagBufferBytes) tag.append(ascii_lowercase(doc.substr(pos, length)));
      } else if (hidden_.empty()) {
        text_.append(doc.substr(pos, length));
      }
      pos += length;
    }
    if (in_row_) {
      end_row();
    } else {
      end_text();
    }
    return std::move(lines_);
  }

 private:
  // Text is dropped from the start tag of a hidden element to its end tag (or
  // to the body, should that end tag be missing).
  void track_hidden(Tag tag) {
    if (tag.name == "body") {
      hidden_.clear();
    } else if (hidden_.empty() && !tag.closing &&
        std::find(kHiddenElements.begin(), kHiddenElements.end(), tag.name) != kHiddenElements.end()) {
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
    }
  }

  void end_cell() {
    cells_.push_back(std::move(text_));
    text_.clear();
  }

  void end_row() {
    end_cell();
    lines_.push_back(Line{std::move(cells_), true});
    cells_.clear();
    in_row_ = false;
  }

  // Text outside a row: one line per line feed.
  void end_text() {
    std::string_view text = text_;
    size_t start = 0;
    for (;;) {
      size_t feed = text.find('\n', start);
      std::string_view line = text.substr(start, feed == std::string_view::npos ? feed : feed - start);
      if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
      lines_.push_back(Line{{std::string(line)}, false});
      if (feed == std::string_view::npos) break;
      start = feed + 1;
    }
    text_.clear();
  }

  std::string text_;
  std::vector<std::string> cells_;
  std::vector<Line> lines_;
  std::string hidden_;
  bool in_row_ = false;
};

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

std::string decode_entities(std::string s) {
  for (const Entity& e : kEntities) s = replace_all(std::move(s), e.text, e.replacement);
  return s;
}

// A cell's text with each run of white space that holds a line break read
// as one space: inside a cell, source line breaks are only layout.
std::string join_cell_lines(std::string_view cell) {
  std::string out;
  size_t pos = 0;
  while (pos < cell.size()) {
    size_t run = pos;
    bool breaks = false;
    while (run < cell.size()) {
      size_t length = 0;
      char32_t c = decode_utf8(cell, run, &length);
      if (!is_white_space(c)) break;
      breaks = breaks || c == '\n' || c == '\r';
      run += length;
    }
    if (run > pos) {
      if (breaks) {
        out.push_back(' ');
      } else {
        out.append(cell.substr(pos, run - pos));
      }
      pos = run;
      continue;
    }
    size_t length = 0;
    decode_utf8(cell, pos, &length);
    out.append(cell.substr(pos, length));
    pos += length;
  }
  return out;
}

// Whether `lowered` holds `needle` as whole words (no ASCII letter or digit
// right before or after it).
bool contains_words(std::string_view lowered, std::string_view needle) {
  for (size_t at = lowered.find(needle); at != std::string_view::npos;
       at = lowered.find(needle, at + 1)) {
    size_t end = at + needle.size();
    bool open = at == 0 || !is_ascii_alnum(lowered[at - 1]);
    bool close = end == lowered.size() || !is_ascii_alnum(lowered[end]);
    if (open && close) return true;
  }
  return false;
}

bool is_heading(std::string_view lowered) {
  return std::any_of(kHeadingNeedles.begin(), kHeadingNeedles.end(),
                     [&](std::string_view needle) { return contains_words(lowered, needle); });
}

// A heading that ends in "of" ("Subsidiaries of") continues with the name it
// is about on the next line.
bool heading_continues(std::string_view lowered) {
  return lowered.ends_with("of") && (lowered.size() == 2 || !is_ascii_alnum(lowered[lowered.size() - 3]));
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ascii_lowercase(a) == ascii_lowercase(b);
}

// A text that is nothing but a jurisdiction ("Delaware", "DELAWARE.").
bool is_jurisdiction_only(std::string_view text) {
  while (text.ends_with('.')) text.remove_suffix(1);
  text = trim(text);
  return std::any_of(kJurisdictions.begin(), kJurisdictions.end(),
                     [&](std::string_view j) { return equals_ignoring_ascii_case(text, j); });
}

// Whether a name passes the length and letter rules.
bool is_name_shaped(std::string_view name) {
  if (name.size() < kMinLineBytes || name.size() > kMaxLineBytes) return false;
  size_t letters = 0;
  bool upper = false;
  for (char c : name) {
    letters += is_ascii_letter(c) ? 1 : 0;
    upper = upper || (c >= 'A' && c <= 'Z');
  }
  return letters >= 3 && upper;
}

bool is_company_suffix(std::string_view tail) {
  std::string normalised;
  for (char c : tail) {
    if (is_ascii_alnum(c)) normalised.push_back(is_ascii_letter(c) ? static_cast<char>(c & ~0x20) : c);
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
    return {std::string(trim(line.substr(0, tab))), std::string(trim(line.substr(tab + 1)))};
  }
  size_t spaces = line.rfind("  ");
  if (spaces != std::string_view::npos) {
    size_t run_start = spaces;
    while (run_start > 0 && line[run_start - 1] == ' ') --run_start;
    return {std::string(trim(line.substr(0, run_start))), std::string(trim(line.substr(spaces + 2)))};
  }
  size_t comma = line.rfind(',');
  if (comma != std::string_view::npos) {
    std::string_view tail = trim(line.substr(comma + 1));
    if (!tail.empty() && !is_company_suffix(tail)) {
      return {std::string(trim(line.substr(0, comma))), std::string(tail)};
    }
  }
  return {std::string(line), ""};
}

std::string unicode_upper(std::string_view s) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), s.size()));
  u.toUpper(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

// The candidate record of a line before the uniqueness rule, or none when the
// line is no subsidiary. `continues_heading` reports a heading line that ends
// in "of", whose subject stands on the next line.
std::optional<Subsidiary> candidate(const Line& line, bool* continues_heading) {
  std::vector<std::string_view> cells;
  std::string lowered;
  for (const std::string& cell : line.cells) {
    std::string_view text = trim(cell);
    if (text.empty()) continue;
    cells.push_back(text);
    if (!lowered.empty()) lowered.push_back(' ');
    lowered.append(ascii_lowercase(text));
  }
  *continues_heading = false;
  if (cells.empty() || !is_name_shaped(cells.front())) return std::nullopt;
  if (is_heading(lowered)) {
    *continues_heading = heading_continues(lowered);
    return std::nullopt;
  }
  if (is_jurisdiction_only(cells.front())) return std::nullopt;
  Subsidiary s = cells.size() >= 2 ? Subsidiary{std::string(cells.front()), std::string(cells.back())}
                                   : split_line(cells.front());
  if (s.name.empty()) return std::nullopt;
  return s;
}

std::vector<Line> exhibit_lines(std::string_view doc) {
  std::vector<Line> lines = LineCutter().cut(doc);
  for (Line& line : lines) {
    for (std::string& cell : line.cells) {
      cell = decode_entities(line.row ? join_cell_lines(cell) : std::move(cell));
    }
  }
  return lines;
}

}  // namespace

std::vector<Subsidiary> parse_subsidiaries(std::string_view document) {
  std::string repaired;
  std::vector<Line> lines = exhibit_lines(valid_utf8_view(document, &repaired));

  std::vector<Subsidiary> result;
  std::unordered_set<std::string> seen;
  bool continues_heading = false;
  for (const Line& line : lines) {
    bool blank = std::all_of(line.cells.begin(), line.cells.end(),
                             [](const std::string& c) { return trim(c).empty(); });
    if (blank) continue;
    if (continues_heading) {
      continues_heading = false;
      continue;
    }
    std::optional<Subsidiary> s = candidate(line, &continues_heading);
    if (!s || !seen.insert(unicode_upper(s->name)).second) continue;
    result.push_back(std::move(*s));
  }
  std::stable_sort(result.begin(), result.end(), [](const Subsidiary& a, const Subsidiary& b) {
    return a.name != b.name ? a.name < b.name : a.jurisdiction < b.jurisdiction;
  });
  return result;
}

}  // namespace sec::parsers
