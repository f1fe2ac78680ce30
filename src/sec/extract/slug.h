#ifndef PLOXEN_SEC_EXTRACT_SLUG_H_
#define PLOXEN_SEC_EXTRACT_SLUG_H_

#include <string>
#include <string_view>

namespace sec::extract {

// A name as a key text: ASCII letters lower-cased, ASCII digits kept, each
// Unicode white-space character written as '-', every other character
// dropped; then the '-' at both ends removed. Runs are not merged, so two
// spaces give "--" ("J. P. Smith & Co." gives "j-p-smith--co").
std::string slug(std::string_view name);

// The key of a person named in a proxy statement, 8-K, 10-K or prospectus:
// "p-" followed by the slug of the name.
std::string person_key(std::string_view name);

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_SLUG_H_
