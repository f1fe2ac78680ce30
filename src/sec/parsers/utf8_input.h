#ifndef PLOXEN_SEC_PARSERS_UTF8_INPUT_H_
#define PLOXEN_SEC_PARSERS_UTF8_INPUT_H_

// Documents reach the parsers as bytes that are meant to be UTF-8. Parsers
// that cut windows and copy values out of a document first make sure it is
// well-formed, so that every text they return is valid UTF-8.

#include <string>
#include <string_view>

namespace sec::parsers {

// `s` itself when it is valid UTF-8; otherwise a repaired copy (each ill-formed
// sequence replaced by U+FFFD) kept in *storage, which must outlive the result.
std::string_view valid_utf8_view(std::string_view s, std::string* storage);

}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_UTF8_INPUT_H_
