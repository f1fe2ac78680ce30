#ifndef PLOXEN_SEC_PARSERS_HTML_TEXT_H_
#define PLOXEN_SEC_PARSERS_HTML_TEXT_H_

// The light HTML-to-text conversion that most filing parsers start from, and
// the cut of one numbered item ("ITEM 13") out of such a text.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sec/parsers/contents_entry.h"
#include "sec/parsers/html_source.h"

namespace sec::parsers {

// `html` without its markup: each tag (from "<" to the next ">") becomes one
// character, a line feed for a tag that opens or closes a block of an HTML
// document (is_line_end_tag) and a space otherwise; a ">" outside a tag
// becomes a space too, and only "&amp;", "&nbsp;", "&#160;", "&#8216;" and
// "&#8217;" are decoded (to "&", " ", " ", "'", "'"). In a document written
// in HTML (is_html_document) each run of source white space outside pre
// elements is one space, so its lines end only at block tags; in a plain-text
// document, and inside pre, the white space is kept as written. An unclosed
// "<" drops the rest of the input. Bytes that are not valid UTF-8 become
// U+FFFD, so the result is always valid UTF-8.
std::string html_to_text(std::string_view html);

// html_to_text of a piece of a document, read after the pieces before it:
// `space` tells how the document's source white space reads at the piece's
// start, and is moved past the piece. Converting the pieces of a document cut
// at tag boundaries, in order and with one `space` (SourceSpace::of the
// document), gives html_to_text of the document.
std::string html_to_text(std::string_view piece, SourceSpace& space);

// A document's html_to_text, and the ranges of that text that the
// document's tables of contents (contents_tables) became, found at the first
// need. The document must outlive it.
class HtmlText {
 public:
  explicit HtmlText(std::string_view html) : html_(html), text_(html_to_text(html)) {}

  const std::string& text() const { return text_; }
  std::string take_text() { return std::move(text_); }

  // The contents ranges of text(); the first call finds them.
  std::span<const ByteRange> contents();

 private:
  std::string_view html_;
  std::string text_;
  std::optional<std::vector<ByteRange>> contents_;
};

// The section of item `item` in `text`: the text after the first "ITEM <item>"
// (found ASCII-case-insensitively; `item` itself must be upper-case to match)
// that is no contents entry (find_outside_contents, with `contents` the
// ranges of `text` that tables of contents take), up to the next "ITEM ",
// else up to the next line starting "SIGNATURE" (after any spaces and
// tabs), else over at most 2000 bytes; without its leading non-alphanumeric
// characters and trimmed. Absent when the item is missing or its section is
// empty.
std::optional<std::string> item_section(std::string_view text, std::string_view item,
                                        std::span<const ByteRange> contents = {});

// item_section of a document's text, skipping its tables of contents, which
// are looked for only when the item is mentioned at all.
std::optional<std::string> item_section(HtmlText& document, std::string_view item);

}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_HTML_TEXT_H_
