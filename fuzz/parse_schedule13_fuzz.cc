// Fuzzes parse_schedule13: every text of the result is a valid UTF-8 text
// value (trimmed, no run of white space), every name longer than two bytes,
// every text row at most 120 characters, the largest percentage within its
// range; filed as a Schedule 13G, no source of funds nor purpose.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sec/parsers/sc13d.h"
#include "text/utf8.h"
#include "text/white_space.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void check_text(std::string_view value) {
  require(text::is_valid_utf8(value) && text::trim(value) == value);
  require(value.find("  ") == std::string_view::npos);
}

void check_row(std::string_view value) {
  check_text(value);
  require(text::char_count(value) <= 120);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  sec::parsers::Schedule13Doc doc = sec::parsers::parse_schedule13(input);
  check_text(doc.purpose_text);
  require(doc.max_percent == 0 || (doc.max_percent >= 0.1 && doc.max_percent <= 100));
  for (const auto& person : doc.persons) {
    require(person.name.size() > 2);
    check_text(person.name);
    check_row(person.source_of_funds);
    check_row(person.citizenship);
    check_row(person.type_of_reporting_person);
  }
  sec::parsers::Schedule13Doc filed_13g = sec::parsers::parse_schedule13(input, "SC 13G");
  require(filed_13g.purpose_text.empty() && filed_13g.persons.size() == doc.persons.size());
  for (const auto& person : filed_13g.persons) require(person.source_of_funds.empty());
  return 0;
}
