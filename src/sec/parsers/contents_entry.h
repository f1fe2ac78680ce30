#ifndef PLOXEN_SEC_PARSERS_CONTENTS_ENTRY_H_
#define PLOXEN_SEC_PARSERS_CONTENTS_ENTRY_H_

// Table-of-contents entries: a phrase that a parser searches for ("use of
// proceeds", "ITEM 13") also heads the document's table of contents, where
// nothing but a page number follows it. A search that skips such entries
// finds the phrase where the document's text begins.

#include <cstddef>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace sec::parsers {

// The bytes [begin, end) of a text or document.
struct ByteRange {
  size_t begin = 0;
  size_t end = 0;
};

// Whether `token` is a page reference: one to three ASCII digits, the first
// not 0 ("76"), optionally after one to three ASCII letters and a hyphen
// ("S-26", "A-1", either case). Years ("2024") and "0" are none.
bool is_page_reference(std::string_view token);

// Whether the rest of the line after byte `end` of `text` (up to the next
// line feed, at most 80 bytes) holds one page reference and otherwise only
// white space, zero-width characters, dots and dashes: what follows an entry
// of a table of contents ("Use of Proceeds ........ S-26"). A character
// reference counts as the character it names ("&#8203;", "&#8212;"). The
// test reads bytes only, so `text` may be an ASCII-case-folded copy.
bool is_contents_line(std::string_view text, size_t end);

// Whether the line [begin, end) of `text` reads as an entry of a table of
// contents as a whole: after its last ASCII letter comes only what
// is_contents_line accepts ("Security Ownership of Management ..... 45",
// "Use of Proceeds S-26"). Reads bytes only, like is_contents_line.
bool ends_as_contents_line(std::string_view text, size_t begin, size_t end);

// The ranges of `html` that its tables of contents take: each table, from
// the "<" of its start tag to the end of its end tag (or of the document),
// of whose rows with text at least two, and more than half, end in a page
// reference (the last text of the row, references decoded, not set after a
// "$"), with pages that never go back within a prefix (amounts in a column
// do). A row nested in an inner table counts for that table only. Ascending
// and disjoint; every end lies on a tag boundary, so a conversion that reads
// the document left to right maps them piece by piece (see converted_ranges).
std::vector<ByteRange> contents_tables(std::string_view html);

// `html_ranges` (ascending, disjoint ranges of `html` whose ends lie on tag
// boundaries, such as contents_tables gives) moved into the text that
// `converted_size` describes: each end becomes the sum of the converted
// sizes of the pieces of `html` before it. Exact for a conversion that turns
// a document into the concatenation of its pieces' conversions (html_to_text);
// off by the white space collapsed at each piece's edges for one that
// collapses white space.
std::vector<ByteRange> converted_ranges(
    std::string_view html, std::span<const ByteRange> html_ranges,
    const std::function<size_t(std::string_view)>& converted_size);

// The position of the first occurrence of `phrase` in `text` at or after
// `from` that is no contents entry: neither followed by a contents line nor
// inside one of `contents` (ranges of `text`, ascending, such as
// converted_ranges gives for contents_tables). npos when there is none.
// Search an ASCII-case-folded copy for a folded phrase as usual: the
// positions are those of the text itself.
size_t find_outside_contents(std::string_view text, std::string_view phrase, size_t from = 0,
                             std::span<const ByteRange> contents = {});

}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_CONTENTS_ENTRY_H_
