#ifndef PLOXEN_SEC_PARSERS_HTML_SOURCE_H_
#define PLOXEN_SEC_PARSERS_HTML_SOURCE_H_

// How the source text of a filing reads as a browser shows it: in a document
// written in HTML a run of white space (spaces, tabs, line feeds, carriage
// returns, form feeds) is one space, and only block tags end a line. Inside a
// pre element, and in a plain-text filing (even one in the SEC's wrapper
// tags), the white space stays as written and its line feeds end lines. Every
// HTML-to-text routine of the parsers reads its text runs through this.

#include <array>
#include <string>
#include <string_view>

namespace sec::parsers {

// Whether `document` is written in HTML: it holds an html, body, p, div,
// table, font or br tag (start or end tag, any case). The SEC's wrapper tags
// (DOCUMENT, TYPE, TEXT, PAGE) alone make no HTML.
bool is_html_document(std::string_view document);

// Whether `c` is white space of HTML source: space, tab, line feed, form
// feed or carriage return.
inline bool is_source_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Whether the tag written `inside` its angle brackets opens or closes a block,
// which ends a line of an HTML document's text: p, div, br, tr, td, li, h1 to
// h6 (any case).
bool is_line_end_tag(std::string_view inside);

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
  void see_tag(std::string_view inside);

  // Appends `run`, text between tags, to *out: each run of source white space
  // as one space where folds(), as written otherwise.
  void append(std::string_view run, std::string* out) const;

 private:
  bool html_;
  bool in_pre_ = false;
};

// One flag per byte value: the bytes at which a routine's copying loop stops.
using ByteTable = std::array<bool, 256>;

// `stops` with the source white space added: the table of a copying loop
// that folds white space (see text_run_end).
constexpr ByteTable with_source_space(ByteTable stops) {
  for (char c : {' ', '\t', '\n', '\r', '\f'}) stops[static_cast<unsigned char>(c)] = true;
  return stops;
}

// The end of the run of bytes from `pos` of `s` that a copying loop copies
// as they are: up to the first byte that `stops` flags, except that a single
// space followed by no other white space is copied (with a table made by
// with_source_space, the run ends where folding has something to do).
size_t text_run_end(std::string_view s, size_t pos, const ByteTable& stops);

// The position after the run of source white space that starts at `pos`.
inline size_t skip_source_space(std::string_view s, size_t pos) {
  while (pos < s.size() && is_source_space(s[pos])) ++pos;
  return pos;
}

}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_HTML_SOURCE_H_
