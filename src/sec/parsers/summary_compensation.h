#ifndef PLOXEN_SEC_PARSERS_SUMMARY_COMPENSATION_H_
#define PLOXEN_SEC_PARSERS_SUMMARY_COMPENSATION_H_

// HTML table cells, and the Summary Compensation Table of a proxy statement.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sec::parsers {

// One named executive officer in one fiscal year. Amounts are dollars as
// printed. In a table of eight amount columns every field is filled in
// column order. In other tables each amount fills the field that its
// column's heading names (salary, bonus, stock awards, option awards,
// non-equity incentive plan compensation, change in pension value, all other
// compensation, total) and columns under other headings are left out; only
// when no heading names a field are `salary` (the first amount) and `total`
// (the last) filled. A row always has at least one amount.
struct CompensationRow {
  std::optional<double> salary;
  std::optional<double> bonus;
  std::optional<double> stock_awards;
  std::optional<double> option_awards;
  std::optional<double> non_equity_incentive;
  std::optional<double> pension_change;
  std::optional<double> other_compensation;
  std::optional<double> total;
  std::string person_name;     // never empty; no footnote marks
  std::string position_title;  // may be empty
  std::string fiscal_year;     // four ASCII digits, 1995 to 2099
};

// A table: rows of cell texts in document order.
using TableRows = std::vector<std::vector<std::string>>;

// The plain text of an HTML fragment: every tag (and every '>') becomes a
// space, "&amp;", "&nbsp;", "&#160;", "&#8212;" and "&#8211;" are decoded,
// then white space is collapsed to single spaces and trimmed.
std::string cell_text(std::string_view fragment);

// The non-empty cell texts of one HTML table row, cut at each "</td" and
// "</th" (any case).
std::vector<std::string> row_cells(std::string_view row_html);

// The rows of an HTML fragment, cut at each "</tr" (any case). The text
// before the first row end is a row of its own; rows may have no cells.
TableRows table_rows(std::string_view fragment);

// `cell` (trimmed) without a footnote marker written after its figure:
// "$500,000(1)", "$500,000 (a)" and "$500,000 1" (a marker set in its own
// superscript tag) all give "$500,000". A cell that is nothing but a marker,
// or that holds no digit before one, comes back trimmed and otherwise whole.
std::string_view strip_footnote_marker(std::string_view cell);

// `name` (trimmed) without the footnote marks written after it: "(3)",
// "(a)", '*', daggers, or a separate figure of one or two digits (a marker
// set in superscript). "John Q. Doe (3)" and "John Q. Doe 3" give
// "John Q. Doe".
std::string_view without_footnote_marks(std::string_view name);

// The dollar amount a compensation cell holds: a dash gives 0; "$", ",",
// spaces, parentheses, '*' and daggers are ignored ("(1,234)" is 1234); a
// lone footnote marker such as "(1)", any letter, '%' or '-' gives none.
std::optional<double> cell_amount(std::string_view cell);

// The amounts of `cells` in order, skipping cells that hold none.
std::vector<double> numeric_cells(std::span<const std::string> cells);

// The rows of the first Summary Compensation Table of `document` (HTML) whose
// following text mentions salary and total; empty when there is none. The
// rows of each table above its first row of figures head its columns, with
// colspan and rowspan laid out. The officer is named by the first line of
// the name cell (up to its first line break or block tag), the rest of the
// cell is the title; both come back with character references decoded.
std::vector<CompensationRow> parse_summary_compensation(std::string_view document);

}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_SUMMARY_COMPENSATION_H_
