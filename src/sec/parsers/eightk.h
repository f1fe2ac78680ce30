#ifndef PLOXEN_SEC_PARSERS_EIGHTK_H_
#define PLOXEN_SEC_PARSERS_EIGHTK_H_

// The items that a Form 8-K announces ("Item 2.02 Results of Operations ...").

#include <string>
#include <string_view>
#include <vector>

namespace sec::parsers {

// One announced item.
struct EightKItem {
  std::string item_code;    // one digit, ".", two digits: "2.02"
  std::string description;  // the title after the code, up to its first "." or line end,
                            // as a text value (decode_text_value)
};

// The items of the 8-K primary document `html`, sorted by code, each code
// once: the first "Item <code>" (written exactly so) whose title begins with
// a capital letter gives the code's entry. Never fails; no items gives an
// empty list.
std::vector<EightKItem> parse_items(std::string_view html);

}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_EIGHTK_H_
