#ifndef PLOXEN_SEC_PARSERS_OFFICER_CHANGE_H_
#define PLOXEN_SEC_PARSERS_OFFICER_CHANGE_H_

// Director and officer changes announced under Item 5.02 of an 8-K, found by
// courtesy titles ("Mr.", "Ms.", "Mrs.", "Dr.") followed by a capitalised name.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sec::parsers {

// One announced change.
struct OfficerChange {
  std::string person_name;     // the fullest form of the name that the document writes,
                               // else the one to three capitalised words after the
                               // courtesy title
  std::string change_type;     // "resignation", "retirement", "appointment", "election",
                               // "compensation" or "departure"
  std::string position_title;  // e.g. "Chief Financial Officer"; empty when none is named
  std::string effective_date;  // a whole date as written, e.g. "March 1, 2024"; may be empty
  std::string reason_summary;  // the sentence that names the person, white space
                               // collapsed, at most 240 characters plus "…"
};

// The changes announced in the 8-K primary document `html` (HTML or plain),
// their texts as text values (decode_text_value), the summary cut after that:
// at most 25, no two with the same name and change type, those after "Mr."
// first, then "Ms.", "Mrs." and "Dr.", each in text order. Empty when the
// text never mentions "Item 5.02" (in any letter case, with any white space,
// written or referenced, between the word and the number).
//
// A person is named by a courtesy title followed by a capitalised name, or
// by the fullest written form of that name ("Anna K. Berg" for "Ms. Berg").
// Each naming is read in its own sentence, which runs from the end of the one
// before (". " or the end of a block: a line feed in an HTML document, an
// empty line in plain text) to its own end. The sentence gives the change
// type, the title and the effective date; a sentence without a change
// keyword, or one that states terms for what might happen ("in the event
// of", "a termination", "would" but for "would resign", "would be
// appointed" and the like), gives no record. A keyword inside another word
// ("department", "electric") is none.
std::vector<OfficerChange> parse_officer_changes(std::string_view html);

// The first whole date of `text`, cut exactly at its end: "Month D, YYYY" or
// "Month YYYY" (any white space, written or referenced, between the parts),
// trying the months in calendar order, each at its occurrences in text order;
// else the first "M/D/YYYY". A year runs from 1990 to 2099, a day from 1 to
// 31, a month number from 1 to 12.
std::optional<std::string> find_month_date(std::string_view text);

}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_OFFICER_CHANGE_H_
