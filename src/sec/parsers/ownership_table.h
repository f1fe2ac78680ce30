#ifndef PLOXEN_SEC_PARSERS_OWNERSHIP_TABLE_H_
#define PLOXEN_SEC_PARSERS_OWNERSHIP_TABLE_H_

// The beneficial-ownership table of a proxy statement or annual report, read
// line by line below its heading.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sec/parsers/contents_entry.h"

namespace sec::parsers {

// One holder row of the table.
struct OwnershipRow {
  std::optional<uint64_t> shares;          // always present, at least 1000
  std::optional<double> percent_of_class;  // 5.2 for "5.2%"; absent without one
  std::string holder_name;                 // at least 3 bytes
  std::string holder_class;                // "group_total", "5pct_holder", "director_officer"
  uint64_t page = 1;                       // 1-based, counting page breaks
  uint64_t line = 0;                       // lines below the heading line
};

// The holder rows of the first ownership table in `document` (HTML, whose
// lines end only at tags, or plain text), in document order, unique by (name, shares); empty without a table.
// The table is the one below the first line, other than a contents entry,
// that holds one of the known headings, or that speaks of beneficial
// ownership in capitals or title case. Each table row is read as one line.
// The rows end where the HTML table of the first row ends; a later table is
// read only below a heading of its own (a continuation's "... (continued)").
// A row whose share cell holds a dollar amount ("Over $100,000") is none.
// Names come back with their character references decoded and without the
// footnote marks after them ("John Q. Doe (3)" is "John Q. Doe").
std::vector<OwnershipRow> parse_ownership_table(std::string_view document);

// The same rows, for a caller that has found the document's tables of
// contents already (`tables` is contents_tables(document)).
std::vector<OwnershipRow> parse_ownership_table(std::string_view document,
                                                std::span<const ByteRange> tables);

// "group_total" for a directors-and-officers-as-a-group line, "5pct_holder"
// for a name that reads as a firm or fund, else "director_officer".
std::string classify_holder(std::string_view name);

// Whether a candidate name is prose, a footnote or an address line rather
// than a holder's name: longer than 70 bytes, a phrase of prose, a footnote's
// number first ("8. Includes"), or an address (a street number and a street
// word, or a two-letter state code after its last comma).
bool is_prose_line(std::string_view name);

}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_OWNERSHIP_TABLE_H_
