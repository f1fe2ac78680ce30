#ifndef PLOXEN_SEC_PARSERS_HTML_SOURCE_H_
#define PLOXEN_SEC_PARSERS_HTML_SOURCE_H_

// How the source text of a filing reads as a browser shows it: in a document
// written in HTML a run of white space (spaces, tabs, line feeds, carriage
// returns, form feeds) is one space, and only block tags end a line. Inside a
// pre element, and in a plain-text filing (even one in the SEC's wrapper
// tags and table markup), the white space stays as written and its line feeds
// end lines. Every HTML-to-text routine of the parsers reads its text runs
// through this.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace sec::parsers {

// Whether `document` is written in HTML: it holds an html, body, p, div,
// font or br tag, or a table tag together with a tr or td tag (start or end
// tags, any case). The SEC's wrapper tags (DOCUMENT, TYPE, TEXT, PAGE) and
// the table markup of its plain-text documents (TABLE, CAPTION, S, C, FN)
// make no HTML.
bool is_html_document(std::string_view document);

// Whether `c` is white space of HTML source: space, tab, line feed, form
// feed or carriage return.
inline bool is_source_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Whether `inside` (what stands between "<" and ">", after any "/") names
// the tag `name` (lower-case), in any case: the name and then no further
// letter or digit.
bool names_tag(std::string_view inside, std::string_view name);

// Whether the tag written `inside` its angle brackets opens or closes a block,
// which ends a line of an HTML document's text: p, div, br, tr, td, li, h1 to
// h6 (any case). Told by length and letters, as it runs for every tag.
inline bool is_line_end_tag(std::string_view inside) {
  if (inside.starts_with('/')) inside.remove_prefix(1);
  if (inside.empty()) return false;
  char a = static_cast<char>(inside[0] | 0x20);  // lower-cased when a letter
  if (a != 'p' && a != 'b' && a != 't' && a != 'l' && a != 'h' && a != 'd') return false;
  auto ends_name = [&](size_t at) {
    if (at >= inside.size()) return true;
    char c = inside[at];
    return !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
  };
  if (ends_name(1)) return a == 'p';
  char b = static_cast<char>(inside[1] | 0x20);
  if (ends_name(2)) {
    return (a == 'b' && b == 'r') || (a == 't' && (b == 'r' || b == 'd')) ||
           (a == 'l' && b == 'i') || (a == 'h' && inside[1] >= '1' && inside[1] <= '6');
  }
  return a == 'd' && b == 'i' && (inside[2] | 0x20) == 'v' && ends_name(3);
}

// How the source white space of one document reads at a point of a left to
// right walk over it: folded in an HTML document outside pre elements, as
// written elsewhere. The walk shows it every tag it passes (see_tag).
class SourceSpace {
 public:
  explicit SourceSpace(bool html) : html_(html) {}
  // The state at the start of `document`.
  static SourceSpace of(std::string_view document) {
    return SourceSpace(is_html_document(document));
  }

  bool html() const { return html_; }
  // Whether a run of white space reads as one space here.
  bool folds() const { return html_ && !in_pre_; }

  // Notes the tag written `inside` its angle brackets: a pre start tag keeps
  // the white space as written up to its end tag.
  void see_tag(std::string_view inside) {
    // Most tags are told apart from pre by their first letter.
    size_t first = inside.starts_with('/') ? 1 : 0;
    if (html_ && first < inside.size() && (inside[first] | 0x20) == 'p') see_p_tag(inside);
  }

  // Appends `run`, text between tags, to *out: each run of source white space
  // as one space where folds(), as written otherwise.
  void append(std::string_view run, std::string* out) const;

 private:
  void see_p_tag(std::string_view inside);

  bool html_;
  bool in_pre_ = false;
};

// One flag per byte value: the bytes at which a routine's copying loop stops.
using ByteTable = std::array<bool, 256>;

// `stops` with the source white space other than the space added: the table
// of a copying loop that folds white space (see text_run_end, which finds
// the spaces that need folding on its own).
constexpr ByteTable with_source_space(ByteTable stops) {
  for (char c : {'\t', '\n', '\r', '\f'}) stops[static_cast<unsigned char>(c)] = true;
  return stops;
}

namespace source_space_internal {

constexpr uint64_t kOnes = 0x0101010101010101;
constexpr uint64_t kHighBits = 0x8080808080808080;

// The high bit of each byte of `word` below `limit` (at most 0x80), and
// possibly of bytes above such a byte: never of a word without one.
inline uint64_t bytes_below(uint64_t word, uint8_t limit) {
  return (word - kOnes * limit) & ~word & kHighBits;
}

// Whether one of the eight bytes at `p` may end a run that folds: markup, a
// control character (white space among them), a byte beyond ASCII, or a
// space before a space (the ninth byte, at p[8], counted). Every such byte
// is found; a few others may be.
inline bool may_end_folding_run(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  uint64_t spaces = bytes_below(word ^ (kOnes * ' '), 1);
  uint64_t flags = (word & kHighBits) | bytes_below(word, 0x20) |
                   bytes_below(word ^ (kOnes * '<'), 1) | bytes_below(word ^ (kOnes * '>'), 1) |
                   bytes_below(word ^ (kOnes * '&'), 1) | (spaces & (spaces >> 8));
  return flags != 0 || (p[7] == ' ' && p[8] == ' ');
}

}  // namespace source_space_internal

// The end of the run of bytes from `pos` of `s` that a copying loop copies
// as they are: up to the first byte that `stops` flags and, where `kFolds`,
// up to the first of two spaces. A single space is copied: where the run
// ends at white space right after one (needs_folded_space), that space
// stands for the whole run of white space. Where `kFolds`, `stops` may flag
// only markup ('<', '>', '&'), control characters and bytes beyond ASCII,
// which lets the text between them be passed eight bytes at a time.
template <bool kFolds>
inline size_t text_run_end(std::string_view s, size_t pos, const ByteTable& stops) {
  const char* p = s.data();
  if constexpr (!kFolds) {
    while (pos < s.size() && !stops[static_cast<unsigned char>(p[pos])]) ++pos;
    return pos;
  }
  // Most runs between tags are short: their first bytes are read one at a
  // time, and only a longer run is passed eight bytes at a time.
  size_t stride = 16;
  for (;;) {
    for (size_t end = std::min(s.size(), pos + stride); pos < end; ++pos) {
      unsigned char c = static_cast<unsigned char>(p[pos]);
      if (stops[c] || (c == ' ' && pos + 1 < s.size() && p[pos + 1] == ' ')) return pos;
    }
    if (pos == s.size()) return pos;
    while (pos + 9 <= s.size() && !source_space_internal::may_end_folding_run(p + pos)) pos += 8;
    stride = 8;
  }
}

// Whether a copying loop that folds and stops at the source white space at
// `pos` of `s` must write the space that the white space reads as: not when
// the byte before it, copied with the run, is a space.
inline bool needs_folded_space(std::string_view s, size_t pos) {
  return pos == 0 || s[pos - 1] != ' ';
}

inline constexpr ByteTable kSourceSpaceBytes = [] {
  ByteTable table = with_source_space({});
  table[' '] = true;
  return table;
}();

// The position after the run of source white space that starts at `pos`.
// The indentation of HTML source, runs of spaces, is passed eight at a time.
inline size_t skip_source_space(std::string_view s, size_t pos) {
  constexpr uint64_t kEightSpaces = 0x2020202020202020;
  while (pos < s.size() && s[pos] != ' ' && kSourceSpaceBytes[static_cast<unsigned char>(s[pos])]) {
    ++pos;  // the line break before the indentation
  }
  for (uint64_t word; pos + sizeof word <= s.size(); pos += sizeof word) {
    std::memcpy(&word, s.data() + pos, sizeof word);
    if (word != kEightSpaces) break;
  }
  while (pos < s.size() && kSourceSpaceBytes[static_cast<unsigned char>(s[pos])]) ++pos;
  return pos;
}

}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_HTML_SOURCE_H_
