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
  std::string person_name;     // one to three capitalised words after the courtesy title
  std::string change_type;     // "resignation", "retirement", "appointment", "election",
                               // "compensation" or "departure"
  std::string position_title;  // e.g. "Chief Financial Officer"; empty when none is named
  std::string effective_date;  // the date phrase as written, e.g. "March 1, 2024"; may be empty
  std::string reason_summary;  // the text around the name, white space collapsed,
                               // at most 240 characters plus "…"
};

// The changes announced in the 8-K primary document `html` (HTML or plain),
// their texts as text values (decode_text_value), the summary cut after that:
// at most 25, no two with the same name and change type, those after "Mr."
// first, then "Ms.", "Mrs." and "Dr.", each in text order. Empty when the
// text never mentions "Item 5.02" (in any letter case, with any white space,
// written or referenced, between the word and the number).
std::vector<OfficerChange> parse_officer_changes(std::string_view html);

// The first month-day-year phrase of `text` ("September 30, 2024"), trying
// the months in calendar order at their first occurrence; a phrase needs a
// year from 1990 to 2099 within the 20 characters from the month name.
std::optional<std::string> find_month_date(std::string_view text);

}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_OFFICER_CHANGE_H_
