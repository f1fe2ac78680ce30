#ifndef PLOXEN_SEC_PARSERS_LABEL_AMOUNT_H_
#define PLOXEN_SEC_PARSERS_LABEL_AMOUNT_H_

// Where the dollar amount of a label ("net income", "gross proceeds") may be
// read, and which amounts near a label are not the figure it names. A label
// in a table row reads its amount from that row alone, never from the next
// row; a par value, a market quotation, a threshold or one end of a range is
// not the figure.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "sec/parsers/contents_entry.h"

namespace sec::parsers {

// The table rows of `html`: each from the "<" of a "tr" start tag to the "<"
// of the tag that ends it (its end tag, the next row's start tag, a table's
// start or end tag), or to the document's end. Tags are read as html_to_text
// reads them, from a "<" to the next ">". Ascending and disjoint.
std::vector<ByteRange> html_table_rows(std::string_view html);

// `html_ranges` (ascending, disjoint ranges of `html` whose ends lie on tag
// starts, such as html_table_rows gives) as ranges of `text`, the conversion
// of `html` by html_to_text or by one that differs from it in white space
// only: each range of `text` holds what the conversion of its piece of
// `html` holds, but for white space. A range's ends lie on character
// boundaries, right after the last character that is no white space before
// them.
std::vector<ByteRange> ranges_in_text(std::string_view html, std::span<const ByteRange> html_ranges,
                                      std::string_view text);

// The table rows of `html` as ranges of `text`, its conversion (see
// ranges_in_text).
std::vector<ByteRange> table_rows_in_text(std::string_view html, std::string_view text);

// What a phrase at byte `pos` of a text of `size` bytes may read, by the
// text's table rows `rows` (ascending, disjoint): the row that holds it, or
// else the prose around it, between the end of the row before and the start
// of the row after.
struct RowReach {
  ByteRange span;
  bool in_row = false;  // `span` is the row that holds the phrase
};
RowReach reach_in_rows(std::span<const ByteRange> rows, size_t pos, size_t size);

// The range of `rows` (ascending, disjoint) that holds byte `pos`, or none.
std::optional<ByteRange> row_holding(std::span<const ByteRange> rows, size_t pos);

// `window` narrowed to the row of `rows` that holds byte `at` (a label's
// start), or `window` itself when no row holds it.
ByteRange within_row_of(std::span<const ByteRange> rows, size_t at, ByteRange window);

// Whether a period followed by white space, or by the end of `text`, stands
// at byte `pos`: the end of a sentence ("$0.89" holds no such period).
bool ends_sentence(std::string_view text, size_t pos);

// The sentence of `text` around byte `at`, within `bounds` (which hold
// `at`): from after the last sentence end before `at` to the first one at or
// after it, or to the bounds.
ByteRange sentence_at(std::string_view text, size_t at, ByteRange bounds);

// The dollar amounts of a text that are not the figure a label names.
class OtherAmounts {
 public:
  // `lowered` is the ASCII-lower-cased copy of `text`, `rows` its table rows
  // (table_rows_in_text). All three must outlive the object.
  OtherAmounts(std::string_view text, std::string_view lowered, std::span<const ByteRange> rows)
      : text_(text), lowered_(lowered), rows_(rows) {}

  // Whether the "$" at byte `dollar` of the text opens an amount that is not
  // a stated figure:
  // - a par value: the "$" lies within 20 bytes after "par value";
  // - a market quotation: it lies in the sentence of "last reported sale
  //   price", "closing price" or "closing sale price" ("sales" alike); a
  //   sentence also ends at the edges of a table row;
  // - a threshold: "less than", "more than", "up to", "in excess of",
  //   "exceeds" or "at least" stands right before it;
  // - one end of a range: "$3.10 billion to $3.15 billion", "$3.10 - $3.15"
  //   (a hyphen, en or em dash), "between $3.10 and $3.15".
  bool is_other_amount(size_t dollar);

 private:
  bool after_par_value(size_t dollar) const;
  bool after_threshold(size_t dollar) const;
  bool opens_range(size_t dollar) const;
  bool closes_range(size_t dollar) const;
  bool in_quotation(size_t dollar);

  std::string_view text_;
  std::string_view lowered_;
  std::span<const ByteRange> rows_;
  // The sentences that quote a market price, ascending; found at first need.
  std::optional<std::vector<ByteRange>> quotations_;
};

// What a label's amount is read with in a converted document: its table rows
// and its amounts that are no figure, each found at its first need.
class AmountContext {
 public:
  // The rows come from `html`, of which `text` is the conversion (see
  // ranges_in_text); `lowered` is the ASCII-lower-cased copy of `text`. All
  // three must outlive the object.
  AmountContext(std::string_view html, std::string_view text, std::string_view lowered)
      : html_(html), text_(text), lowered_(lowered) {}
  // The rows are given: `rows`, which must outlive the object.
  AmountContext(std::string_view text, std::string_view lowered, std::span<const ByteRange> rows)
      : text_(text), lowered_(lowered), rows_(rows), rows_known_(true) {}
  AmountContext(const AmountContext&) = delete;
  AmountContext& operator=(const AmountContext&) = delete;

  std::string_view text() const { return text_; }
  std::string_view lowered() const { return lowered_; }

  // The table rows of the text.
  std::span<const ByteRange> rows();

  // OtherAmounts::is_other_amount over the text and its rows.
  bool is_other_amount(size_t dollar);

  // When the "$" at byte `dollar` opens the earlier figure of a change "from
  // $X ... to $Y" ("from" right before it, and a later "to $" in its
  // sentence, which also ends at the edges of a table row): the bytes from
  // the "$" of $Y to the end of that sentence. None otherwise.
  std::optional<ByteRange> changed_to(size_t dollar);

 private:
  // Where changes end, found at their first need: each "$" right after the
  // word "to", and each sentence end, ascending.
  struct ChangeMarks {
    std::vector<size_t> dollars_after_to;
    std::vector<size_t> sentence_ends;
  };

  std::string_view html_;
  std::string_view text_;
  std::string_view lowered_;
  std::vector<ByteRange> found_rows_;
  std::span<const ByteRange> rows_;
  bool rows_known_ = false;
  std::optional<OtherAmounts> others_;
  std::optional<ChangeMarks> change_marks_;
};

}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_LABEL_AMOUNT_H_
