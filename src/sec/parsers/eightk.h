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
// once: the first "Item" or "ITEM", white space of any kind and length
// (written or referenced) and a code, whose title begins with a capital
// letter (after a sub-item letter such as the "(d)" of "9.01(d)"), gives the
// code's entry. The title ends at a period, a line end or the end of its
// block (a p, div, br, tr, td, li or heading tag); in an HTML document a
// line feed of the source is only a space, as a browser reads it, so a title
// wrapped in the source is read whole. Never fails; no items gives an empty
// list.
std::vector<EightKItem> parse_items(std::string_view html);

}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_EIGHTK_H_
