#ifndef PLOXEN_SEC_PARSERS_COLLAPSED_TEXT_H_
#define PLOXEN_SEC_PARSERS_COLLAPSED_TEXT_H_

// Plain text out of HTML with its white space collapsed, built in a single
// pass: the cell text of HTML tables and the cleaned text of proxy statements
// on one line, or with a line feed where a block tag stood. Each caller names
// the entities it decodes.

#include <span>
#include <string>
#include <string_view>

namespace sec::parsers {

// Builds a text whose white space is collapsed as it is appended: every run
// of Unicode white space (across appends too) becomes one space between two
// words, with none at the start or the end. Bytes that are not valid UTF-8
// are appended as U+FFFD.
class CollapsedText {
 public:
  explicit CollapsedText(size_t capacity) { out_.reserve(capacity); }

  void append(std::string_view text);
  void append_space() { pending_space_ = true; }
  // Like append_space, but the separator written is a line feed.
  void append_line_break() { pending_space_ = pending_break_ = true; }
  std::string take() { return std::move(out_); }

 private:
  void flush_space() {
    if (pending_space_ && !out_.empty()) out_.push_back(pending_break_ ? '\n' : ' ');
    pending_space_ = pending_break_ = false;
  }

  std::string out_;
  bool pending_space_ = false;
  bool pending_break_ = false;
};

// An entity that a text routine decodes, with its replacement.
struct HtmlEntity {
  std::string_view text;
  std::string_view replacement;
};

// `html` with each tag (from '<' to the next '>') and each '>' read as a
// space, `entities` decoded (tested in order at each '&'; any other '&' is
// kept), and white space collapsed. A '<' that is never closed drops the rest.
std::string collapsed_text(std::string_view html, std::span<const HtmlEntity> entities);

// collapsed_text, except that the separator standing where a block tag was
// (see is_block_tag) is a line feed: the two texts have the same length and
// differ only in those separators, so the lines of this one tell where the
// paragraphs, cells and headings of the other end.
std::string collapsed_lines(std::string_view html, std::span<const HtmlEntity> entities);

// Whether the tag whose inside (between '<' and '>') is `inside` starts or
// ends a block of text: a line break, a paragraph, a division, a list item,
// a table, its rows and cells, or a heading.
bool is_block_tag(std::string_view inside);

}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_COLLAPSED_TEXT_H_
