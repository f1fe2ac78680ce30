#ifndef PLOXEN_SEC_PARSERS_EXHIBIT21_H_
#define PLOXEN_SEC_PARSERS_EXHIBIT21_H_

// The subsidiaries listed in Exhibit 21 of an annual report.

#include <string>
#include <string_view>
#include <vector>

namespace sec::parsers {

// One subsidiary and the jurisdiction written beside it (empty when none).
struct Subsidiary {
  std::string name;
  std::string jurisdiction;
};

// The subsidiaries of one Exhibit 21 document (HTML or plain text; in HTML a
// run of source white space outside pre elements is one space, and lines end
// only at tags: p, div, br, li, h1 to h6, table rows and cells), sorted by
// name as bytes, each name once (compared upper-cased). The cells of a table
// row stay together: the first non-empty cell is the name and the last
// non-empty cell after it that is not only a number or a percentage (an
// ownership share) the jurisdiction. Lines outside tables split at a tab, a
// run of spaces or a last comma that is not a company suffix. Rows of column
// headings (every word of the name or jurisdiction one such as "name",
// "state", "organization", "laws", "%", possibly after a date), names of more
// than twelve words (prose), footnote markers ("(2)", "*") and notes headings
// ending in ":" are no subsidiaries. Footnote markers "(n)" ending a name are
// dropped one at a time from the end, and a name keeps the marker whose
// dropping would give it the name of a row written otherwise: "Acme S (2)
// (5)" and "Acme S (3) (5)" are "Acme S (2)" and "Acme S (3)". Name and
// jurisdiction are decoded as text values (decode_text_value) once the line
// is split.
std::vector<Subsidiary> parse_subsidiaries(std::string_view document);

}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_EXHIBIT21_H_
