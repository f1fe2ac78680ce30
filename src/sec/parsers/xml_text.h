#ifndef PLOXEN_SEC_PARSERS_XML_TEXT_H_
#define PLOXEN_SEC_PARSERS_XML_TEXT_H_

// Character-data routines of the XML filing parsers. `context` names the
// caller ("Form 4 text", "13F text", ...) and heads every error message.

#include <string>
#include <string_view>

#include "sec/error.h"

namespace sec::parsers::xml_text {

// Appends one piece of character data, as the reader reports it (references
// already resolved), to `buffer`. Fails with SecError::Decode "{context}: {why}"
// when the bytes are not valid UTF-8.
SecResult<void> append_text(std::string& buffer, std::string_view text, std::string_view context);

// Resolves one reference, given as the text between '&' and ';' ("amp",
// "#65", "#x42"), and appends the character to `buffer`: a character
// reference must name a character XML allows; a named one must be one of lt,
// gt, amp, apos, quot. Anything else fails with SecError::Decode, e.g.
// "Form 4 text: unrecognized entity `nbsp`".
SecResult<void> append_entity(std::string& buffer, std::string_view reference,
                              std::string_view context);

}  // namespace sec::parsers::xml_text

#endif  // PLOXEN_SEC_PARSERS_XML_TEXT_H_
